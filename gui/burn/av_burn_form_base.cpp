// The dialog half shared by the Video CD and audio CD burn dialogs: its
// controls, the writer list, the refresh that reads the disc's state and
// the speeds, and the start and end of each run.
#include "gui/burn/av_burn_form_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "engine/device/checked_commands.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// The group boxes are 272 wide at x 8, so 8 + 272 + 8 = 288 leaves the same margin on both sides.
constexpr int kClientWidth = 288;
// One gauge step every 500 ms while the drive erases.
constexpr int kEraseTick = 500;
// MMC profiles from 0x10 on are DVDs (and the discs that came after them).
constexpr uint16_t kFirstDvdProfile = 0x10;

} // namespace

// Only the controls are built here; drives are scanned later, in FormCreate, and captions_
// supplies the title of each run's outcome.
TAvBurnForm::TAvBurnForm(QWidget *owner, const char *name, const char *caption, const AvBurnCaptions &captions)
    : vcl::TForm(owner), captions_(captions) {
  setObjectName(name);
  BuildControls(caption);
}

TAvBurnForm::~TAvBurnForm() {
  // A run still going when the dialog goes (only when the program ends)
  // is asked to stop and waited for; its end handler never runs.
  if (Thread) {
    CancelRequested = 1;
    Thread->OnTerminate = nullptr;
    // CancelRequested is set first so that a burn loop polling it can stop early instead of making
    // this wait last for the whole burn.
    Thread->WaitFor();
  }
  Thread.reset();
  EndedThread.reset();
  // FormDestroy releases the drives only when FormCreate scanned them, so a dialog never shown
  // releases nothing.
  FormDestroy();
}

void TAvBurnForm::BuildControls(const char *caption) {
  setWindowTitle(caption);
  // The status label (y 276) and the gauge (y 302) lie below the idle height of 270; they are seen
  // only once a run sets kRunningHeight.
  setFixedSize(kClientWidth, kIdleHeight);

  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Destination CD-R/RW Driver", this);
  GroupBox1->setGeometry(8, 4, 272, 68);
  Label1 = vcl::Named<QLabel>("Label1", "Choose your CD-R/RW", GroupBox1);
  Label1->setGeometry(10, 20, 252, 18);
  DriverComboBox = vcl::Named<QComboBox>("DriverComboBox", GroupBox1);
  DriverComboBox->setGeometry(10, 38, 252, 24);

  GroupBox3 = vcl::Named<QGroupBox>("GroupBox3", "CD-R/RW Write Speed", this);
  GroupBox3->setGeometry(8, 76, 272, 76);
  SpeedComboBox = vcl::Named<QComboBox>("SpeedComboBox", GroupBox3);
  SpeedComboBox->setGeometry(10, 22, 130, 24);
  Label2 = vcl::Named<QLabel>("Label2", "1x Speed  equal to  150KB", GroupBox3);
  Label2->setGeometry(10, 50, 252, 18);

  TestWriteCheckBox = vcl::Named<QCheckBox>("TestWriteCheckBox", "Test writing", this);
  TestWriteCheckBox->setGeometry(14, 158, 148, 20);
  ProofCheckBox = vcl::Named<QCheckBox>("ProofCheckBox", "Burn Proof", this);
  ProofCheckBox->setGeometry(166, 158, 114, 20);
  // The box is too narrow for a translated explanation; the tip carries it.
  ProofCheckBox->setToolTip("Buffer underrun protection (Burn Proof)");

  discLabel = vcl::Named<QLabel>("discLabel", "No CD-R/RW disc in", this);
  discLabel->setGeometry(8, 184, 272, 20);
  discLabel->setAlignment(Qt::AlignCenter);
  SetLabel(discLabel->text(), false);

  EraseBitBtn = vcl::Named<QPushButton>("EraseBitBtn", "Erase", this);
  EraseBitBtn->setGeometry(8, 222, 86, 30);
  // Erase and Burn start disabled, before any writer or disc has been checked.
  EraseBitBtn->setEnabled(false);
  EraseBitBtn->setAutoDefault(false);
  BurnBitBtn = vcl::Named<QPushButton>("BurnBitBtn", "Burn it !", this);
  BurnBitBtn->setGeometry(101, 222, 86, 30);
  BurnBitBtn->setEnabled(false);
  // Burn is the Enter key's button; the other buttons have auto-default off, so taking focus does
  // not make them the default.
  BurnBitBtn->setDefault(true);
  CloseBitBtn = vcl::Named<QPushButton>("CloseBitBtn", "&Close", this);
  CloseBitBtn->setGeometry(194, 222, 86, 30);
  CloseBitBtn->setAutoDefault(false);

  StatusLabel = vcl::Named<QLabel>("StatusLabel", this);
  StatusLabel->setGeometry(8, 276, 272, 20);
  StatusLabel->hide();
  ExtractProgressBar = vcl::Named<QProgressBar>("ExtractProgressBar", this);
  ExtractProgressBar->setGeometry(8, 302, 272, 22);
  ExtractProgressBar->setRange(0, 100);
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->hide();

  EraseTimer = vcl::Named<QTimer>("EraseTimer", this);
  // The timer is started only by EraseBitBtnClick and stopped by BurnFinished; each tick steps the
  // gauge, as the erase itself reports no position.
  EraseTimer->setInterval(kEraseTick);

  // activated fires only on a user's choice, not when the code sets an index, so filling the lists
  // triggers no check.
  connect(DriverComboBox, &QComboBox::activated, this, [this] { DriverComboBoxChange(); });
  connect(SpeedComboBox, &QComboBox::activated, this, [this] { SpeedComboBoxChange(); });
  connect(BurnBitBtn, &QPushButton::clicked, this, [this] { BurnBitBtnClick(); });
  connect(EraseBitBtn, &QPushButton::clicked, this, [this] { EraseBitBtnClick(); });
  connect(CloseBitBtn, &QPushButton::clicked, this, [this] { CloseBitBtnClick(); });
  connect(EraseTimer, &QTimer::timeout, this, [this] { EraseTimerTimer(); });
}

