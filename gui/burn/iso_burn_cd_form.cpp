// The burn dialog: its controls, the writer list, the one refresh that reads
// the disc's state and the speeds, and the start and end of each run.
#include "gui/burn/iso_burn_cd_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

constexpr int kClientWidth = 288;
// One gauge step every 500 ms while the drive erases.
constexpr int kEraseTick = 500;

const char kImageFilter[] =
    "ISO Files(*.iso;*.bin;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;*.cdi;*.vcd;*.lcd;"
    "*.vaporCD;*.VC4;*.NCD;*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;*.pdi;*.ima)|*.iso;*.bin;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;"
    "*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;*.cdi;*.vcd;*.lcd;*.vaporCD;*.VC4;*.NCD;*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;"
    "*.pdi;*.ima;*.cue|VCD/SVCD image files(*.cue)|*.cue|Audio CD Image(*.cue)|*.cue|All Files(*.*)|*.*";

// The open image's drive reader, when the open image was read from a disc.
OrvekRawCDImageFile *OpenImageDriveReader() {
  if (ISOMakerForm == nullptr || ISOMakerForm->ImageControl == nullptr)
    return nullptr;
  return dynamic_cast<OrvekRawCDImageFile *>(ISOMakerForm->ImageControl->Reader);
}

// The disc label when the open disc's image continues it: message 194 with
// the disc's kind; empty for a disc no burn continues.
QString ContinueText(uint16_t profile) {
  const char *kind = profile == kProfileCdR ? "CD-R" : profile == kProfileCdRw ? "CD-RW" : DvdKindName(profile);
  return kind ? vcl::MessageText(194, "Continue Multisession %s").replace("%s", kind) : QString();
}

bool IsDvdMinusRw(uint16_t profile) {
  return profile == kProfileDvdMinusRwRestricted || profile == kProfileDvdMinusRwSequential;
}

} // namespace

TISOBurnCDForm::TISOBurnCDForm(QWidget *owner) : TISOBurnCDForm(owner, 0) {}

TISOBurnCDForm::TISOBurnCDForm(QWidget *owner, uint8_t burnCurrentImage)
    : vcl::TForm(owner), BurnCurrentImage(burnCurrentImage) {
  setObjectName("ISOBurnCDForm");
  BuildControls();
}

TISOBurnCDForm::~TISOBurnCDForm() {
  // A run still going when the dialog goes (only when the program ends)
  // is asked to stop and waited for; its end handler never runs.
  if (Thread) {
    CancelRequested = 1;
    Thread->OnTerminate = nullptr;
    Thread->WaitFor();
  }
  Thread.reset();
  EndedThread.reset();
  FormDestroy();
}

