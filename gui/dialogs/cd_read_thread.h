#pragma once
// TCDReadThread: the worker that copies the disc in a drive into an image
// file (ISO, BIN/CUE, NRG) or exports the disc's El Torito boot image. It
// talks to the drive through the device layer and reaches its progress form
// only through Synchronize (gauge, the track question) and the form's
// cancel flag.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/device/mmc_records.h"
#include "engine/device/track_extents.h"
#include "engine/image/growable_array.h"
#include "gui/vcl/thread.h"
#include "platform/work_file.h"

class OrvekRAWFile;
class TISOCDRomProgressForm;
struct _CDC_HANDLE1;

// Result codes of a read (0 success); the caller turns them into messages.
enum CDReadResult : int {
  kReadOk = 0,
  kReadNoMedium = 1,      // message 8
  kReadNoTrackInfo = 2,   // message 9
  kReadAudioTrack = 3,    // message 10
  kReadSectorFailed = 4,  // message 11
  kReadCannotCreate = 5,  // message 12
  kReadNoBootVolume = 6,  // message 13
  kReadBadBootVolume = 7, // message 14
  // A BIN/CUE read of a DVD: its sectors are no raw CD sectors, which a
  // BIN holds (message 252).
  kReadNoCdSectors = 8,
};

class TCDReadThread : public vcl::TThread {
public:
  TCDReadThread(TISOCDRomProgressForm *form, int makeImage);
  // Joins the worker while this object is still whole.
  ~TCDReadThread() override { WaitFor(); }

  int MakeImage = 1;
  TISOCDRomProgressForm *Form;
  int GaugeMax = 0, GaugeMin = 0, GaugePosition = 0;
  _Array<_CDC_TOC_DESC> Tracks{186};
  uint32_t DiscEnd = 0; // sectors on the disc: the last block address + 1
  uint32_t SelectedTrack = 0;
  uint8_t TrackChosen = 0;
  // The chooser's "Exports entire CD" was ticked: the whole disc up to the
  // end of its last session's volume.
  uint8_t WholeDisc = 0;
  // The tracks such a read leaves out of its ISO image (audio tracks, and
  // data tracks past the volume, as a Video CD's MPEG tracks).
  std::vector<uint8_t> LeftOutTracks;

  void ReadToIso();
  void ReadToBinCue();
  void ReadToNrg();
  void ExportBootImage();

  // The sectors inside tracks that stayed unreadable in this read.
  const UnreadableSectors &Unreadable() const { return unreadable_; }
  // The disc's track extents, loaded before the track chooser is shown.
  const TrackExtents &Extents() const { return extents_; }

  // A seam for tests: runs on the worker after every gauge step, with the
  // position (a test holds the worker here to look at the form mid-read).
  static std::function<void(int position)> GaugeStepHook;

protected:
  void Execute() override;

private:
  void SetGaugeRange(int min, int max);
  void SetGaugePosition(int position);
  void AskForTrack();
  bool Cancelled() const;
  // A ready medium and its track list; false with kReadNoMedium or
  // kReadNoTrackInfo set.
  bool ReadDiscToc(_Array<_CDC_TOC_DESC> &toc);
  // A new output for path: a work file beside it (work), opened here; null
  // sets kReadCannotCreate. What stands at path is not touched until
  // FinishOutput puts the finished file in its place.
  OrvekRAWFile *CreateOutput(const std::string &path, platform::WorkFile &work);
  // Writes count bytes; a short write (full disk) sets kReadCannotCreate.
  bool WriteOut(OrvekRAWFile *file, const void *data, size_t count);
  // ReadSectorsRetrying over the disc's track extents, counting what stays
  // unreadable inside a track. Returns the sectors left as zeros.
  uint32_t ReadSectors(uint32_t lba, uint32_t count, uint32_t sectorSize, uint8_t *buffer, SectorReadCommand read);
  // The block counts of the disc's tracks (READ TRACK INFORMATION), so that
  // reads stop at a track's end and an unreadable sector inside a track can
  // be told from the unrecorded gap between sessions, which no drive reads.
  void LoadTrackExtents();
  // Ends a copy: closes the file; only a copy that went whole (no cancel,
  // no error, every sector read) is put in place. Otherwise the work file
  // goes and the file that stood under the name stays as it was, so no cut
  // image, nor one with zeros for sectors that did not read, is left that
  // looks whole; unreadable sectors set kReadSectorFailed. Returns whether
  // the file was put in place.
  bool FinishOutput(OrvekRAWFile *&file, platform::WorkFile &work);

  TrackExtents extents_;
  UnreadableSectors unreadable_;
};
