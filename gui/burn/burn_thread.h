#pragma once
// TBurnThread: the worker of the burn dialog. One object serves one run:
// erasing a rewritable disc, adding a session to a multisession disc, or
// burning an image (the open image or an image file). It never touches a
// widget: the dialog's settings are taken, and progress shown, through
// Synchronize (the write progress of chunk after chunk at most every
// kProgressGapMs); the only value read from the dialog without it is the
// dialog's cancel byte, polled between chunks.
//
// What every burn dialog's worker does (settings, erase, progress) is
// TBurnThreadBase's. The data burn's routines are spread over several files:
// burn_thread.cpp (the thread, its own settings and the shared helpers),
// cd_data_burn.cpp (the track-at-once CD burn and the dispatch), and the
// raw CD, DVD and multisession routines in files of their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/device/cdc_records.h"
#include "engine/image/buffer_ptr.h"
#include "engine/image/iso_error.h"
#include "gui/burn/burn_form_base.h"
#include "platform/sector_geometry.h"

class OrvekCDMemMgr;
class OrvekCUEFile;
class OrvekFile;
class OrvekImageFile;
class OrvekISOControl;
class TISOBurnCDForm;
struct _READ_CACHE;

// Result codes of a run: engine error codes, whose texts the dialog shows.
enum : int {
  kBurnOk = ISO_ERR_SUCCESS,
  kBurnFailed = ISO_ERR_FAILED,                 // a refused device step, no burn possible, or a cancel
  kBurnNotImage = ISO_ERR_NOT_IMAGE,            // the image file could not be opened
  kBurnShortRead = ISO_ERR_READ,                // a read from the image or the cache came back short
  kBurnNoSpace = ISO_ERR_DISK_FULL,             // the image does not fit on the disc
  kBurnNoReader = ISO_ERR_NO_READER,            // no reader for the image file; the open image is not from a drive
  kBurnWrongDisc = ISO_ERR_WRONG_DISC,          // multisession: the disc is not the one the image came from
  kBurnNoNextAddress = ISO_ERR_CANNOT_CONTINUE, // multisession: no usable next writable address
  kBurnNotModified = ISO_ERR_NOTHING_MODIFIED,  // multisession: nothing changed
  kBurnDiscClosed = ISO_ERR_DISC_CLOSED,        // multisession: the last session is closed
};

// Sizes every data burn uses.
inline constexpr uint32_t kBurnChunkLimit = 65536; // bytes per WRITE(10) at most

// Where a burn reads its sectors from: the open image's reader (not owned),
// an image file's reader (owned) or the virtual disc image the open image
// was laid out into (owned). File is the one to read in every case.
struct BurnSource {
  OrvekFile *File = nullptr;
  std::unique_ptr<OrvekFile> OwnedReader;
  std::unique_ptr<OrvekCDMemMgr> Disc;
  uint64_t Size = 0; // bytes, measured by OpenBurnSource
  BurnSource();
  ~BurnSource();
  BurnSource(BurnSource &&) noexcept;
  BurnSource &operator=(BurnSource &&) noexcept;
};

class TBurnThread : public TBurnThreadBase {
public:
  // Made by the dialog with (dialog, 0, can-continue) for Burn and (dialog,
  // 1, 0) for Erase; the dialog hooks its end handler, then calls Start.
  TBurnThread(TISOBurnCDForm *form, uint8_t eraseFlag, uint8_t continueFlag);
  ~TBurnThread() override;

  // Fields beyond every burn's, in the order the routines know them.
  uint8_t ContinueFlag;
  _bufferPtr<char> ImagePath; // 1024 characters, the dialog's image-name field
  uint8_t Mode1 = 1;          // 1 "Mode 1", 0 "Mode 2 / XA"
  int32_t LastPercent = -1;   // LayoutCallback's last shown percentage
  // Taken with the settings too, so the worker never reads the dialog or the
  // main window while it runs:
  uint8_t BurnCurrentImage = 0;     // the dialog burns the open image
  OrvekISOControl *Image = nullptr; // the open image (valid while the modal dialog runs)
  // The user declined the burn before anything was written: the run ends
  // with the tray as it was.
  bool KeepTray = false;

  // The CD data burn (and its dispatch by image kind and profile).
  void BurnDataDisc();
  // Raw CD images, session at once (BIN/CUE; CCD, MDS, NRG).
  void BurnBinCueImage();
  void BurnRawImage();
  // Such an image file chosen for DVD media: refused before anything is
  // written, with what a DVD cannot hold of it (RefuseImageFile) or else
  // that its raw sectors go onto a CD only (FailureReason). 0 on a CD.
  int RefuseRawImageOnDvd();
  // The track-table burn of the image file, or of open (an image the
  // window holds open) when given; the result code.
  int WriteTrackTable(OrvekCUEFile *open);
  // DVD burns of a data image, one per kind of disc.
  void BurnDVDPlusR();
  void BurnDVDMinusR();
  void BurnDVDMinusRW();
  void BurnDVDPlusRW();
  // A new session on a multisession disc the open image was read from.
  void ContinueMultisession();
  void ContinueDVDMinusRW();
  void ContinueDVDPlusRW();
  void ContinueDVDPlusR();
  void ContinueDVDMinusR();