void TISOBurnCDForm::BuildControls() {
  setWindowTitle("Burn CD!");
  setFixedSize(kClientWidth, kIdleHeight);

  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Destination CD-R/RW Driver", this);
  GroupBox1->setGeometry(8, 4, 272, 68);
  Label1 = vcl::Named<QLabel>("Label1", "Choose your CD-R/RW", GroupBox1);
  Label1->setGeometry(10, 20, 252, 18);
  DriverComboBox = vcl::Named<QComboBox>("DriverComboBox", GroupBox1);
  DriverComboBox->setGeometry(10, 38, 252, 24);

  GroupBox2 = vcl::Named<QGroupBox>("GroupBox2", "CD Image File", this);
  GroupBox2->setGeometry(8, 76, 272, 58);
  ISONameEdit = vcl::Named<QLineEdit>("ISONameEdit", GroupBox2);
  ISONameEdit->setGeometry(10, 24, 222, 24);
  BrowserBtn = vcl::Named<QToolButton>("BrowserBtn", GroupBox2);
  BrowserBtn->setGeometry(236, 23, 26, 26);
  BrowserBtn->setAutoRaise(true);
  BrowserBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

  GroupBox3 = vcl::Named<QGroupBox>("GroupBox3", "CD-R/RW Write Speed", this);
  GroupBox3->setGeometry(8, 138, 150, 68);
  SpeedComboBox = vcl::Named<QComboBox>("SpeedComboBox", GroupBox3);
  SpeedComboBox->setGeometry(10, 30, 130, 24);

  GroupBox4 = vcl::Named<QGroupBox>("GroupBox4", "Format ", this);
  GroupBox4->setGeometry(166, 138, 114, 68);
  Mode1Btn = vcl::Named<QRadioButton>("Mode1Btn", "Mode 1", GroupBox4);
  Mode1Btn->setGeometry(10, 20, 100, 20);
  Mode1Btn->setChecked(true);
  Mode2Btn = vcl::Named<QRadioButton>("Mode2Btn", "Mode 2 / XA", GroupBox4);
  Mode2Btn->setGeometry(10, 42, 100, 20);

  TestWriteCheckBox = vcl::Named<QCheckBox>("TestWriteCheckBox", "Test writing", this);
  TestWriteCheckBox->setGeometry(14, 212, 148, 20);
  ProofCheckBox = vcl::Named<QCheckBox>("ProofCheckBox", "Burn Proof", this);
  ProofCheckBox->setGeometry(166, 212, 114, 20);
  // The box is too narrow for a translated explanation; the tip carries it.
  ProofCheckBox->setToolTip("Buffer underrun protection (Burn Proof)");

  discLabel = vcl::Named<QLabel>("discLabel", "No CD-R/RW disc in", this);
  discLabel->setGeometry(8, 236, 272, 20);
  discLabel->setAlignment(Qt::AlignCenter);
  SetLabel(discLabel->text(), false);

  EraseBitBtn = vcl::Named<QPushButton>("EraseBitBtn", "Erase", this);
  EraseBitBtn->setGeometry(8, 264, 86, 30);
  EraseBitBtn->setEnabled(false);
  BurnBitBtn = vcl::Named<QPushButton>("BurnBitBtn", "Burn it !", this);
  BurnBitBtn->setGeometry(101, 264, 86, 30);
  BurnBitBtn->setEnabled(false);
  BurnBitBtn->setDefault(true);
  CloseBitBtn = vcl::Named<QPushButton>("CloseBitBtn", "&Close", this);
  CloseBitBtn->setGeometry(194, 264, 86, 30);
  CloseBitBtn->setAutoDefault(false);
  EraseBitBtn->setAutoDefault(false);

  StatusLabel = vcl::Named<QLabel>("StatusLabel", this);
  StatusLabel->setGeometry(8, 304, 272, 20);
  ExtractProgressBar = vcl::Named<QProgressBar>("ExtractProgressBar", this);
  ExtractProgressBar->setGeometry(8, 328, 272, 22);
  ExtractProgressBar->setRange(0, 100);
  ExtractProgressBar->setValue(0);

  EraseTimer = vcl::Named<QTimer>("EraseTimer", this);
  EraseTimer->setInterval(kEraseTick);

  connect(DriverComboBox, &QComboBox::activated, this, [this] { DriverComboBoxChange(); });
  connect(SpeedComboBox, &QComboBox::activated, this, [this] { DriverComboBoxChange(); });
  connect(ISONameEdit, &QLineEdit::textChanged, this, [this] { DriverComboBoxChange(); });
  connect(BrowserBtn, &QToolButton::clicked, this, [this] { BrowserBtnClick(); });
  connect(BurnBitBtn, &QPushButton::clicked, this, [this] { BurnBitBtnClick(); });
  connect(EraseBitBtn, &QPushButton::clicked, this, [this] { EraseBitBtnClick(); });
  connect(CloseBitBtn, &QPushButton::clicked, this, [this] { CloseBitBtnClick(); });
  connect(EraseTimer, &QTimer::timeout, this, [this] { EraseTimerTimer(); });
}

void TISOBurnCDForm::SetLabel(const QString &text, bool ok) {
  discLabel->setText(text);
  discLabel->setStyleSheet(ok ? "color: blue;" : "color: red;");
}

