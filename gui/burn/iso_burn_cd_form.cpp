// The data burn dialog: its own controls (the image and the format), the
// disc checks of a data burn (DVDs, multisession, a disc that holds data)
// and its worker; the rest is every burn dialog's.
#include "gui/burn/iso_burn_cd_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// The two heights come from the class, so the header's constants and the laid-out dialog cannot
// drift apart.
constexpr BurnFormLayout kLayout = {
    TISOBurnCDForm::kIdleHeight, TISOBurnCDForm::kRunningHeight, 212, 236, 264, 304, 328};
// Message id and fallback text for the idle title, then for success, cancel and failure.
const BurnCaptions kCaptions = {42, "Burn CD!",          47, "Burn CD! (Success)",
                                46, "Burn CD! (Cancel)", 45, "Burn CD! (Failure)"};

// Pairs of description and patterns, separated by '|'. The first pattern list also matches *.cue,
// which its description does not name.
const char kImageFilter[] =
    "ISO Files(*.iso;*.bin;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;*.cdi;*.vcd;*.lcd;"
    "*.vaporCD;*.VC4;*.NCD;*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;*.pdi;*.ima)|*.iso;*.bin;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;"
    "*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;*.cdi;*.vcd;*.lcd;*.vaporCD;*.VC4;*.NCD;*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;"
    "*.pdi;*.ima;*.cue|VCD/SVCD image files(*.cue)|*.cue|Audio CD Image(*.cue)|*.cue|All Files(*.*)|*.*";

// The open image's drive reader, when the open image was read from a disc.
OrvekRawCDImageFile *OpenImageDriveReader() {
  // Null when there is no main window or no open image, or when the image's reader is not a raw
  // drive reader.
  const OrvekISOControl *image = vcl::MainWindow() ? vcl::MainWindow()->OpenImage() : nullptr;
  return image ? dynamic_cast<OrvekRawCDImageFile *>(image->Reader) : nullptr;
}

// The disc label when the open disc's image continues it: message 194 with
// the disc's kind; empty for a disc no burn continues.
QString ContinueText(uint16_t profile) {
  // CD-R and CD-RW are named here and every other profile is passed to DvdKindName. A null kind
  // gives an empty string, which ShowDisc takes to mean the disc cannot be continued.
  const char *kind = profile == kProfileCdR ? "CD-R" : profile == kProfileCdRw ? "CD-RW" : DvdKindName(profile);
  return kind ? vcl::MessageText(194, "Continue Multisession %s").replace("%s", kind) : QString();
}

// Both DVD-RW modes, restricted overwrite and sequential, get the same "not blank" label.
bool IsDvdMinusRw(uint16_t profile) {
  return profile == kProfileDvdMinusRwRestricted || profile == kProfileDvdMinusRwSequential;
}

} // namespace

// Burns a file chosen in the dialog rather than the open image.
TISOBurnCDForm::TISOBurnCDForm(QWidget *owner) : TISOBurnCDForm(owner, 0) {}

TISOBurnCDForm::TISOBurnCDForm(QWidget *owner, uint8_t burnCurrentImage)
    : TBurnFormBase(owner, "ISOBurnCDForm", "Burn CD!", kCaptions, kLayout), BurnCurrentImage(burnCurrentImage) {
  BuildWriterBox();

  GroupBox2 = vcl::Named<QGroupBox>("GroupBox2", "CD Image File", this);
  GroupBox2->setGeometry(8, 76, 272, 58);
  ISONameEdit = vcl::Named<QLineEdit>("ISONameEdit", GroupBox2);
  ISONameEdit->setGeometry(10, 24, 222, 24);
  BrowserBtn = vcl::Named<QToolButton>("BrowserBtn", GroupBox2);
  BrowserBtn->setGeometry(236, 23, 26, 26);
  BrowserBtn->setAutoRaise(true);
  BrowserBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

  BuildSpeedBox({8, 138, 150, 68}, {10, 30, 130, 24});

  GroupBox4 = vcl::Named<QGroupBox>("GroupBox4", "Format ", this);
  GroupBox4->setGeometry(166, 138, 114, 68);
  Mode1Btn = vcl::Named<QRadioButton>("Mode1Btn", "Mode 1", GroupBox4);
  // The widest translated caption ("Tilstand 2 / XA") needs all the box offers.
  Mode1Btn->setGeometry(6, 20, 106, 20);
  Mode1Btn->setChecked(true);
  Mode2Btn = vcl::Named<QRadioButton>("Mode2Btn", "Mode 2 / XA", GroupBox4);
  Mode2Btn->setGeometry(6, 42, 106, 20);

  BuildLowerRows();
  // Editing the path reruns the disc check, so Burn is enabled only while a name is entered.
  connect(ISONameEdit, &QLineEdit::textChanged, this, [this] { DriverComboBoxChange(); });
  connect(BrowserBtn, &QToolButton::clicked, this, [this] { BrowserBtnClick(); });
}

