#pragma once
// TOrvekAudioTrack: one track of an audio CD: a WAV or MP3 file, or a track
// of an opened audio CD image, read as raw 2352-byte CD-DA sectors (44.1 kHz
// 16-bit stereo, little-endian) followed by its pause of silent sectors.
#include <cstdint>
#include <string>

#include "engine/image/buffer_ptr.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"

class TOrvekAudioControl;
class TOrvekAudioTrack;
class binfile;
namespace platform {
class WorkFile;
}

// MPEG audio below this rate is not taken as a track.
inline constexpr int32_t kMinMpegSampleRate = 40000;

// Progress of an extraction: done is 0 when a track starts, then the data
// sectors written so far.
using AudioExtractProgressCallback = void (*)(uintptr_t user, TOrvekAudioTrack *track, uint64_t done);

// Kinds of source.
enum : int32_t { AUDIO_SOURCE_IMAGE = 0, AUDIO_SOURCE_FILE = 1 };

class TOrvekAudioTrack {
public:
  // Pause from the owner's DefaultPause (0 without an owner).
  explicit TOrvekAudioTrack(TOrvekAudioControl *owner);
  // Closes the source when it is still open.
  ~TOrvekAudioTrack();
  TOrvekAudioTrack(const TOrvekAudioTrack &) = delete;
  TOrvekAudioTrack &operator=(const TOrvekAudioTrack &) = delete;

  // Makes this a file track of path: a WAV of CD audio, else an MP3 of at
  // least 40000 Hz (decoded at 44100 Hz). 0 done; 1 refused, 2 the file
  // could not be read (RefusalText says why).
  int SetSourceFile(const char *path);
  // Makes this track number of the owner's image: count data sectors from
  // start. 0, or 1 without an owner.
  int SetImageTrack(int32_t number, int32_t start, int32_t count);
  // Prepares reading from sector 0. 0 ready, 1 the source cannot be opened
  // (ReadFailure says why).
  int OpenSource();
  // count sectors from track sector first into buffer: data, then the
  // pause's silence (and silence after the sound's end in its last
  // sector). Returns the sectors delivered; -1 when the source could not be
  // read (ReadFailure says why).
  int32_t ReadSectors(int32_t first, int32_t count, void *buffer);
  // Deletes the stream; ReadPosition 0.
  void CloseSource();
  // Writes folder/<title>.wav (the data sectors, without the pause). 0 done
  // (also when the file exists and overwrite is false: it is kept); 1 the
  // target is a folder or the track's own source file, cannot be made, or
  // the source fails. The file is put in place only when complete.
  int ExtractToWAV(const char *folder, int overwrite, AudioExtractProgressCallback progress, uintptr_t user);
  // The same as folder/<title>.mp3, 44100 Hz joint stereo 192 kbit/s, with
  // an Info frame in front that tells decoders the encoder's delay and
  // padding, so they give back exactly the track's samples.
  int ExtractToMP3(const char *folder, int overwrite, AudioExtractProgressCallback progress, uintptr_t user);

  // The file the track's sound is read from: its own file, or the data file
  // of the image it belongs to; invalid when there is none to look at.
  platform::FileIdentity SourceIdentity() const;

  // Sectors of sound before the pause.
  int32_t DataSectors() const { return Length > Pause ? Length - Pause : 0; }

  int32_t Pause = 0;                       // silent sectors at the end
  _bufferPtr<char> Title{1024};            // file name, or "Track n"
  int32_t SourceKind = AUDIO_SOURCE_IMAGE; // AUDIO_SOURCE_*
  _bufferPtr<char> Path{1024};             // source file (file tracks)
  int32_t TrackNumber = 0;                 // number in the image (image tracks)
  int32_t StartSector = 0;                 // first sector in the image's data file (image tracks)
  int32_t Length = 0;                      // sectors, pause included
  TOrvekAudioControl *Owner = nullptr;
  int32_t ReadPosition = 0;  // next data sector the open source delivers
  binfile *Stream = nullptr; // open source of a file track; owned
  std::string RefusalText;   // why SetSourceFile refused
  std::string ReadFailure;   // the source file and why the last OpenSource or ReadSectors failed

private:
  // Reports the start of an extraction and makes the work file of
  // folder/<stem><extension> (an existing file or symlink there is replaced
  // when overwrite is set, and kept otherwise; the track's own source is
  // never a target). False when nothing is to be written; result is then
  // the extraction's result (0 kept, 1 failure).
  bool OpenExtractTarget(const char *folder, const char *extension, int overwrite,
                         AudioExtractProgressCallback progress, uintptr_t user, platform::WorkFile &file, int &result);
};

// The file name an extraction makes of a title: the title cut at its first
// '.', with every '/', '\' and control character made '_'; "Track" when
// nothing is left. Always one path component.
std::string ExtractFileStem(const char *title);