void TISOBurnCDForm::FormCreate() {
  vcl::ApplyToForm(this);
  setFixedHeight(kIdleHeight);
  ScanDrives();
  scanned_ = true;
  if (BurnCurrentImage) {
    ISONameEdit->setText("The current opening CD/DVD image.");
    ISONameEdit->setEnabled(false);
    BrowserBtn->setEnabled(false);
  }
  FillWriterList();
  if (BurnCurrentImage) {
    if (OrvekRawCDImageFile *reader = OpenImageDriveReader()) {
      _CDC_HANDLE1 *drive = reader->GetDrive();
      for (int i = 0; drive != nullptr && i < DriverComboBox->count(); ++i) {
        const int index = DriverComboBox->itemData(i).toInt();
        if (index < Drives.GetCount() && Drives[index].handle == drive)
          DriverComboBox->setCurrentIndex(i);
      }
    }
  }
  DriverComboBoxChange();
}

void TISOBurnCDForm::FormDestroy() {
  if (scanned_)
    ReleaseDrives();
  scanned_ = false;
}

bool TISOBurnCDForm::CloseQuery() { return Idle != 0; }

_CDC_HANDLE1 *TISOBurnCDForm::GetSelectedDrive() { return SelectedWriter(DriverComboBox, Drives); }

void TISOBurnCDForm::FillWriterList() {
  const int writers = FillWriters(DriverComboBox, Drives);
  DriverComboBoxChange();
  if (writers == 0)
    vcl::MessageBox(this, vcl::MessageText(34, "Not found CD-R/RW Driver!"), vcl::MessageText(35, "Information"));
}

void TISOBurnCDForm::DriverComboBoxChange() {
  _CDC_HANDLE1 *drive = GetSelectedDrive();
  CanContinueMultisession = 0;
  DiscHoldsData = 0;
  if (!ShowWriterAbilities(drive, {EraseBitBtn, BurnBitBtn, TestWriteCheckBox, ProofCheckBox, SpeedComboBox})) {
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }

  uint8_t ready = 0;
  _CDC_DISC_INFO info{};
  if (!TestUnitReady(drive, ready) || !ready || !ReadDiscInformation(drive, info)) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t profile = 0;
  if (!GetProfiles(drive, profiles, &profile))
    profile = 0;

  const char *dvd = DvdKindName(profile);
  if (info.erasable) {
    // A DVD+RW is not blanked: a burn writes over what it holds.
    if (profile == kProfileDvdPlusRw)
      EraseBitBtn->setEnabled(false);
    SetLabel(dvd ? DvdDiscInText(dvd) : vcl::MessageText(38, "CD-RW disc in"), true);
  } else {
    EraseBitBtn->setEnabled(false);
    SetLabel(dvd ? DvdDiscInText(dvd) : vcl::MessageText(37, "CD-R disc in"), true);
  }

  DiscHoldsData = info.disc_status != 0 || info.last_session_state != 0;
  if (DiscHoldsData) {
    QString continueText;
    if (BurnCurrentImage && OpenImageDriveReader() != nullptr)
      continueText = ContinueText(profile);
    if (!continueText.isEmpty()) {
      SetLabel(continueText, true);
      BurnBitBtn->setEnabled(true);
      CanContinueMultisession = 1;
    } else {
      BurnBitBtn->setEnabled(false);
      if (info.erasable) {
        if (IsDvdMinusRw(profile)) {
          SetLabel(vcl::MessageText(193, "%s disc in, but not blank").replace("%s", dvd), false);
        } else if (profile == kProfileDvdPlusRw) {
          // A DVD+RW is overwritten in place: written or not, it burns.
          SetLabel(DvdDiscInText(dvd), true);
          BurnBitBtn->setEnabled(true);
        } else {
          SetLabel(vcl::MessageText(40, "CD-RW disc in, but not blank"), false);
        }
      } else {
        SetLabel(vcl::MessageText(39, "The disc is not blank"), false);
      }
    }
  }
  if (!BurnCurrentImage && ISONameEdit->text().isEmpty())
    BurnBitBtn->setEnabled(false);
}