  // The layout's progress callback; user is the thread. Answers 0.
  static int LayoutCallback(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b);
  // The write-once DVD warning; Cancel sets the dialog's cancel byte.
  // True when the user chose OK.
  bool ConfirmWriteOnceSession();

  // Helpers the burn routines share.
  // Step 6 of the data burn: the open image (laid out into a new virtual
  // disc image from sector 0 when it is modified or has no reader, else its
  // own reader) or the image file (reader opened "rb"); Size measured and the
  // source rewound. 0, or the result code (26, 2, the layout's code).
  int OpenBurnSource(BurnSource &source);
  // Asked before anything is written: 0, or the code that refuses the image
  // file on CD or DVD media (BurnImageRefusal, FailureReason set for a read
  // that failed); for the open image, what its reader holds that the road
  // would drop: refused when it goes on unchanged (OpenImageBurnRefusal),
  // asked of the user when it is laid out from its files (No: the cancel).
  int RefuseImageFile(bool dvdMedia);
  // Lays the open image out into a new virtual disc image whose first sector
  // is firstSector, with "Preparing ..." and the layout's progress; overwrite
  // sets the disc's overwrite mode first. 0 or the layout's code.
  int LayOutOpenImage(BurnSource &source, uint32_t firstSector, bool overwrite);
  // Reads bytes from the cache, or from the source when there is none.
  // False on a short read (the caller ends with 5).
  bool ReadSource(BurnSource &source, _READ_CACHE *cache, void *buffer, uint32_t bytes);
  // WRITE(10) with a bounded wait while the drive is busy. False when the
  // drive refused: the caller ends the burn with 1.
  bool WriteChunk(int32_t lba, uint32_t blocks, const void *data, uint32_t bytes);
  // The next blocks of the source (2048 bytes each) as one WRITE(10) at
  // lba: straight from the cache's ring when they lie in one piece of it,
  // else read into buffer first. 0, 5 for a short read, 1 when the drive
  // refused.
  int WriteSourceBlocks(BurnSource &source, _READ_CACHE *cache, uint8_t *buffer, int32_t lba, uint32_t blocks);
  // "%d / %d", or "%d / %d - Cache %dKB / %dKB" while a cache is open, with
  // the gauge at written. Rebuilt on every call, shown at most every
  // kProgressGapMs (always the first and the last).
  void ShowWriteProgress(uint32_t written, uint32_t total, const _READ_CACHE *cache);
  // Shows the write progress ShowWriteProgress held back, if any.
  void ShowPendingProgress();
  // After each chunk: a test's hook (ChunkWrittenHook) sees the dialog with
  // the newest progress.
  void ChunkWritten(uint32_t written);
  // MODE SELECT(10) of the write parameters page with bytes 10 to 13.
  bool SelectWriteParameters(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t linkSize);
  // The data block type of the chosen format: 8 Mode 1, 10 Mode 2 Form 1.
  uint8_t DataBlockType() const { return Mode1 ? 8 : 10; }
  // The end of a run: ejects the tray (unless KeepTray), closes the cache (when open), stores
  // the result, releases the source.
  void FinishRun(int result, _READ_CACHE *&cache, BurnSource &source);

  // Message 43 "Close Session ..." in the dialog's language.
  std::string ClosingText();

  // Steps of BurnDataDisc. An image file whose reader is a track-table or
  // cue reader goes to its session-at-once routine (true: the run is over).
  bool RunImageFileRoad();
  // DVD media by profile, blank or written (true: a DVD routine ran).
  bool RunDvdRoad();
  // On a CD of that capacity: a BIN of raw sectors (the image file, or the
  // unchanged open image opened from one) written as its sectors, session
  // at once, as its CUE sheet is; the unchanged open image of a track table
  // (a CUE sheet, a CCD, MDS or NRG image, the disc in a drive) written as
  // its tracks, as its file is (true: result holds the outcome).
  bool RunRawBinRoad(uint32_t capacity, int &result);
  // The track-at-once write of the source onto the CD; the result code.
  int WriteTrackAtOnce(BurnSource &source, _READ_CACHE *&cache, uint32_t capacity);

  // Tests hold the worker here (after each chunk is written) to look at the
  // dialog mid-burn; null in the program.
  static std::function<void(TBurnThread &, uint32_t written)> ChunkWrittenHook;

  // The shortest time between two write progress steps on the GUI thread.
  static constexpr int64_t kProgressGapMs = 16;

protected:
  // ContinueMultisession or BurnDataDisc.
  void Burn() override;
  // The image, the format and the open image's state and temp folder.
  void TakeModel() override;
  void FlushProgress() override { ShowPendingProgress(); }

private:
  // Write progress rebuilt but not shown yet, and when progress was last shown.
  std::string PendingText;
  int32_t PendingPosition = 0;
  bool ProgressPending = false;
  int64_t ProgressShownMs = 0;
};
