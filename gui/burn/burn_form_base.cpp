// The dialog half every burn dialog shares: the shared controls, the writer
// list, the refresh that reads the writer and its disc, and the start and
// end of each run.
#include "gui/burn/burn_form_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/iso_error.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// Every row is 272 wide at x 8, which leaves an 8-pixel margin on each side of this width.
constexpr int kClientWidth = 288;
// One gauge step every 500 ms while the drive erases.
constexpr int kEraseTick = 500;

} // namespace

// The width stays fixed from here on; only the height moves, between IdleHeight and RunningHeight.
TBurnFormBase::TBurnFormBase(QWidget *owner, const char *name, const char *caption, const BurnCaptions &captions,
                             const BurnFormLayout &layout)
    : vcl::TForm(owner), captions_(captions), layout_(layout) {
  setObjectName(name);
  setWindowTitle(caption);
  setFixedSize(kClientWidth, layout_.IdleHeight);
}

TBurnFormBase::~TBurnFormBase() {
  // A run still going when the dialog goes (only when the program ends)
  // is asked to stop and waited for; its end handler never runs.
  if (Thread) {
    CancelRequested = 1;
    Thread->OnTerminate = nullptr;
    Thread->WaitFor();
  }
  // The worker is destroyed only after WaitFor has returned, so its object never goes away while
  // Execute still runs.
  Thread.reset();
  EndedThread.reset();
  // This comes last, so the drives are released only once no worker can still use a handle from
  // them.
  FormDestroy();
}

// The child geometries are relative to GroupBox1, not to the dialog.
void TBurnFormBase::BuildWriterBox() {
  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Destination CD-R/RW Driver", this);
  GroupBox1->setGeometry(8, 4, 272, 68);
  Label1 = vcl::Named<QLabel>("Label1", "Choose your CD-R/RW", GroupBox1);
  Label1->setGeometry(10, 20, 252, 18);
  DriverComboBox = vcl::Named<QComboBox>("DriverComboBox", GroupBox1);
  DriverComboBox->setGeometry(10, 38, 252, 24);
}

// Each dialog passes its own rects because its own boxes stand around this one; list is relative
// to GroupBox3.
void TBurnFormBase::BuildSpeedBox(const QRect &box, const QRect &list) {
  GroupBox3 = vcl::Named<QGroupBox>("GroupBox3", "CD-R/RW Write Speed", this);
  GroupBox3->setGeometry(box);
  SpeedComboBox = vcl::Named<QComboBox>("SpeedComboBox", GroupBox3);
  SpeedComboBox->setGeometry(list);
}

// This must run after BuildWriterBox and BuildSpeedBox, because the connects below use
// DriverComboBox and SpeedComboBox.
void TBurnFormBase::BuildLowerRows() {
  TestWriteCheckBox = vcl::Named<QCheckBox>("TestWriteCheckBox", "Test writing", this);
  TestWriteCheckBox->setGeometry(14, layout_.Options, 148, 20);
  ProofCheckBox = vcl::Named<QCheckBox>("ProofCheckBox", "Burn Proof", this);
  // It may reach into the form's right margin: a check box draws no frame.
  ProofCheckBox->setGeometry(166, layout_.Options, 118, 20);
  // The box is too narrow for a translated explanation; the tip carries it.
  ProofCheckBox->setToolTip("Buffer underrun protection (Burn Proof)");

  discLabel = vcl::Named<QLabel>("discLabel", "No CD-R/RW disc in", this);
  discLabel->setGeometry(8, layout_.DiscLabel, 272, 20);
  discLabel->setAlignment(Qt::AlignCenter);
  // The label keeps its text, but this gives it the red colour of a missing disc.
  SetLabel(discLabel->text(), false);

  EraseBitBtn = vcl::Named<QPushButton>("EraseBitBtn", "Erase", this);
  EraseBitBtn->setGeometry(8, layout_.Buttons, 86, 30);
  EraseBitBtn->setEnabled(false);
  // Only Burn is the default button, so Enter starts a burn and never an erase or a close.
  EraseBitBtn->setAutoDefault(false);
  BurnBitBtn = vcl::Named<QPushButton>("BurnBitBtn", "Burn it !", this);
  BurnBitBtn->setGeometry(101, layout_.Buttons, 86, 30);
  BurnBitBtn->setEnabled(false);
  BurnBitBtn->setDefault(true);
  CloseBitBtn = vcl::Named<QPushButton>("CloseBitBtn", "&Close", this);
  CloseBitBtn->setGeometry(194, layout_.Buttons, 86, 30);
  CloseBitBtn->setAutoDefault(false);

  // The status line and the gauge show only while a run goes on.
  StatusLabel = vcl::Named<QLabel>("StatusLabel", this);
  StatusLabel->setGeometry(8, layout_.Status, 272, 20);
  StatusLabel->hide();
  ExtractProgressBar = vcl::Named<QProgressBar>("ExtractProgressBar", this);
  ExtractProgressBar->setGeometry(8, layout_.Gauge, 272, 22);
  ExtractProgressBar->setRange(0, 100);
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->hide();

  EraseTimer = vcl::Named<QTimer>("EraseTimer", this);
  EraseTimer->setInterval(kEraseTick);

  connect(DriverComboBox, &QComboBox::activated, this, [this] { DriverComboBoxChange(); });
  connect(SpeedComboBox, &QComboBox::activated, this, [this] { SpeedComboBoxChange(); });
  connect(BurnBitBtn, &QPushButton::clicked, this, [this] { BurnBitBtnClick(); });
  connect(EraseBitBtn, &QPushButton::clicked, this, [this] { EraseBitBtnClick(); });
  connect(CloseBitBtn, &QPushButton::clicked, this, [this] { CloseBitBtnClick(); });
  connect(EraseTimer, &QTimer::timeout, this, [this] { EraseTimerTimer(); });
}