// Blue marks a disc the dialog can use, red any other state.
void TAvBurnForm::SetLabel(const QString &text, bool ok) {
  discLabel->setText(text);
  discLabel->setStyleSheet(ok ? "color: blue;" : "color: red;");
}

WriterControls TAvBurnForm::Controls() const {
  return {EraseBitBtn, BurnBitBtn, TestWriteCheckBox, ProofCheckBox, SpeedComboBox};
}

QString TAvBurnForm::RunningCaption() const { return vcl::MessageText(captions_.RunningId, captions_.Running); }

// Scans the drives once and records that, so FormDestroy releases them; FillWriterList also runs
// the disc check for the first writer.
void TAvBurnForm::FormCreate() {
  vcl::ApplyToForm(this);
  setFixedHeight(kIdleHeight);
  ScanDrives();
  scanned_ = true;
  FillWriterList();
}

void TAvBurnForm::FormDestroy() {
  if (scanned_)
    ReleaseDrives();
  scanned_ = false;
}

// While a run is going the dialog refuses to close; Close then becomes a cancel request.
bool TAvBurnForm::CloseQuery() { return Idle != 0; }

_CDC_HANDLE1 *TAvBurnForm::GetSelectedDrive() { return SelectedWriter(DriverComboBox, Drives); }

void TAvBurnForm::FillWriterList() {
  const int writers = FillWriters(DriverComboBox, Drives);
  DriverComboBoxChange();
  // The message box comes after DriverComboBoxChange, so the label already says no disc is in.
  if (writers == 0)
    vcl::MessageBox(this, vcl::MessageText(34, "Not found CD-R/RW Driver!"), vcl::MessageText(35, "Information"));
}

// Checks in order: writer abilities, readiness, disc information, profile, kind, capacity,
// blankness. Each failing step disables what it must, sets a red label and returns, so a later
// step always sees a ready CD.
void TAvBurnForm::DriverComboBoxChange() {
  _CDC_HANDLE1 *drive = GetSelectedDrive();
  if (!ShowWriterAbilities(drive, Controls())) {
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }

  uint8_t ready = 0;
  _CDC_DISC_INFO info{};
  // The || chain stops at the first failure, so disc information is read only from a drive that
  // reports ready.
  if (!TestUnitReady(drive, ready) || !ready || !ReadDiscInformation(drive, info)) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  // These dialogs write CDs only: a DVD in the writer is named, as the data
  // burn dialog names it, and is no disc for them (neither to burn nor to
  // erase).
  const uint16_t profile = CurrentProfile(drive);
  // With MMC profiles, a CD-RW (0x0A) passes on, while a DVD-R (0x11) is stopped here.
  if (profile >= kFirstDvdProfile) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    const char *kind = DvdKindName(profile);
    SetLabel(vcl::MessageText(191, "%s disc in, not a CD-R/RW").replace("%s", kind ? kind : "DVD"), false);
    return;
  }
  // For a CD-RW the Erase button keeps the state it had before this check; only a CD-R turns it
  // off.
  if (info.erasable) {
    SetLabel(vcl::MessageText(38, "CD-RW disc in"), true);
  } else {
    EraseBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(37, "CD-R disc in"), true);
  }
  // A disc with no capacity is treated as no disc at all, replacing the blue label just set.
  if (CdCapacity(info) == 0) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  // Only Burn is turned off for a used disc, so a used CD-RW can still be erased and then burned.
  if (info.disc_status != 0 || info.last_session_state != 0) {
    BurnBitBtn->setEnabled(false);
    SetLabel(info.erasable ? vcl::MessageText(40, "CD-RW disc in, but not blank")
                           : vcl::MessageText(39, "The disc is not blank"),
             false);
  }
}

