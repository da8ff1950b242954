#pragma once
// TISOBurnCDForm ("ISOBurnCDForm"): the modal dialog that burns an image
// file or the open image onto a recordable CD or DVD and erases rewritable
// discs. It lists the writers, shows the state of the disc in the chosen
// one with its write speeds, gathers the options and runs one TBurnThread
// at a time, showing its progress and result.
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QToolButton;
class TBurnThread;

class TISOBurnCDForm : public vcl::TForm {
public:
  // Heights of the idle dialog and of a running one (status and gauge shown).
  static constexpr int kIdleHeight = 304;
  static constexpr int kRunningHeight = 361;

  // An image file chosen in the dialog.
  explicit TISOBurnCDForm(QWidget *owner);
  // burnCurrentImage 1: the image open in the main window.
  TISOBurnCDForm(QWidget *owner, uint8_t burnCurrentImage);
  ~TISOBurnCDForm() override;

  void FormCreate() override;
  void FormDestroy();
  bool CloseQuery() override; // FormCloseQuery: only when idle

  // The selected writer's drive, null when none.
  _CDC_HANDLE1 *GetSelectedDrive();
  void FillWriterList();
  void DriverComboBoxChange();
  // The end handler of every run (GUI thread).
  void BurnFinished();

  void BrowserBtnClick();
  void BurnBitBtnClick();
  void EraseBitBtnClick();
  void EraseTimerTimer();
  void CloseBitBtnClick();

  // Components (objectName = the name here).
  QGroupBox *GroupBox1;
  QLabel *Label1;
  QComboBox *DriverComboBox;
  QGroupBox *GroupBox2;
  QLineEdit *ISONameEdit;
  QToolButton *BrowserBtn;
  QGroupBox *GroupBox3;
  QComboBox *SpeedComboBox;
  QGroupBox *GroupBox4;
  QRadioButton *Mode1Btn;
  QRadioButton *Mode2Btn;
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
  uint8_t BurnCurrentImage = 0;
  uint8_t CanContinueMultisession = 0;
  // The disc in the chosen writer holds data (as last refreshed): Erase and
  // a burn that overwrites it ask first.
  uint8_t DiscHoldsData = 0;

  // The running thread (null when idle) and the last one that ended (kept
  // until the next run or the dialog's end: its end handler is still on the
  // stack when it is taken).
  std::unique_ptr<TBurnThread> Thread;
  std::unique_ptr<TBurnThread> EndedThread;

private:
  void BuildControls();
  void SetLabel(const QString &text, bool ok);
  void StartThread(uint8_t eraseFlag, uint8_t continueFlag);
  // True when the disc holds no data or the user agrees to lose it.
  bool DataMayGo(int id, const char *question);
  bool scanned_ = false;
};
