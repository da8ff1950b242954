#pragma once
// What the Video CD and the audio CD burn dialogs share: the writer list,
// the disc label and the speed list of the chosen writer, the two options,
// the Erase, Burn and Close buttons, the status line and gauge of a run, and
// the worker thread that erases or burns (TAvBurnThread). Each dialog adds
// its captions and the burn of its own model.
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/vcl/form.h"
#include "gui/vcl/thread.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QCheckBox;
class TAvBurnThread;

// The captions a dialog shows around a burn: while it runs, after it.
struct AvBurnCaptions {
  int RunningId;
  const char *Running;
  int SuccessId;
  const char *Success;
  int CancelId;
  const char *Cancel;
  int FailureId;
  const char *Failure;
};

class TAvBurnForm : public vcl::TForm {
public:
  // Heights of the idle dialog and of a running one (status and gauge shown).
  static constexpr int kIdleHeight = 270;
  static constexpr int kRunningHeight = 341;

  TAvBurnForm(QWidget *owner, const char *name, const char *caption, const AvBurnCaptions &captions);
  ~TAvBurnForm() override;

  void FormCreate() override;
  void FormDestroy();
  bool CloseQuery() override; // FormCloseQuery: only when idle

  // The selected writer's drive, null when none.
  _CDC_HANDLE1 *GetSelectedDrive();
  void FillWriterList();
  void DriverComboBoxChange();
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

  // Components (objectName = the name here).
  QGroupBox *GroupBox1;
  QLabel *Label1;
  QComboBox *DriverComboBox;
  QGroupBox *GroupBox3;
  QComboBox *SpeedComboBox;
  QLabel *Label2;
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
  std::unique_ptr<TAvBurnThread> Thread;
  std::unique_ptr<TAvBurnThread> EndedThread;

protected:
  // The dialog's worker for one run.
  virtual std::unique_ptr<TAvBurnThread> MakeThread(uint8_t eraseFlag) = 0;

private:
  void BuildControls(const char *caption);
  void SetLabel(const QString &text, bool ok);
  void StartThread(uint8_t eraseFlag);
  AvBurnCaptions captions_;
  bool scanned_ = false;
};

// The worker of both dialogs: one object serves one run, an erase or a
// burn. It never touches a widget: settings are taken and progress shown
// through Synchronize; the dialog's cancel byte is polled without it.
class TAvBurnThread : public vcl::TThread {
public:
  TAvBurnThread(TAvBurnForm *form, uint8_t eraseFlag);
  ~TAvBurnThread() override;

  TAvBurnForm *Form;
  uint8_t EraseFlag;
  _CDC_HANDLE1 *Drive = nullptr;
  uint8_t EraseAllowed = 0;
  uint8_t BurnAllowed = 0;
  uint8_t TestWrite = 0;
  uint16_t WriteSpeed = 0xFFFF; // kB/s; 0xFFFF when no speed is chosen
  uint8_t BurnProof = 0;        // taken, read by no step
  uint16_t DriveIndex = 0;
  int32_t ProgressMax = 0;
  int32_t ProgressMin = 0;
  std::string StatusText;
  int32_t ProgressPos = 0;
  std::atomic<int> Result{0}; // read by the dialog's end handler
  int32_t PrepareState = 0;
  // Taken with the settings, so the worker reads neither the dialog nor the
  // main window while it runs.
  uint32_t MaxTransfer = 0;
  std::string TempFolder;

  // EraseDisc or Burn.
  void Execute() override;
  void EraseDisc();

  // Synchronised steps (call them from the worker).
  void TakeBurnSettings();
  void TakeEraseSettings();
  void SetProgressRange(int32_t minimum, int32_t maximum);
  void SetProgress(int32_t position, int32_t maximum);
  void SetProgressText(const std::string &text, int32_t position);
  void SetStatusText(const std::string &text);
  // A message of the dialog's language, looked up on the GUI thread.
  std::string Message(int id, const char *english);

  bool CancelRequested() const;
  // The chosen drive's maximum transfer lowered to 64 KiB; 0 when not even
  // one block of unit bytes fits.
  uint32_t ChunkBytes(uint32_t unit) const;
  // After each chunk: a test's hook sees the dialog with the newest progress.
  void ChunkWritten(uint32_t written);
  // Tests hold the worker here to look at the dialog mid-burn; null in the program.
  static std::function<void(TAvBurnThread &, uint32_t written)> ChunkWrittenHook;

protected:
  // The burn of the dialog's model; sets Result.
  virtual void Burn() = 0;
  // Runs inside TakeBurnSettings on the GUI thread: takes the model to burn.
  virtual void TakeModel() {}
};