void TAvBurnForm::SpeedComboBoxChange() { DriverComboBoxChange(); }

// Resetting EndedThread frees the worker of the previous run. OnTerminate is set before Start, so
// even a run that ends at once reports to BurnFinished.
void TAvBurnForm::StartThread(uint8_t eraseFlag) {
  EndedThread.reset();
  Thread = MakeThread(eraseFlag);
  Thread->OnTerminate = [this] { BurnFinished(); };
  Thread->Start();
}

// Idle is cleared before the worker starts, so a second click or CloseQuery sees the run at once;
// a burn sets its title and controls itself in TakeBurnSettings.
void TAvBurnForm::BurnBitBtnClick() {
  if (!Idle)
    return;
  Idle = 0;
  CancelRequested = 0;
  StartThread(0);
}

void TAvBurnForm::EraseBitBtnClick() {
  if (!Idle)
    return;
  setWindowTitle(RunningCaption());
  StatusLabel->setText(vcl::MessageText(44, "Erasing now ..."));
  EraseTimer->start();
  ExtractProgressBar->setValue(0);
  CancelRequested = 0;
  Idle = 0;
  StartThread(1);
}

void TAvBurnForm::EraseTimerTimer() { StepGauge(ExtractProgressBar); }

// When idle this closes the dialog; during a run it only sets the cancel byte the worker polls and
// disables itself against repeated clicks.
void TAvBurnForm::CloseBitBtnClick() {
  if (Idle) {
    SetModalResult(vcl::mrOk);
    return;
  }
  CancelRequested = 1;
  CloseBitBtn->setEnabled(false);
}

// Runs when the worker ends. The worker is kept in EndedThread, not freed here; the next
// StartThread or the destructor frees it.
void TAvBurnForm::BurnFinished() {
  Idle = 1;
  EndedThread = std::move(Thread);
  TAvBurnThread &thread = *EndedThread;
  const int result = thread.Result;
  // An erase changes no title and speaks only on failure; a burn's title tells success, cancel or
  // failure.
  if (thread.EraseFlag) {
    CancelRequested = 0;
    EraseTimer->stop();
    // A refused blank is told, so nobody burns onto a disc still written.
    if (result != 0)
      vcl::MessageBox(this, GetErrorMessage(result), vcl::MessageText(2, "ERROR"));
  } else {
    if (result == 0) {
      setWindowTitle(vcl::MessageText(captions_.SuccessId, captions_.Success));
    } else if (CancelRequested) {
      setWindowTitle(vcl::MessageText(captions_.CancelId, captions_.Cancel));
    } else {
      vcl::MessageBox(this, GetErrorMessage(result), vcl::MessageText(2, "ERROR"));
      setWindowTitle(vcl::MessageText(captions_.FailureId, captions_.Failure));
    }
    CancelRequested = 0;
    CloseBitBtn->setText(vcl::MessageText(48, "&Close"));
  }
  DriverComboBox->setEnabled(true);
  CloseBitBtn->setEnabled(true);
  // The disc is checked again, so a disc just burned now shows as not blank.
  DriverComboBoxChange();
  setFixedHeight(kIdleHeight);
  StatusLabel->hide();
  ExtractProgressBar->hide();
  // The gauge goes back to 0..100, the range the erase timer steps through, whatever range the
  // burn left.
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->setMaximum(100);
  ExtractProgressBar->setMinimum(0);
}

// ---- the worker ----------------------------------------------------------

std::function<void(TAvBurnThread &, uint32_t)> TAvBurnThread::ChunkWrittenHook;

TAvBurnThread::TAvBurnThread(TAvBurnForm *form, uint8_t eraseFlag) : Form(form), EraseFlag(eraseFlag) {}

// Waiting keeps the object from being freed while Execute still runs.
TAvBurnThread::~TAvBurnThread() { WaitFor(); }

// One object serves one run: the flag given at construction chooses an erase or the subclass's
// burn.
void TAvBurnThread::Execute() {
  if (EraseFlag)
    EraseDisc();
  else
    Burn();
}

namespace {

// The controls a run disables while it takes its settings.
void DisableRunControls(TAvBurnForm &form) {
  form.EraseBitBtn->setEnabled(false);
  form.BurnBitBtn->setEnabled(false);
  form.TestWriteCheckBox->setEnabled(false);
  form.ProofCheckBox->setEnabled(false);
  form.DriverComboBox->setEnabled(false);
  form.SpeedComboBox->setEnabled(false);
}

void ShowRunning(TAvBurnForm &form) {
  form.setFixedHeight(TAvBurnForm::kRunningHeight);
  form.StatusLabel->show();
  form.ExtractProgressBar->show();
}

} // namespace

