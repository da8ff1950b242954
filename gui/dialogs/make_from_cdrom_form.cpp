/*
 * Runs the dialog that picks a source drive, an output file, an image format, and either a disc
 * image or an export of the boot image. FormCreate sets the format texts and scans the drives,
 * FillDriveList lists them, and the destructor releases the scan through FormDestroy. The output
 * name's extension follows the mode and format, both in the browse dialog and in ApplyExtension,
 * and OK is enabled only while a name and a drive are set. OutputCheck, when set, can refuse the
 * OK.
 */
#include "gui/dialogs/make_from_cdrom_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/device/drive_list.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/texts.h"

// Swaps the extension of the last path part: either slash kind is a separator and, without one, a
// drive colon is the boundary; a dot counts only after that boundary. "disc.bin" with ".iso" gives
// "disc.iso", and "dir.v1/disc" gives "dir.v1/disc.iso". An empty name stays empty, so a bare
// extension is never typed in.
QString ReplaceFileExtension(const QString &name, const QString &extension) {
  if (name.isEmpty())
    return name;
  qsizetype start = std::max(name.lastIndexOf('\\'), name.lastIndexOf('/'));
  if (start < 0)
    start = name.lastIndexOf(':');
  const qsizetype dot = name.lastIndexOf('.');
  const QString stem = dot > start ? name.left(dot) : name;
  return stem + extension;
}

