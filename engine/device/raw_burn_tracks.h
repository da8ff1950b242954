#pragma once
// What a session-at-once CD burn writes for an image file of raw 2352-byte
// sectors that is no track-table image: its data file and the tracks of the
// cue sheet sent before it. A CUE sheet names both. A BIN of raw sectors is
// written as those sectors too, so that its Form 2 sectors (a Video CD's
// MPEG files) reach the disc whole rather than cut to 2048-byte Form 1
// ones: with the tracks of the CUE sheet beside it that names it (the sheet
// its maker wrote with it), else as the tracks its sectors show: its data
// track, the audio of a data + audio CD behind it as an audio track, and
// the music of a CD whose data track follows it as an audio track before.
#include <cstdint>
#include <memory>
#include <string>

class OrvekFile;
class OrvekCUEFile;
class ScanWatch;

// A CUE reader whose DataFilePath and Tracks say what to burn for path: a
// CUE sheet opened "rb" (an audio-only sheet does not open as an image but
// keeps both), the tracks of its data file's sectors when it says no more
// than one data track (SheetTracksBySectors), or for a BIN of raw sectors
// what RawBinTracks gives. Null for any other file, and when a read of the
// BIN or the sheet's data file failed (twice: see RawBinTracks), with
// *failure (when given) naming the file and the sector.
std::unique_ptr<OrvekCUEFile> RawBurnTracks(const char *path, std::string *failure = nullptr);

// Opens reader on path "rb", and once more when that fails: an open reads
// the file (a BIN's scan for its volume, a track table's descriptor), and
// a flaky disk fails a read now and then. The judgements of what an image
// holds open through here, so that one failed read is never taken for an
// image of another kind. True when it opened.
bool OpenReaderTwice(OrvekFile &reader, const char *path);

// The CUE sheet of the same name beside the BIN at binPath, opened "rb",
// when it names that very file; null otherwise. Its tracks may lie past
// the file's end (TracksStartWithin tells).
std::unique_ptr<OrvekCUEFile> SheetNamingBin(const char *binPath);
// Whether every track of sheet starts inside a data file of `sectors` raw
// sectors.
bool TracksStartWithin(const OrvekCUEFile &sheet, uint64_t sectors);

// The tracks of the BIN of raw sectors at binPath, open in reader (a BIN,
// or a CIF of the same sectors; RawLayoutMode tells it): those of the CUE
// sheet of the same name beside it when that sheet names this very file,
// every track of it starts inside the file and it says more than "one data
// track" (the three-line sheet written by hand for any BIN); else those its
// sectors show: sound before the volume (sectors without a sync pattern,
// not all zeros) as audio track 1 from the first sector, the data track
// from the first sector of its volume, and sound behind the volume it
// declares as an audio track from the first of those sectors on. A data
// track that starts inside the file without sound before it starts behind
// its stored pregap (BuildCueFileSheet). The sessions are those the
// placement of a sheet of these tracks gives (cue_sessions.h), as a sheet
// that said nothing of where its sessions end would be read: the data
// track behind the sound is a session of its own when its volume puts it
// where a recorder puts one (an Enhanced CD kept whole or its sessions
// back to back), and so is each data track behind a run of zeros after
// the one before (a disc of several data sessions read into one file).
// Each read that fails is tried once more. Null when a read of the BIN failed again before its tracks
// could be told (a burn would write a data + audio CD as data), with
// *failedSector (when given) the stored sector it failed at. A watch, when
// given, is told how far the look through the sectors has come and may
// stop it: null then too.
std::unique_ptr<OrvekCUEFile> RawBinTracks(const char *binPath, const OrvekFile &reader,
                                           uint64_t *failedSector = nullptr, ScanWatch *watch = nullptr);
// The same as far as the BIN's sessions go, for its open: the sectors
// behind its last data track are not looked through for sound (a file of
// zeros behind its volume would be read to its end at every open), so no
// audio track follows that one.
std::unique_ptr<OrvekCUEFile> RawBinSessions(const char *binPath, const OrvekFile &reader,
                                             uint64_t *failedSector = nullptr);

// Whether sheet, a CUE sheet (no track-table image), says no more than
// that its data file holds one data track, as the three-line sheet written
// by hand for any BIN does.
bool SaysOneDataTrack(const OrvekCUEFile &sheet);
// Sets tracks to the tracks the sectors of sheet's data file show when
// sheet says no more than one data track (SaysOneDataTrack), the data file
// is a BIN of raw sectors and its sectors show other tracks (sound before
// or behind its volume): those RawBinTracks gives that BIN bare. Leaves it
// null when the sheet stands as it is. False when a read of the data file
// failed (twice) before its tracks could be told, with *failure (when
// given) naming it and the sector, or when watch stopped the look.
bool SheetTracksBySectors(const OrvekCUEFile &sheet, std::unique_ptr<OrvekCUEFile> &tracks, std::string *failure,
                          ScanWatch *watch = nullptr);

// The sheet beside the BIN at binPath (SheetNamingBin) when it says where
// the BIN's sessions end (SheetEndsSessions): the BIN is then raw sectors
// whatever its first track holds (an Enhanced CD's sound has no header to
// tell it by), burnt as those sessions. Null otherwise.
std::unique_ptr<OrvekCUEFile> SessionSheetBeside(const char *binPath);

// The CUE mode of the BIN at path when it holds raw Mode 1 or Mode 2
// sectors, each in its place (the volume descriptor behind the header of
// stored sector 16, or of a later one: the data track may follow audio
// tracks or a stored gap), or SessionSheetBeside names its sessions (then
// CUE_MODE_1), else 0: a BIN of 2048-byte sectors, another file, or none.
// An image of another name that the generic reader finds laid out so (a
// raw copy of a data + audio CD as an .img file) counts as such a BIN.
// kRawBinUnreadable when a read failed before that could be told.
uint32_t RawBinMode(const char *path);
// A BIN that could not be read to tell its layout is not taken for one of
// 2048-byte sectors: a Video CD's Form 2 sectors, burnt as those, would be
// cut. The burn takes the road of raw sectors, which reads the file again
// and ends with an error when it still is no BIN of raw sectors.
inline constexpr uint32_t kRawBinUnreadable = 0xFFFFFFFFu;
// The same of any open reader of raw 2352-byte sectors laid out as a CD's
// (sector boundaries from its first byte): a BIN, or a CIF that found that
// spacing (an image of a data + audio CD under another name). 0 for any
// other reader.
uint32_t RawLayoutMode(const OrvekFile &reader);