// One Synchronize on the GUI thread: the disc check runs again, so BurnAllowed reflects the disc
// at start rather than at the click; then the controls are locked and the choices and model are
// taken.
void TAvBurnThread::TakeBurnSettings() {
  Synchronize([this] {
    TAvBurnForm &form = *Form;
    Drive = form.GetSelectedDrive();
    form.DriverComboBoxChange();
    // The burn reads this flag and ends as a failure when it is 0, as in BurnAudioCD.
    BurnAllowed = form.BurnBitBtn->isEnabled() ? 1 : 0;
    DisableRunControls(form);
    form.CloseBitBtn->setText(vcl::MessageText(41, "&Cancel"));
    form.setWindowTitle(form.RunningCaption());
    const WriterChoice choice = TakeWriterChoice(form.Controls(), form.DriverComboBox, form.Drives);
    TestWrite = choice.TestWrite;
    WriteSpeed = choice.WriteSpeed;
    BurnProof = choice.BurnProof;
    DriveIndex = choice.DriveIndex;
    MaxTransfer = choice.MaxTransfer;
    TakeModel();
  });
}

void TAvBurnThread::TakeEraseSettings() {
  Synchronize([this] {
    TAvBurnForm &form = *Form;
    Drive = form.GetSelectedDrive();
    form.DriverComboBoxChange();
    EraseAllowed = form.EraseBitBtn->isEnabled() ? 1 : 0;
    DisableRunControls(form);
    // Close stays disabled for the whole erase, as EraseDisc never polls the cancel byte.
    form.CloseBitBtn->setEnabled(false);
    ShowRunning(form);
  });
}

void TAvBurnThread::EraseDisc() {
  TakeEraseSettings();
  // When the erase is not allowed, nothing is blanked and the result stays kBurnOk.
  Result = kBurnOk;
  // A refused blank is reported: the disc is then still written.
  if (EraseAllowed && !CheckedBlank(Drive))
    Result = kBurnFailed;
}

// The fields are set before Synchronize, and the GUI-thread lambda reads them from there; the
// position starts at 0.
void TAvBurnThread::SetProgressRange(int32_t minimum, int32_t maximum) {
  ProgressMax = maximum;
  ProgressMin = minimum;
  ProgressPos = 0;
  Synchronize([this] {
    Form->ExtractProgressBar->setMaximum(ProgressMax);
    Form->ExtractProgressBar->setMinimum(ProgressMin);
    Form->ExtractProgressBar->setValue(ProgressPos);
    ShowRunning(*Form);
  });
}

// Unlike SetProgressRange, the minimum is always 0 and the position is given.
void TAvBurnThread::SetProgress(int32_t position, int32_t maximum) {
  ProgressMax = maximum;
  ProgressMin = 0;
  ProgressPos = position;
  Synchronize([this] {
    Form->ExtractProgressBar->setMaximum(ProgressMax);
    Form->ExtractProgressBar->setMinimum(ProgressMin);
    Form->ExtractProgressBar->setValue(ProgressPos);
    ShowRunning(*Form);
  });
}

// Only the position and the text change; the range set earlier stays.
void TAvBurnThread::SetProgressText(const std::string &text, int32_t position) {
  StatusText = text;
  ProgressPos = position;
  Synchronize([this] {
    Form->ExtractProgressBar->setValue(ProgressPos);
    Form->StatusLabel->setText(QString::fromStdString(StatusText));
  });
}

void TAvBurnThread::SetStatusText(const std::string &text) {
  StatusText = text;
  Synchronize([this] { Form->StatusLabel->setText(QString::fromStdString(StatusText)); });
}

// The lambda fills text on the GUI thread; text is read once Synchronize has returned.
std::string TAvBurnThread::Message(int id, const char *english) {
  std::string text;
  Synchronize([&text, id, english] { text = vcl::MessageText(id, english).toStdString(); });
  return text;
}

// Polled from the worker without Synchronize; the byte is read with an atomic load.
bool TAvBurnThread::CancelRequested() const { return Form->CancelRequested.load() != 0; }

// The transfer size is capped at 64 KiB. With MaxTransfer 131072 and unit 2352, it gives 65536,
// which a burn divides into 27 blocks (63504 bytes). With MaxTransfer 2048 it gives 0, and the
// burn ends.
uint32_t TAvBurnThread::ChunkBytes(uint32_t unit) const {
  const uint32_t bytes = std::min<uint32_t>(MaxTransfer, 65536);
  return bytes < unit ? 0 : bytes;
}

// With no hook set, as in the program, each chunk passes without a call.
void TAvBurnThread::ChunkWritten(uint32_t written) {
  if (ChunkWrittenHook)
    ChunkWrittenHook(*this, written);
}
