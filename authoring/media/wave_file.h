#pragma once
// WAV input of audio tracks: ParseWaveFile checks a RIFF WAVE file and finds
// its sound data, and wavebinfile reads that data chunk as a stream.
//
// The chunks are walked as engine/image/wave_chunks.h walks them. Integer PCM (plain or in an
// extensible format block) at 44100 Hz is accepted: 16-bit stereo is read
// as it is stored, mono and 8-, 24- or 32-bit samples are converted to
// 16-bit stereo (pcm_convert.h). Other sample rates and codings are refused
// with a text that says what the file holds, never taken at a wrong speed.
#include <cstdint>
#include <string>

#include "audio_streams.h"
#include "engine/image/wave_chunks.h"

// The WAV data chunk as a stream; owns the file stream under the window.
class wavebinfile : public abinfile {
public:
  wavebinfile() = default;
  ~wavebinfile() override;
  // Opens path with mode (kStreamReadOnly) and the window from first over
  // count bytes (cut at the file's end). 0 done, 1 the file cannot be opened.
  int open(const std::string &path, int64_t first, int64_t count, int mode);

  sbinfile *File = nullptr; // owned; null before open
};

// Result codes of ParseWaveFile.
enum : int { WAVE_ACCEPTED = 0, WAVE_CANNOT_OPEN = 1, WAVE_NOT_WAVE = 2, WAVE_NOT_CD_AUDIO = 3, WAVE_CANNOT_READ = 4 };

// Walks the chunks of an open stream. WAVE_ACCEPTED when the stream is RIFF
// WAVE with a format and a data chunk (nothing about the format is judged
// here), else WAVE_NOT_WAVE.
int WalkWaveChunks(binfile &file, WaveFileLayout &layout);

// True when the layout's sound is CD audio or converts to it without a
// change of rate. Otherwise why (when given) says what it is instead.
bool ConvertsToCdAudio(const WaveFileLayout &layout, std::string *why);

// Checks the WAV file at path. count receives the byte count of the CD
// audio the file gives (its data chunk's when stored as CD audio). With
// window given: on WAVE_ACCEPTED a new open stream of that CD audio (a
// wavebinfile over the data chunk, or a converter over one; the caller owns
// it); a stream that cannot be opened gives WAVE_CANNOT_OPEN. Results:
// WAVE_ACCEPTED; WAVE_CANNOT_OPEN; WAVE_CANNOT_READ (a read of the chunks
// failed); WAVE_NOT_WAVE (not RIFF WAVE, no format
// or no data chunk); WAVE_NOT_CD_AUDIO (another sample rate, a float or
// compressed coding, more than two channels, another sample size). why
// (when given) receives a text for the user on failure.
int ParseWaveFile(const std::string &path, int64_t &count, binfile **window = nullptr, std::string *why = nullptr);
