#pragma once
// The chunks of a RIFF WAVE file: where its format block and its sound (the
// data chunk) lie. Every reader of a WAV file finds them here: the audio
// tracks' WAV input (authoring/media/wave_file.h), and a sheet's data file
// that is a WAV file (a sheet's "FILE ... WAVE"), whose sectors are its
// samples, never its header.
//
// The chunks are walked in the order they come, whatever it is, each
// followed by its pad byte when its size is odd; a walk ends at the file's
// end or after kMaxWaveChunks chunks. Chunk sizes are the file's word: a
// data chunk that claims more than the file holds is cut at its end.
#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kMaxWaveChunks = 4096;

// What the chunk walk found.
struct WaveFileLayout {
  bool formatFound = false;
  uint16_t formatTag = 0;    // 1 PCM; 0xFFFE extensible (see pcmSubformat)
  bool pcmSubformat = false; // an extensible block whose sub-format is PCM
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  bool dataFound = false;
  int64_t dataStart = 0; // byte offset of the sound data
  int64_t dataCount = 0; // its length, cut at the file's end
};

// Reads up to bytes bytes at offset at into buffer; the bytes read.
using WaveByteReader = std::function<int64_t(int64_t at, void *buffer, int64_t bytes)>;

// Walks the chunks of a file of length bytes read through read. True when
// it is RIFF WAVE with a format and a data chunk (nothing about the format
// is judged here).
bool WalkWaveChunks(const WaveByteReader &read, int64_t length, WaveFileLayout &layout);

// True when the layout's sound is integer PCM (plain, or an extensible
// block whose sub-format is PCM).
bool IsIntegerPcm(const WaveFileLayout &layout);
// True when the layout's sound is stored as an audio CD plays it: 44100 Hz
// 16-bit stereo integer PCM.
bool IsCdAudioFormat(const WaveFileLayout &layout);

// True when the file at path begins with "RIFF": such a file is a WAV (or
// another RIFF kind), never raw sectors or MPEG audio.
bool StartsAsRiff(const std::string &path);

// Where the sound of a sheet's data file lies: for a WAV file its data
// chunk (start and bytes receive its place); any other file is sound or
// sectors from its first byte on, and start and bytes are left as they are.
// False when a WAV file's chunks cannot be read or its sound is not stored
// as an audio CD plays it; why then names the file and says why.
bool FindWaveSound(const std::string &path, int64_t &start, int64_t &bytes, std::string &why);
