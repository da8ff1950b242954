#pragma once
// What every burn dialog shares (the data burn dialog, the Video CD and the
// audio CD burn dialogs): the writer list, the disc label and the speed list
// of the chosen writer, the two options, the Erase, Burn and Close buttons,
// the status line and gauge of a run, and the start and end of each run.
// TBurnThreadBase is the matching half of every dialog's worker: the
// settings taken from the dialog, the erase, the progress shown in it and
// the cancel byte. Each dialog adds the controls and the checks of its own
// burn, and each worker the burn itself.
#include <QRect>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/device/cdc_records.h"
#include "engine/device/disc_room.h"
#include "engine/image/growable_array.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/vcl/form.h"
#include "gui/vcl/thread.h"
#include "platform/sector_geometry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QCheckBox;
class TBurnThreadBase;

// The captions a dialog shows around a burn: while it runs, after it.
struct BurnCaptions {
  int RunningId;
  const char *Running;
  int SuccessId;
  const char *Success;
  int CancelId;
  const char *Cancel;
  int FailureId;
  const char *Failure;
};

// The dialog's size and where the rows below its own boxes stand.
struct BurnFormLayout {
  int IdleHeight;    // the idle dialog
  int RunningHeight; // a running one (status and gauge shown)
  int Options;       // Test writing and Burn Proof
  int DiscLabel;
  int Buttons;
  int Status;
  int Gauge;
};

class TBurnFormBase : public vcl::TForm {
public:
  ~TBurnFormBase() override;

  void FormCreate() override;
  void FormDestroy();
  bool CloseQuery() override; // FormCloseQuery: only when idle

  // The selected writer's drive, null when none.
  _CDC_HANDLE1 *GetSelectedDrive();
  void FillWriterList();
  // Reads the chosen writer's abilities and disc and sets the controls.
  virtual void DriverComboBoxChange();
  void SpeedComboBoxChange();
  // The end handler of every run (GUI thread).
  void BurnFinished();

  void BurnBitBtnClick();
  void EraseBitBtnClick();
  void EraseTimerTimer();
  void CloseBitBtnClick();

  // The controls that follow the chosen writer.
  WriterControls Controls() const;
  // The caption while a run goes on, in the dialog's language.
  QString RunningCaption() const;
  // The running height with the status line and gauge shown.
  void ShowRunning();
  // The controls a run disables while it takes its settings.
  void DisableRunControls();

  // Components (objectName = the name here).
  QGroupBox *GroupBox1;
  QLabel *Label1;
  QComboBox *DriverComboBox;
  QGroupBox *GroupBox3;
  QComboBox *SpeedComboBox;
  QCheckBox *TestWriteCheckBox;
  QCheckBox *ProofCheckBox;
  QLabel *discLabel;
  QPushButton *EraseBitBtn;
  QPushButton *BurnBitBtn;
  QPushButton *CloseBitBtn;
  QLabel *StatusLabel;
  QProgressBar *ExtractProgressBar;
  QTimer *EraseTimer;

  // Fields behind the components.
  _Array<_CDC_CDROM_INFO> Drives{28};
  std::atomic<uint8_t> CancelRequested{0}; // written by the GUI thread, polled by the worker
  uint8_t Idle = 1;

  // The running thread (null when idle) and the last one that ended (kept
  // until the next run or the dialog's end: its end handler is still on the
  // stack when it is taken).
  std::unique_ptr<TBurnThreadBase> Thread;
  std::unique_ptr<TBurnThreadBase> EndedThread;

protected:
  TBurnFormBase(QWidget *owner, const char *name, const char *caption, const BurnCaptions &captions,
                const BurnFormLayout &layout);

  // The dialog builds its controls in the order a person tabs through them:
  // the writer box first, its own boxes around the speed box, then the rows
  // below (which also hooks every shared control up).
  void BuildWriterBox();
  void BuildSpeedBox(const QRect &box, const QRect &list);
  void BuildLowerRows();
  void SetLabel(const QString &text, bool ok);

  // The dialog's worker for one run.
  virtual std::unique_ptr<TBurnThreadBase> MakeThread(uint8_t eraseFlag) = 0;
  // Shows the disc of a ready writer whose disc information was read.
  virtual void ShowDisc(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info) = 0;
  // Run before the writer list is filled when the dialog opens.
  virtual void ShowSource() {}
  // The checks before a run starts (the dialog is idle): false keeps it idle.
  virtual bool MayBurn() { return true; }
  virtual bool MayErase() { return true; }
  // The dialog's own inputs, off while a run goes on.
  virtual void EnableOwnInputs(bool) {}
  // After an erase that succeeded.
  virtual void TellErased() {}

private:
  void StartThread(uint8_t eraseFlag);
  BurnCaptions captions_;
  BurnFormLayout layout_;
  bool scanned_ = false;
};

class TBurnThreadBase : public vcl::TThread {
public:
  TBurnThreadBase(TBurnFormBase *form, uint8_t eraseFlag);
  ~TBurnThreadBase() override;

  TBurnFormBase *Form;
  uint8_t EraseFlag;
  _CDC_HANDLE1 *Drive = nullptr; // the chosen drive, taken with the settings
  uint8_t EraseAllowed = 0;
  uint8_t BurnAllowed = 0;
  uint8_t TestWrite = 0;
  uint16_t WriteSpeed = 0xFFFF; // kB/s; 0xFFFF when no speed is chosen
  uint8_t BurnProof = 0;        // taken, read by no step
  uint16_t DriveIndex = 0;      // index into the dialog's drive array
  int32_t ProgressMax = 0;
  int32_t ProgressMin = 0;
  std::string StatusText;
  int32_t ProgressPos = 0;
  std::atomic<int> Result{0}; // read by the dialog's end handler
  // The engine's own words about a layout that failed (which file, and
  // why), shown under the code's text; written before the run ends.
  std::string FailureReason;
  // The room of an image that does not fit (result 24), for the dialog to
  // say how large the image and the free space are; written before the run
  // ends.
  DiscRoom RefusedRoom;
  // Taken with the settings, so the worker never reads the dialog or the
  // main window while it runs.
  uint32_t MaxTransfer = 0; // the chosen drive's maximum transfer (bytes)
  std::string TempFolder;   // the program's temp folder

  // EraseDisc or Burn.
  void Execute() override;
  // A minimal blank of the rewritable disc in the chosen writer; the dialog
  // moves its gauge by its own timer meanwhile.
  void EraseDisc();

  // Synchronised steps (each runs itself through Synchronize; call them
  // from the worker). TakeBurnSettings may be called again: it re-reads the
  // same settings.
  void TakeBurnSettings();
  void TakeEraseSettings();
  // Gauge range (position 0), shown at the running height.
  void SetProgressRange(int32_t minimum, int32_t maximum);
  // Status line and gauge position.
  void SetProgressText(const std::string &text, int32_t position);

  // The dialog's cancel byte.
  bool CancelRequested() const;
  // The chosen drive's maximum transfer lowered to 64 KiB; 0 when it is
  // below unit bytes (no WRITE could carry a block).
  uint32_t ChunkBytes(uint32_t unit = kSectorBytes) const;

protected:
  // The burn of the dialog's image or model; sets Result.
  virtual void Burn() = 0;
  // Runs inside TakeBurnSettings on the GUI thread: takes what the burn
  // needs beyond the writer's settings.
  virtual void TakeModel() {}
  // Shows progress held back, before any other step shows something.
  virtual void FlushProgress() {}

private:
  // The chosen drive, refreshed, and what it allows; the run's controls
  // off (GUI thread).
  void TakeDrive();
};