// Blue marks a disc the writer can use; red marks a missing or refused one.
void TBurnFormBase::SetLabel(const QString &text, bool ok) {
  discLabel->setText(text);
  discLabel->setStyleSheet(ok ? "color: blue;" : "color: red;");
}

WriterControls TBurnFormBase::Controls() const {
  return {EraseBitBtn, BurnBitBtn, TestWriteCheckBox, ProofCheckBox, SpeedComboBox};
}

QString TBurnFormBase::RunningCaption() const { return vcl::MessageText(captions_.RunningId, captions_.Running); }

// Growing to RunningHeight brings the rows at layout_.Status and layout_.Gauge into view;
// BurnFinished shrinks the dialog back.
void TBurnFormBase::ShowRunning() {
  setFixedHeight(layout_.RunningHeight);
  StatusLabel->show();
  ExtractProgressBar->show();
}

// CloseBitBtn stays enabled, because during a run it is the cancel button.
void TBurnFormBase::DisableRunControls() {
  EraseBitBtn->setEnabled(false);
  BurnBitBtn->setEnabled(false);
  TestWriteCheckBox->setEnabled(false);
  ProofCheckBox->setEnabled(false);
  DriverComboBox->setEnabled(false);
  SpeedComboBox->setEnabled(false);
  EnableOwnInputs(false);
}

// scanned_ is set only after ScanDrives, so FormDestroy releases only a scan that happened.
void TBurnFormBase::FormCreate() {
  vcl::ApplyToForm(this);
  setFixedHeight(layout_.IdleHeight);
  ScanDrives();
  scanned_ = true;
  ShowSource();
  FillWriterList();
}

// The destructor calls this too, so clearing scanned_ makes any second call a no-op.
void TBurnFormBase::FormDestroy() {
  if (scanned_)
    ReleaseDrives();
  scanned_ = false;
}

// While a run goes on (Idle is 0), the dialog refuses to close.
bool TBurnFormBase::CloseQuery() { return Idle != 0; }

_CDC_HANDLE1 *TBurnFormBase::GetSelectedDrive() { return SelectedWriter(DriverComboBox, Drives); }

void TBurnFormBase::FillWriterList() {
  const int writers = FillWriters(DriverComboBox, Drives);
  // This runs even with no writers: SelectedWriter then returns null, and ShowWriterAbilities
  // turns every writer control off.
  DriverComboBoxChange();
  if (writers == 0)
    vcl::MessageBox(this, vcl::MessageText(34, "Not found CD-R/RW Driver!"), vcl::MessageText(35, "Information"));
}