// For the open image, a fixed text replaces the path and the controls for choosing a file are
// disabled.
void TISOBurnCDForm::ShowSource() {
  if (BurnCurrentImage) {
    ISONameEdit->setText("The current opening CD/DVD image.");
    ISONameEdit->setEnabled(false);
    BrowserBtn->setEnabled(false);
  }
}

// Runs after the base fills the writer list. Each combo item stores an index into Drives, which is
// bounds-checked before use. The writer whose handle matches the drive the image was read from is
// selected; if several match, the last one wins.
void TISOBurnCDForm::FormCreate() {
  TBurnFormBase::FormCreate();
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

void TISOBurnCDForm::DriverComboBoxChange() {
  // Cleared before the refresh so that values from a previous disc do not carry over; ShowDisc
  // sets them again when it finds a written disc.
  CanContinueMultisession = 0;
  DiscHoldsData = 0;
  TBurnFormBase::DriverComboBoxChange();
}

void TISOBurnCDForm::ShowDisc(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info) {
  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t profile = 0;
  // On a failed query the profile is zeroed, so a partly filled value is not used.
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

  // The disc counts as written when either its disc status or its last session state is nonzero.
  DiscHoldsData = info.disc_status != 0 || info.last_session_state != 0;
  if (DiscHoldsData) {
    QString continueText;
    // Continuation is offered only when the open image came from a drive; any other written disc
    // falls through to the overwrite and "not blank" cases.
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
  // A file burn with no file name has no source, so Burn stays disabled whatever the disc.
  if (!BurnCurrentImage && ISONameEdit->text().isEmpty())
    BurnBitBtn->setEnabled(false);
}

void TISOBurnCDForm::BrowserBtnClick() {
  vcl::TOpenDialog dialog;
  dialog.Filter = kImageFilter;
  dialog.DefaultExt = "*.iso";
  if (dialog.Execute(this)) {
    ISONameEdit->setText(dialog.FileName);
    // A newly chosen file refreshes the disc check.
    DriverComboBoxChange();
  }
}

std::unique_ptr<TBurnThreadBase> TISOBurnCDForm::MakeThread(uint8_t eraseFlag) {
  // An erase run never continues a session.
  return std::make_unique<TBurnThread>(this, eraseFlag, eraseFlag ? 0 : CanContinueMultisession);
}

bool TISOBurnCDForm::MayBurn() {
  // Refreshes first, so the decision follows the disc now in the drive rather than the state last
  // shown.
  DriverComboBoxChange();
  if (!BurnBitBtn->isEnabled())
    return false;
  // A continued disc keeps its sessions; any other written disc that may
  // be burned (a DVD+RW) is written over.
  return CanContinueMultisession || DataMayGo(141, "The disc contains data. Overwrite it?");
}

bool TISOBurnCDForm::MayErase() {
  DriverComboBoxChange();
  return EraseBitBtn->isEnabled() && DataMayGo(140, "The disc contains data. Erase it?");
}

bool TISOBurnCDForm::DataMayGo(int id, const char *question) {
  // When the disc holds no data, it returns without asking; otherwise only a Yes answer lets the
  // action go on.
  return !DiscHoldsData || vcl::MessageBox(this, vcl::MessageText(id, question), vcl::MessageText(23, "Query"),
                                           vcl::Buttons::YesNo) == vcl::IDYES;
}

void TISOBurnCDForm::EnableOwnInputs(bool on) {
  Mode1Btn->setEnabled(on);
  Mode2Btn->setEnabled(on);
  // The open image is the only source such a dialog burns.
  ISONameEdit->setEnabled(on && !BurnCurrentImage);
  BrowserBtn->setEnabled(on && !BurnCurrentImage);
}

void TISOBurnCDForm::TellErased() {
  vcl::MessageBox(this, vcl::MessageText(142, "The disc has been erased."), vcl::MessageText(35, "Information"));
}
