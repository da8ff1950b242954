#pragma once
// TOrvekAudioControl: the audio CD model. A list of up to 63 tracks (WAV and
// MP3 files, or the tracks of an opened audio CD image), served sector by
// sector across track boundaries, written as a BIN/CUE image, and the source
// of extraction and playback. It takes no lock: its users keep one reader
// of a track at a time (see the owners).
#include <atomic>
#include <cstdint>
#include <string>

#include "audio_track.h"
#include "engine/image/growable_array.h"

class OrvekCUEFile;
class OrvekRAWFile;
class OrvekFile;
class TOrvekAudioControl;

inline constexpr int kMaxAudioTracks = 63;
// InsertTrackFile's result for a file whose reads failed: not a refusal of
// what it holds, which is unknown.
inline constexpr int kAudioFileUnreadable = 5;

// Progress of SaveImage: code 1, sectors written, total sectors.
using AudioSaveCallback = void (*)(TOrvekAudioControl *control, void *user, int code, uint32_t done, uint32_t total);

class TOrvekAudioControl {
public:
  TOrvekAudioControl();
  ~TOrvekAudioControl();
  TOrvekAudioControl(const TOrvekAudioControl &) = delete;
  TOrvekAudioControl &operator=(const TOrvekAudioControl &) = delete;

  // Reset; 0.
  int Clear();
  // Deletes every track, the image reader and the image file; TotalSectors
  // 0, cursor -1, Modified 0.
  void Reset();
  // InsertTrackFile(-1, path).
  int AddTrackFile(const char *path);
  // Adds the file at path before track index (-1 or past the end: append).
  // 0 added; 4 when 63 tracks exist; 1 refused, kAudioFileUnreadable the
  // file could not be read (LastError says why).
  int InsertTrackFile(int index, const char *path);
  // Deletes track index (its source closed); nothing when out of range.
  void DeleteTrack(int index);
  // Loads the tracks of an audio CD image. 0 loaded; 1 no track-table
  // reader for the path or its data file cannot be opened; 2 the image has
  // a data session; 3 not all tracks are audio, or none.
  int OpenImage(const char *path);
  // Replaces the tracks by those of an opened track-table reader. 0 (the
  // model keeps the reader), 1 (data file) or 3 (not only audio tracks).
  int LoadImageTracks(OrvekCUEFile *reader);
  // count sectors from disc sector first into buffer, across tracks. The
  // sectors delivered; 0 past the end; -1 when a track's source could not
  // be read (LastError names it and says why).
  int32_t ReadSectors(uint32_t first, void *buffer, int32_t count);
  // The stored sectors of the opened image before its track 1's INDEX 01
  // (a hidden first track's sound, or a long pregap's) while the list still
  // starts with that track: a burn writes them first, as that track's index
  // 0, so that the disc keeps them. Within what the data file holds; 0 for
  // any other list. No list track counts them.
  uint32_t LeadSectors() const;
  // count of those sectors from first into buffer, from the image's data
  // file. The sectors delivered; -1 when the read failed (LastError names
  // the file and says why).
  int32_t ReadLeadSectors(uint32_t first, void *buffer, int32_t count);
  // Writes the BIN file (named from cuePath, see BinPathForCue) and the CUE
  // sheet; the BIN starts with the LeadSectors, as a burn does. 0 done, also
  // for an empty model (nothing written); 1 a file cannot be created or
  // written, or either would replace a file a track is read from (see
  // TrackReadingFrom; the BIN may replace the opened image's own data
  // file); ISO_ERR_READ a track's source could not be read (LastError says
  // which and why). Nothing is put in place unless whole.
  int SaveImage(const char *cuePath, AudioSaveCallback progress, void *user);
  // The first track (from 0) whose sound is read from the file at path, the
  // same file by device and inode (a hard link counts); -1 when none. The
  // opened image's data file counts only with imageFile set.
  int TrackReadingFrom(const std::string &path, bool imageFile) const;
  // Sum of the tracks' lengths, recomputed.
  void RecountSectors();
  // The sectors of sound the image's data file held when opened (a last
  // partial one of a WAV file's sound counts); 0 when unknown.
  int64_t ImageSectors() const;

  _Array<TOrvekAudioTrack *> Tracks{512}; // owned, disc order
  OrvekCUEFile *ImageReader = nullptr;    // owned; reader of the opened image
  OrvekRAWFile *ImageFile = nullptr;      // owned; the image's data file
  std::string ImageFileName;              // its path, for messages
  // Where the image's sound lies in ImageFile: a sheet's WAV file keeps it
  // in its data chunk, whose first byte is the sheet's 00:00:00 (bytes from
  // ImageDataStart, ImageDataBytes of them); any other data file is sound
  // from its first byte on (ImageDataStart 0, ImageDataBytes -1).
  int64_t ImageDataStart = 0;
  int64_t ImageDataBytes = -1;
  int32_t DefaultPause = 150;
  uint32_t TotalSectors = 0;
  int32_t CursorTrack = -1;
  int32_t CursorSector = -1;
  int32_t CursorTrackSector = -1;
  uint8_t Modified = 0;
  std::atomic<uint8_t> CancelFlag{0}; // set by another thread to stop an extraction between tracks
  std::string LastError;              // why the last add, open, read or save failed
};

// True when path opens as a track-table image whose tracks are all audio.
bool IsAudioCDImage(const char *path);
// True when the reader lists a track and every track is audio.
bool HasOnlyAudioTracks(const OrvekCUEFile *reader);
// The BIN path that the audio and Video CD saves write beside cuePath: its
// file name cut at the last '.', with ".bin".
std::string BinPathForCue(const std::string &cuePath);
// The CUE sheet of the model's tracks for a BIN file named binName: its
// track 1 has an INDEX 00 at 00:00:00 when LeadSectors lead the BIN.
std::string AudioCueSheet(const TOrvekAudioControl &control, const std::string &binName);