void TISOBurnCDForm::BrowserBtnClick() {
  vcl::TOpenDialog dialog;
  dialog.Filter = kImageFilter;
  dialog.DefaultExt = "*.iso";
  if (dialog.Execute(this)) {
    ISONameEdit->setText(dialog.FileName);
    DriverComboBoxChange();
  }
}

void TISOBurnCDForm::StartThread(uint8_t eraseFlag, uint8_t continueFlag) {
  EndedThread.reset();
  Thread = std::make_unique<TBurnThread>(this, eraseFlag, continueFlag);
  Thread->OnTerminate = [this] { BurnFinished(); };
  Thread->Start();
}

void TISOBurnCDForm::BurnBitBtnClick() {
  if (!Idle)
    return;
  DriverComboBoxChange();
  if (!BurnBitBtn->isEnabled())
    return;
  // A continued disc keeps its sessions; any other written disc that may
  // be burned (a DVD+RW) is written over.
  if (!CanContinueMultisession && !DataMayGo(141, "The disc contains data. Overwrite it?"))
    return;
  Idle = 0;
  CancelRequested = 0;
  StartThread(0, CanContinueMultisession);
}

bool TISOBurnCDForm::DataMayGo(int id, const char *question) {
  return !DiscHoldsData || vcl::MessageBox(this, vcl::MessageText(id, question), vcl::MessageText(23, "Query"),
                                           vcl::Buttons::YesNo) == vcl::IDYES;
}

void TISOBurnCDForm::EraseBitBtnClick() {
  if (!Idle)
    return;
  DriverComboBoxChange();
  if (!EraseBitBtn->isEnabled() || !DataMayGo(140, "The disc contains data. Erase it?"))
    return;
  setWindowTitle(vcl::MessageText(42, "Burn CD!"));
  StatusLabel->setText(vcl::MessageText(44, "Erasing now ..."));
  EraseTimer->start();
  ExtractProgressBar->setValue(0);
  CancelRequested = 0;
  Idle = 0;
  StartThread(1, 0);
}

void TISOBurnCDForm::EraseTimerTimer() { StepGauge(ExtractProgressBar); }

void TISOBurnCDForm::CloseBitBtnClick() {
  if (Idle) {
    SetModalResult(vcl::mrOk);
    return;
  }
  CancelRequested = 1;
  CloseBitBtn->setEnabled(false);
}

void TISOBurnCDForm::BurnFinished() {
  Idle = 1;
  EndedThread = std::move(Thread);
  TBurnThread &thread = *EndedThread;
  const int result = thread.Result;
  auto enableInputs = [this] {
    Mode1Btn->setEnabled(true);
    Mode2Btn->setEnabled(true);
    ISONameEdit->setEnabled(true);
    BrowserBtn->setEnabled(true);
    DriverComboBox->setEnabled(true);
    CloseBitBtn->setEnabled(true);
  };
  if (thread.EraseFlag) {
    CancelRequested = 0;
    EraseTimer->stop();
    enableInputs();
    // A refused blank is told, so nobody burns onto a disc still written.
    if (result != 0)
      vcl::MessageBox(this, GetErrorMessage(result), vcl::MessageText(2, "ERROR"));
    else
      vcl::MessageBox(this, vcl::MessageText(142, "The disc has been erased."), vcl::MessageText(35, "Information"));
  } else {
    if (result == 0) {
      setWindowTitle(vcl::MessageText(47, "Burn CD! (Success)"));
    } else if (CancelRequested) {
      setWindowTitle(vcl::MessageText(46, "Burn CD! (Cancel)"));
    } else {
      vcl::MessageBox(this, GetErrorMessage(result), vcl::MessageText(2, "ERROR"));
      setWindowTitle(vcl::MessageText(45, "Burn CD! (Failure)"));
    }
    CancelRequested = 0;
    enableInputs();
    CloseBitBtn->setText(vcl::MessageText(48, "&Close"));
  }
  DriverComboBoxChange();
  setFixedHeight(kIdleHeight);
  if (BurnCurrentImage) {
    ISONameEdit->setEnabled(false);
    BrowserBtn->setEnabled(false);
  }
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->setMaximum(100);
  ExtractProgressBar->setMinimum(0);
}