void TBurnFormBase::DriverComboBoxChange() {
  _CDC_HANDLE1 *drive = GetSelectedDrive();
  if (!ShowWriterAbilities(drive, Controls())) {
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  uint8_t ready = 0;
  _CDC_DISC_INFO info{};
  // A writer that is not ready keeps its speed list and options, and only Erase and Burn go off.
  if (!TestUnitReady(drive, ready) || !ready || !ReadDiscInformation(drive, info)) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  ShowDisc(drive, info);
}

// The whole writer and disc are read again; FillSpeedList keeps the chosen index, so the speed
// choice survives.
void TBurnFormBase::SpeedComboBoxChange() { DriverComboBoxChange(); }

void TBurnFormBase::StartThread(uint8_t eraseFlag) {
  // Resetting EndedThread frees the previous run's worker, which is no longer on the stack.
  EndedThread.reset();
  Thread = MakeThread(eraseFlag);
  // The handler is set before Start, so a run that ends at once still reaches BurnFinished.
  Thread->OnTerminate = [this] { BurnFinished(); };
  Thread->Start();
}

void TBurnFormBase::BurnBitBtnClick() {
  if (!Idle || !MayBurn())
    return;
  // Idle is cleared before the thread starts, so a second click and CloseQuery are refused from
  // here on.
  Idle = 0;
  CancelRequested = 0;
  StartThread(0);
}

void TBurnFormBase::EraseBitBtnClick() {
  if (!Idle || !MayErase())
    return;
  setWindowTitle(RunningCaption());
  StatusLabel->setText(vcl::MessageText(44, "Erasing now ..."));
  // At 500 ms a tick, the 0 to 100 gauge is full after 50 s; StepGauge then holds it at 100 until
  // the erase ends.
  EraseTimer->start();
  ExtractProgressBar->setValue(0);
  CancelRequested = 0;
  Idle = 0;
  StartThread(1);
}

void TBurnFormBase::EraseTimerTimer() { StepGauge(ExtractProgressBar); }

void TBurnFormBase::CloseBitBtnClick() {
  if (Idle) {
    SetModalResult(vcl::mrOk);
    return;
  }
  // During a run, Close only raises the cancel byte that the worker polls, and goes grey so it is
  // pressed once; BurnFinished enables it again.
  CancelRequested = 1;
  CloseBitBtn->setEnabled(false);
}

void TBurnFormBase::BurnFinished() {
  Idle = 1;
  EndedThread = std::move(Thread);
  TBurnThreadBase &thread = *EndedThread;
  const int result = thread.Result;
  auto enableInputs = [this] {
    EnableOwnInputs(true);
    DriverComboBox->setEnabled(true);
    CloseBitBtn->setEnabled(true);
  };
  // An erase reports through message boxes only; a burn sets the caption to one of three outcomes.
  if (thread.EraseFlag) {
    CancelRequested = 0;
    EraseTimer->stop();
    enableInputs();
    // A refused blank is told, so nobody burns onto a disc still written.
    if (result != 0)
      vcl::MessageBox(this, GetErrorMessage(result), vcl::MessageText(2, "ERROR"));
    else
      TellErased();
  } else {
    if (result == 0) {
      setWindowTitle(vcl::MessageText(captions_.SuccessId, captions_.Success));
    } else if (CancelRequested) {
      setWindowTitle(vcl::MessageText(captions_.CancelId, captions_.Cancel));
    } else {
      std::string reason = thread.FailureReason;
      // The room text is added only for a full disc with a recorded size, on a new line when a
      // reason is already there.
      if (result == ISO_ERR_DISK_FULL && thread.RefusedRoom.needed != 0)
        reason += (reason.empty() ? "" : "\n") +
                  DiscRoomText(thread.RefusedRoom, vcl::MessageText(330, kDiscRoomText).toStdString());
      vcl::MessageBox(this, EngineFailureText(uint32_t(result), reason), vcl::MessageText(2, "ERROR"));
      setWindowTitle(vcl::MessageText(captions_.FailureId, captions_.Failure));
    }
    CancelRequested = 0;
    enableInputs();
    CloseBitBtn->setText(vcl::MessageText(48, "&Close"));
  }
  // The disc is read again, so the label and buttons show the disc as the run left it.
  DriverComboBoxChange();
  setFixedHeight(layout_.IdleHeight);
  StatusLabel->hide();
  ExtractProgressBar->hide();
  ExtractProgressBar->setValue(0);
  // SetProgressRange may have changed the range during the run; 0 to 100 is the range the erase
  // timer steps through.
  ExtractProgressBar->setMaximum(100);
  ExtractProgressBar->setMinimum(0);
}