TISOMakeFromCDRomForm::TISOMakeFromCDRomForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOMakeFromCDRomForm");
  setWindowTitle("Make ISO From CDRom");

  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Source CD-ROM");
  Label1 = vcl::Named<QLabel>("Label1", "Choose your CD-RROM");
  DriverComboBox = vcl::Named<QComboBox>("DriverComboBox");
  DriverComboBox->setMinimumWidth(260);
  auto *source = new QHBoxLayout(GroupBox1);
  source->addWidget(Label1);
  source->addWidget(DriverComboBox, 1);

  GroupBox2 = vcl::Named<QGroupBox>("GroupBox2", "Output File");
  ISONameEdit = vcl::Named<QLineEdit>("ISONameEdit");
  SpeedButton1 = vcl::Named<QToolButton>("SpeedButton1");
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SpeedButton1->setToolTip("Browse");
  auto *output = new QHBoxLayout(GroupBox2);
  output->addWidget(ISONameEdit, 1);
  output->addWidget(SpeedButton1);

  GroupBox3 = vcl::Named<QGroupBox>("GroupBox3", "Output format");
  FormatComboBox = vcl::Named<QComboBox>("FormatComboBox");
  // Three blank entries hold the places FormCreate fills with translated texts; SpeedButton1Click
  // and ApplyExtension rely on the index order ISO, BIN, NRG.
  FormatComboBox->addItems({QString(), QString(), QString()});
  FormatComboBox->setCurrentIndex(0);
  auto *format = new QHBoxLayout(GroupBox3);
  format->addWidget(FormatComboBox, 1);

  GroupBox4 = vcl::Named<QGroupBox>("GroupBox4", "Option");
  CDImageRadioButton = vcl::Named<QRadioButton>("CDImageRadioButton", "Make CD Image");
  CDImageRadioButton->setChecked(true);
  RadioButton2 = vcl::Named<QRadioButton>("RadioButton2", "Export Boot Image");
  auto *option = new QHBoxLayout(GroupBox4);
  option->addWidget(CDImageRadioButton);
  option->addWidget(RadioButton2);
  option->addStretch();

  OKBitBtn = vcl::Named<QPushButton>("OKBitBtn", "OK");
  OKBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  OKBitBtn->setDefault(true);
  // Stays off until ISONameEditChange sees both a name and a drive.
  OKBitBtn->setEnabled(false);
  BitBtn3 = vcl::Named<QPushButton>("BitBtn3", "Cancel");
  BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBitBtn);
  buttons->addWidget(BitBtn3);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  auto *row = new QHBoxLayout;
  row->addWidget(GroupBox3, 1);
  row->addWidget(GroupBox4, 1);
  layout->addLayout(row);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(520, 300);

  connect(ISONameEdit, &QLineEdit::textChanged, this, [this] { ISONameEditChange(); });
  // A change of drive rechecks OK as well, since OK needs a drive.
  connect(DriverComboBox, &QComboBox::currentIndexChanged, this, [this] { ISONameEditChange(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // activated fires only on a pick by the user, not on changes made from code.
  connect(FormatComboBox, &QComboBox::activated, this, [this] { FormatComboBoxChange(); });
  connect(CDImageRadioButton, &QRadioButton::clicked, this, [this] { CDImageRadioButtonClick(); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

// FormDestroy releases drives only after a scan, so a form whose FormCreate never ran releases
// nothing.
TISOMakeFromCDRomForm::~TISOMakeFromCDRomForm() { FormDestroy(); }

void TISOMakeFromCDRomForm::FormCreate() {
  vcl::ApplyToForm(this);
  // The formats in the list are messages of the language in force: the
  // language file reaches no entry of a list by its name.
  FormatComboBox->setItemText(0, vcl::MessageText(195, "Standard ISO image file(.ISO)"));
  FormatComboBox->setItemText(1, vcl::MessageText(196, "BIN image file(.BIN/.CUE)"));
  FormatComboBox->setItemText(2, vcl::MessageText(197, "Nero image file(.NRG)"));
  // The scan must come before FillDriveList reads the list; scanned_ lets FormDestroy release it
  // just once.
  ScanDrives();
  scanned_ = true;
  FillDriveList();
}

void TISOMakeFromCDRomForm::FormDestroy() {
  if (scanned_)
    ReleaseDrives();
  scanned_ = false;
}

void TISOMakeFromCDRomForm::FillDriveList() {
  Drives.Clear();
  GetDriveList(Drives);
  DriverComboBox->clear();
  // Drive names are fixed-size fields that need not end in a NUL, so strnlen bounds the read; each
  // item carries its index into Drives as data.
  for (int i = 0; i < Drives.GetCount(); ++i)
    DriverComboBox->addItem(QString::fromLatin1(Drives[i].name, int(strnlen(Drives[i].name, sizeof Drives[i].name))),
                            i);
  // With no drives there is no current item (index -1), which keeps OK disabled.
  DriverComboBox->setCurrentIndex(Drives.GetCount() > 0 ? 0 : -1);
  ISONameEditChange();
}

void TISOMakeFromCDRomForm::ISONameEditChange() {
  OKBitBtn->setEnabled(!ISONameEdit->text().isEmpty() && DriverComboBox->currentIndex() >= 0);
}

void TISOMakeFromCDRomForm::SpeedButton1Click() {
  vcl::TSaveDialog ISOSaveDialog;
  // Boot export overrides the format choice; the filter and default extension follow the same
  // order as ApplyExtension.
  if (!CDImageRadioButton->isChecked()) {
    ISOSaveDialog.Filter = vcl::MessageText(33, "Bootable Image File(*.bif)|*.bif");
    ISOSaveDialog.DefaultExt = "bif";
  } else if (FormatComboBox->currentIndex() == 1) {
    ISOSaveDialog.Filter = "CUE/BIN image file(Cue/Bin File)|*.BIN";
    ISOSaveDialog.DefaultExt = "bin";
  } else if (FormatComboBox->currentIndex() == 2) {
    ISOSaveDialog.Filter = "Nero image file(NRG)|*.NRG";
    ISOSaveDialog.DefaultExt = "nrg";
  } else {
    ISOSaveDialog.Filter = vcl::MessageText(32, "ISO Image(*.iso)|*.iso");
    ISOSaveDialog.DefaultExt = "iso";
  }
  // Seeds the dialog with the typed name; the edit changes only when the user accepts.
  ISOSaveDialog.FileName = ISONameEdit->text();
  if (ISOSaveDialog.Execute(this))
    ISONameEdit->setText(ISOSaveDialog.FileName);
}

void TISOMakeFromCDRomForm::ApplyExtension() {
  QString extension = ".iso";
  if (!CDImageRadioButton->isChecked())
    extension = ".bif";
  else if (FormatComboBox->currentIndex() == 1)
    extension = ".bin";
  else if (FormatComboBox->currentIndex() == 2)
    extension = ".nrg";
  ISONameEdit->setText(ReplaceFileExtension(ISONameEdit->text(), extension));
}

void TISOMakeFromCDRomForm::FormatComboBoxChange() { ApplyExtension(); }

void TISOMakeFromCDRomForm::CDImageRadioButtonClick() {
  // The format list applies only to a CD image, so it is disabled while boot export is chosen.
  FormatComboBox->setEnabled(CDImageRadioButton->isChecked());
  ApplyExtension();
}

void TISOMakeFromCDRomForm::RadioButton2Click() {
  FormatComboBox->setEnabled(CDImageRadioButton->isChecked());
  ApplyExtension();
}

void TISOMakeFromCDRomForm::OKBitBtnClick() {
  // An empty OutputCheck accepts at once; one returning false keeps the dialog open.
  if (!OutputCheck || OutputCheck())
    SetModalResult(vcl::mrOk);
}
