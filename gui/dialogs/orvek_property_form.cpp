/*
 * Shows and edits the properties of a data image: its nine identifier texts for the primary and
 * the Joliet descriptor, the file systems written, the name level, the volume serials, file
 * sharing and name case. The constructor only builds and wires the widgets; FormCreate fills them
 * from Image and PropertyOptions, and BitBtn1Click writes both back. The nine edits show one of
 * two private copies of the identifier block at a time, and ShownIds records which, so a copy is
 * always stored from the edits before the other is loaded. Toggle handlers keep the file-system
 * boxes consistent and cascade through each other.
 */
#include "gui/dialogs/orvek_property_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "engine/image/property_options.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// Bytes used of each identifier field, in block order; an edit takes half
// as many characters, so that its text fits the Joliet block as UCS-2.
constexpr size_t kFieldBytes[9] = {32, 32, 128, 128, 128, 128, 37, 37, 37};
// Index of the system identifier, the one field kept as single bytes even in the Joliet block; it
// matches the second entry of kFieldBytes and of FieldOf.
constexpr size_t kSystemIdIndex = 1;

// Maps index 0..8 to a field of block in the same order as kFieldBytes and Edits(), so one index
// selects the field, its size and its edit; index must be below 9.
char *FieldOf(_VOLUME_IDENTIFIERS &block, size_t index) {
  char *fields[9] = {block.VolumeId,        block.SystemId,       block.VolumeSetId,
                     block.PublisherId,     block.DataPreparerId, block.ApplicationId,
                     block.CopyrightFileId, block.AbstractFileId, block.BibliographicFileId};
  return fields[index];
}

// Reuses the non-const overload only to pick the field; the returned pointer is const, so nothing
// is written through it.
const char *FieldOf(const _VOLUME_IDENTIFIERS &block, size_t index) {
  return FieldOf(const_cast<_VOLUME_IDENTIFIERS &>(block), index);
}

// Text as bytes into a field of `bytes`, cut on a character boundary.
void PutBytes(char *field, size_t bytes, const QString &text) {
  // Drops one QChar from the end and re-encodes until the UTF-8 form fits. Example: 20 two-byte
  // characters make 40 bytes for a 32-byte field; the loop stops at 16 characters, 32 bytes. No
  // terminator is written, so a text that fills the field exactly has none; StoreIdentifiers
  // zeroes the field first.
  QByteArray data = text.toUtf8();
  QString shorter = text;
  while (size_t(data.size()) > bytes) {
    shorter.chop(1);
    data = shorter.toUtf8();
  }
  std::memcpy(field, data.constData(), size_t(data.size()));
}

// Text as big-endian UCS-2 into a field of `bytes`, whole characters only.
void PutUcs2(char *field, size_t bytes, const QString &text) {
  // The converted buffer is scanned up to its first zero char16_t to count characters.
  const _bufferPtr<char16_t> wide = ConvertAnsiToUcs2Be(text.toUtf8().constData());
  size_t characters = 0;
  while (wide.GetData()[characters] != 0)
    ++characters;
  // The byte limit is rounded down to even so only whole two-byte units are copied. Example: 37
  // bytes give 36, so a 25-character text keeps its first 18 characters.
  std::memcpy(field, wide.GetData(), std::min(characters * 2, bytes & ~size_t(1)));
}

// Only trailing spaces go, so a field padded with blanks shows just its text; leading and inner
// spaces stay.
QString TrimTrailingBlanks(QString text) {
  while (!text.isEmpty() && text.back() == ' ')
    text.chop(1);
  return text;
}

// A double spin box with no decimals is used so the range can reach the full unsigned 32-bit
// value, which exceeds an int. It starts disabled; the keep-number handlers enable it.
QDoubleSpinBox *SerialField(const char *name) {
  auto *field = vcl::Named<QDoubleSpinBox>(name);
  field->setDecimals(0);
  field->setRange(0, 4294967295.0);
  field->setEnabled(false);
  return field;
}

// A wrapped hint label, red for warnings and in the palette's mid colour otherwise.
QLabel *Note(const char *name, const char *text, bool red = false) {
  auto *label = vcl::Named<QLabel>(name, text);
  label->setWordWrap(true);
  if (red)
    label->setStyleSheet("color: #c00000;");
  else
    label->setStyleSheet("color: palette(mid);");
  return label;
}

} // namespace

// Values are not read here; FormCreate loads them once Image and the options are to be shown.
TOrvekPropertyForm::TOrvekPropertyForm(QWidget *owner, OrvekISOControl *image) : vcl::TForm(owner), Image(image) {
  BuildControls();
}

void TOrvekPropertyForm::BuildControls() {
  setObjectName("OrvekPropertyForm");
  setWindowTitle("Properties");
  PageControl1 = vcl::Named<QTabWidget>("PageControl1");

  // "Label": which descriptor's texts are shown, and the nine texts.
  TabSheet1 = vcl::Named<QWidget>("TabSheet1");
  // Index 0 shows the primary copy and index 1 the Joliet copy, the same values ShownIds uses.
  ISOModeComboBox = vcl::Named<QComboBox>("ISOModeComboBox");
  ISOModeComboBox->addItems({"ISO9660", "Joliet"});
  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1");
  auto *grid = new QGridLayout(GroupBox1);
  // The members are bound by reference so the loop below can create each edit and label and store
  // it in its member.
  const struct {
    QLineEdit *&Edit;
    QLabel *&Label;
    const char *EditName, *LabelName, *Caption;
  } edits[] = {
      {VolEdit, VolLabel, "VolEdit", "VolLabel", "Volume Label"},
      {SysIdEdit, SysIdLabel, "SysIdEdit", "SysIdLabel", "System Identifier"},
      {VolSetEdit, VolSetLabel, "VolSetEdit", "VolSetLabel", "Volume Set"},
      {PubEdit, PubLabel, "PubEdit", "PubLabel", "Publisher"},
      {DataPreEdit, DataPreLabel, "DataPreEdit", "DataPreLabel", "Data Preparer"},
      {AppIdEdit, AppIdLabel, "AppIdEdit", "AppIdLabel", "Application"},
      {CopyrightEdit, CopyrightLabel, "CopyrightEdit", "CopyrightLabel", "Copyright File"},
      {AbsFileEdit, AbsFileLabel, "AbsFileEdit", "AbsFileLabel", "Abstract File"},
      {BibGraphEdit, BibGraphLabel, "BibGraphEdit", "BibGraphLabel", "Bibliographic File"},
  };
  int row = 0;
  for (const auto &entry : edits) {
    entry.Edit = vcl::Named<QLineEdit>(entry.EditName);
    // Half the field's bytes, so a text fits as UCS-2: 32 bytes give 16 characters, 128 give 64,
    // 37 give 18.
    const int limit = int(kFieldBytes[row] / 2);
    entry.Edit->setMaxLength(limit);
    // Typing is held to the limit; a longer text read from an image stays
    // whole until the user shortens it.
    QLineEdit *edit = entry.Edit;
    // textEdited fires only for user input, not for setText. After each edit the maximum becomes
    // the larger of the limit and the current length: a loaded 100-character text in a
    // 64-character edit drops to 99 after one deletion, so it can shrink down to the limit but
    // never grow past its current length.
    connect(edit, &QLineEdit::textEdited, edit,
            [edit, limit](const QString &text) { edit->setMaxLength(std::max<int>(limit, int(text.size()))); });
    entry.Label = vcl::Named<QLabel>(entry.LabelName, entry.Caption);
    entry.Label->setBuddy(entry.Edit);
    grid->addWidget(entry.Label, row, 0);
    grid->addWidget(entry.Edit, row, 1);
    ++row;
  }
  // Checked by default; FormCreate replaces this with the stored option.
  SameCheckBox = vcl::Named<QCheckBox>("SameCheckBox", "Also use the ISO9660 text  for Joliet");
  SameCheckBox->setChecked(true);
  auto *labelPage = new QVBoxLayout(TabSheet1);
  labelPage->addWidget(ISOModeComboBox);
  labelPage->addWidget(GroupBox1);
  labelPage->addWidget(SameCheckBox);
  labelPage->addStretch();

  // "ISO": file systems, name level, serial numbers.
  TabSheet2 = vcl::Named<QWidget>("TabSheet2");
  GroupBox2 = vcl::Named<QGroupBox>("GroupBox2", "CD File System");
  ISOCheckBox = vcl::Named<QCheckBox>("ISOCheckBox", "ISO 9660");
  XBDVDCheckBox = vcl::Named<QCheckBox>("XBDVDCheckBox", "XBOX DVD Filesystem");
  PSPUMDCheckBox = vcl::Named<QCheckBox>("PSPUMDCheckBox", "PSP UMD");
  // Hidden, but FormCreate, the handlers and OK still read and set it.
  PSPUMDCheckBox->setVisible(false);
  JolietCheckBox = vcl::Named<QCheckBox>("JolietCheckBox", "Joliet");
  JolietNoteLabel = Note("JolietNoteLabel", "Secondary Volume Descriptor and directories using Unicode");
  UDFCheckBox = vcl::Named<QCheckBox>("UDFCheckBox", "UDF");
  UDFNoteLabel = Note("UDFNoteLabel", "Universal Disk Format");
  RRCheckBox = vcl::Named<QCheckBox>("RRCheckBox", "Rock Ridge");
  auto *systems = new QGridLayout(GroupBox2);
  systems->addWidget(ISOCheckBox, 0, 0);
  systems->addWidget(XBDVDCheckBox, 0, 1);
  systems->addWidget(JolietCheckBox, 1, 0);
  systems->addWidget(JolietNoteLabel, 1, 1);
  systems->addWidget(UDFCheckBox, 2, 0);
  systems->addWidget(UDFNoteLabel, 2, 1);
  systems->addWidget(RRCheckBox, 3, 0);
  systems->addWidget(PSPUMDCheckBox, 3, 1);
  systems->setColumnStretch(1, 1);

  GroupBox3 = vcl::Named<QGroupBox>("GroupBox3", "File / Directory names  length");
  ISOLeve1RadioButton = vcl::Named<QRadioButton>("ISOLeve1RadioButton", "ISO Level 1 (DOS: Max. of 11 = 8 + 3 chars)");
  ISOLevel2RadioButton =
      vcl::Named<QRadioButton>("ISOLevel2RadioButton", "ISO Level 2 (Windows/Unix: Max. of 31 chars)");
  V2RadioButton = vcl::Named<QRadioButton>("V2RadioButton", "ISO 9660:1999 v2 (Max. of 207)");
  auto *levels = new QVBoxLayout(GroupBox3);
  for (QRadioButton *button : {ISOLeve1RadioButton, ISOLevel2RadioButton, V2RadioButton})
    levels->addWidget(button);

  GroupBox4 = vcl::Named<QGroupBox>("GroupBox4", "Volume Serial Number");
  SNPriCheckBox = vcl::Named<QCheckBox>("SNPriCheckBox", "Correct the serial number of  Primary Volume Descriptor");
  KeepPriRadioButton = vcl::Named<QRadioButton>("KeepPriRadioButton", "Keep serial number with original value.");
  KeepPriNumRadioButton = vcl::Named<QRadioButton>("KeepPriNumRadioButton", "Keep serial nunber with ");
  SNPriValueSpinEdit = SerialField("SNPriValueSpinEdit");
  SNSVDCheckBox = vcl::Named<QCheckBox>("SNSVDCheckBox", "Correct the serial number of  Secondary Volume Descriptor");
  KeepSVDRadioButton = vcl::Named<QRadioButton>("KeepSVDRadioButton", "Keep serial number with original value.");
  KeepSVDNumRadioButton = vcl::Named<QRadioButton>("KeepSVDNumRadioButton", "Keep serial nunber with ");
  SNSVDValueSpinEdit = SerialField("SNSVDValueSpinEdit");
  auto *serials = new QGridLayout(GroupBox4);
  serials->setColumnMinimumWidth(0, 16);
  int serialRow = 0;
  // Each side lays out its check box across three columns, then its keep radio button, then the
  // number radio button beside its spin box; the 16-pixel first column indents the radio buttons.
  for (auto [check, keep, number, value] :
       {std::tuple{SNPriCheckBox, KeepPriRadioButton, KeepPriNumRadioButton, SNPriValueSpinEdit},
        std::tuple{SNSVDCheckBox, KeepSVDRadioButton, KeepSVDNumRadioButton, SNSVDValueSpinEdit}}) {
    // Each side's two choices exclude each other only.
    auto *group = new QButtonGroup(GroupBox4);
    group->addButton(keep);
    group->addButton(number);
    // Both radio buttons stay disabled until the side's check-box handler enables them.
    keep->setEnabled(false);
    number->setEnabled(false);
    serials->addWidget(check, serialRow++, 0, 1, 3);
    serials->addWidget(keep, serialRow++, 1, 1, 2);
    serials->addWidget(number, serialRow, 1);
    serials->addWidget(value, serialRow++, 2);
  }
  serials->setColumnStretch(2, 1);
  auto *isoPage = new QVBoxLayout(TabSheet2);
  isoPage->addWidget(GroupBox2);
  isoPage->addWidget(GroupBox3);
  isoPage->addWidget(GroupBox4);
  isoPage->addStretch();

  // "Optimize": sharing equal files, the case of ISO 9660 names.
  TabSheet3 = vcl::Named<QWidget>("TabSheet3");
  OnceAllocCheckBox = vcl::Named<QCheckBox>("OnceAllocCheckBox", "The same files are only allocated once.");
  OnceAllocNoteLabel = Note("OnceAllocNoteLabel", "This optimization will slow the speed of saving iso file.");
  GroupBox5 = vcl::Named<QGroupBox>("GroupBox5", "ISO 9660 File Name Format");
  CapitalRadioButton = vcl::Named<QRadioButton>("CapitalRadioButton", "Convert to uppercase");
  // Uppercase is the default until FormCreate reads the image's name case.
  CapitalRadioButton->setChecked(true);
  KRadioButton = vcl::Named<QRadioButton>("KRadioButton", "Keep the original file name");
  LCRadioButton = vcl::Named<QRadioButton>("LCRadioButton", "Convert to lowercase");
  CaseNoteLabel = Note("CaseNoteLabel", "Upper case is recommended for DOS and Windows 3.1x.", true);
  auto *cases = new QVBoxLayout(GroupBox5);
  for (QWidget *widget :
       std::initializer_list<QWidget *>{CapitalRadioButton, KRadioButton, LCRadioButton, CaseNoteLabel})
    cases->addWidget(widget);
  auto *optimizePage = new QVBoxLayout(TabSheet3);
  optimizePage->addWidget(OnceAllocCheckBox);
  optimizePage->addWidget(OnceAllocNoteLabel);
  optimizePage->addSpacing(8);
  optimizePage->addWidget(GroupBox5);
  optimizePage->addStretch();

  PageControl1->addTab(TabSheet1, "Label");
  PageControl1->addTab(TabSheet2, "ISO");
  PageControl1->addTab(TabSheet3, "Optimize");

  LongNamesNoteLabel = Note("LongNamesNoteLabel",
                            "Choose Joliet or Rock Ridge to keep long file names; ISO 9660 alone shortens them.", true);
  BitBtn1 = vcl::Named<QPushButton>("BitBtn1", "OK");
  BitBtn1->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(LongNamesNoteLabel);
  layout->addLayout(buttons);
  resize(396, 453);

  // Setting a box from code runs its handler as a click does, so the
  // handlers follow state changes rather than clicks.
  const std::pair<QAbstractButton *, void (TOrvekPropertyForm::*)()> handlers[] = {
      {SameCheckBox, &TOrvekPropertyForm::SameCheckBoxClick},
      {JolietCheckBox, &TOrvekPropertyForm::JolietCheckBoxClick},
      {ISOCheckBox, &TOrvekPropertyForm::ISOCheckBoxClick},
      {RRCheckBox, &TOrvekPropertyForm::RRCheckBoxClick},
      {XBDVDCheckBox, &TOrvekPropertyForm::XBDVDCheckBoxClick},
      {UDFCheckBox, &TOrvekPropertyForm::UDFCheckBoxClick},
      {PSPUMDCheckBox, &TOrvekPropertyForm::PSPUMDCheckBoxClick},
      {SNPriCheckBox, &TOrvekPropertyForm::SNPriCheckBoxClick},
      {KeepPriRadioButton, &TOrvekPropertyForm::KeepPriRadioButtonClick},
      {KeepPriNumRadioButton, &TOrvekPropertyForm::KeepPriRadioButtonClick},
      {SNSVDCheckBox, &TOrvekPropertyForm::SNSVDCheckBoxClick},
      {KeepSVDRadioButton, &TOrvekPropertyForm::KeepSVDNumRadioButtonClick},
      {KeepSVDNumRadioButton, &TOrvekPropertyForm::KeepSVDNumRadioButtonClick},
  };
  // toggled fires for both checking and unchecking and also for setChecked from code, so the
  // handlers also run during FormCreate and when they call each other. Two radio buttons share
  // each serial handler, so switching between them runs it twice (one off, one on); it sets
  // enabling from the current states, so both runs give the same result.
  for (const auto &[button, handler] : handlers)
    connect(button, &QAbstractButton::toggled, this, [this, handler = handler] { (this->*handler)(); });
  // Each change of the combo box stores the shown copy and loads the other.
  connect(ISOModeComboBox, &QComboBox::currentIndexChanged, this, [this] { ISOModeComboBoxChange(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  // Cancel sets the result only; Image and PropertyOptions are untouched.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

// Translates the form first; with no image every control keeps its built default.
void TOrvekPropertyForm::FormCreate() {
  vcl::ApplyToForm(this);
  if (Image == nullptr)
    return;
  // The dialog edits copies; the image's blocks change only on OK.
  PrimaryIds = Image->Identifiers[0];
  JolietIds = Image->Identifiers[1];
  // The combo box still shows its first item, so the primary copy goes into the edits.
  ShownIds = 0;
  LoadIdentifiers(PrimaryIds, false);

  // Order matters because every setChecked runs handlers: checking Joliet or Rock Ridge forces the
  // ISO box on, and the later ISO line can undo that, since Iso9660 0 unchecks the ISO box and its
  // handler clears Joliet and Rock Ridge.
  SameCheckBox->setChecked(PropertyOptions.SameTextForJoliet);
  JolietCheckBox->setChecked(Image->Joliet == 1);
  RRCheckBox->setChecked(Image->RockRidge != 0);
  SameCheckBoxClick();

  ISOCheckBox->setChecked(Image->Iso9660 != 0);
  UDFCheckBox->setChecked(Image->Udf != 0);
  XBDVDCheckBox->setChecked(Image->Xbox != 0);
  // Checking the PSP box clears Joliet, Rock Ridge, UDF and Xbox and forces ISO on.
  PSPUMDCheckBox->setChecked(Image->Psp != 0);

  (Image->IsoLevel == 0   ? ISOLeve1RadioButton
   : Image->IsoLevel == 1 ? ISOLevel2RadioButton
                          : V2RadioButton)
      ->setChecked(true);

  // IsoLevel 0 selects level 1, 1 selects level 2, and any other value the v2 button.
  SNPriCheckBox->setChecked(PropertyOptions.CorrectPrimarySerial);
  SNSVDCheckBox->setChecked(PropertyOptions.CorrectSecondarySerial);
  (PropertyOptions.KeepPrimaryAsOpened ? KeepPriRadioButton : KeepPriNumRadioButton)->setChecked(true);
  SNPriValueSpinEdit->setValue(PropertyOptions.PrimarySerial);
  (PropertyOptions.KeepSecondaryAsOpened ? KeepSVDRadioButton : KeepSVDNumRadioButton)->setChecked(true);
  SNSVDValueSpinEdit->setValue(PropertyOptions.SecondarySerial);
  // setChecked with an unchanged state emits no toggled, so these calls make sure the radio-button
  // and spin-box enabling follows the loaded check states.
  SNPriCheckBoxClick();
  SNSVDCheckBoxClick();

  // Appends the serial read from the image to the keep-original caption of each side.
  KeepPriRadioButton->setText(KeepPriRadioButton->text() + QString("SN: %1").arg(Image->PrimarySerial));
  KeepSVDRadioButton->setText(KeepSVDRadioButton->text() + QString("SN: %1").arg(Image->JolietSerial));

  // After all boxes are set these re-derive the enabling of the serial controls and of the
  // Joliet-only controls, which handlers would skip when no state changed.
  ISOCheckBoxClick();
  JolietCheckBoxClick();

  // NameCase 1 keeps names, 2 lowers them, and any other value selects uppercase.
  OnceAllocCheckBox->setChecked(Image->ShareSameFiles != 0);
  (Image->NameCase == 1 ? KRadioButton : Image->NameCase == 2 ? LCRadioButton : CapitalRadioButton)->setChecked(true);
}

// Joliet fields other than the system identifier are decoded from UCS-2 over their whole size; the
// others are read up to the first zero or the field's end, so a full field without a terminator is
// still read. The maximum length is raised to the loaded length before setText, because QLineEdit
// cuts text longer than its maximum.
void TOrvekPropertyForm::LoadIdentifiers(const _VOLUME_IDENTIFIERS &block, bool joliet) {
  const auto edits = Edits();
  for (size_t i = 0; i < edits.size(); ++i) {
    const char *field = FieldOf(block, i);
    QString text;
    if (joliet && i != kSystemIdIndex)
      text = QString::fromUtf8(ConvertUcs2BeToAnsi(field, kFieldBytes[i]).GetData());
    else
      text = QString::fromUtf8(field, int(strnlen(field, kFieldBytes[i])));
    text = TrimTrailingBlanks(text);
    const int limit = int(kFieldBytes[i] / 2);
    edits[i]->setMaxLength(std::max<int>(limit, int(text.size())));
    edits[i]->setText(text);
  }
}

// Each field is zeroed before writing because the Put helpers write no terminator; a shorter text
// is followed by zeros.
void TOrvekPropertyForm::StoreIdentifiers(_VOLUME_IDENTIFIERS &block, bool joliet) {
  const auto edits = Edits();
  for (size_t i = 0; i < edits.size(); ++i) {
    char *field = FieldOf(block, i);
    std::memset(field, 0, kFieldBytes[i]);
    if (joliet && i != kSystemIdIndex)
      PutUcs2(field, kFieldBytes[i], edits[i]->text());
    else
      PutBytes(field, kFieldBytes[i], edits[i]->text());
  }
}

void TOrvekPropertyForm::EnableIdentifierEdits(bool enabled) {
  for (QLineEdit *edit : Edits())
    edit->setEnabled(enabled);
}

// The combo box already shows the new index, so the copy to store is chosen by ShownIds, not by
// the index.
void TOrvekPropertyForm::ISOModeComboBoxChange() {
  if (ShownIds == 1)
    StoreIdentifiers(JolietIds, true);
  else
    StoreIdentifiers(PrimaryIds, false);
  const int index = ISOModeComboBox->currentIndex();
  if (index == 1) {
    LoadIdentifiers(JolietIds, true);
    // In the Joliet view the edits are locked while the Joliet texts are to be taken from the
    // primary ones.
    EnableIdentifierEdits(!SameCheckBox->isChecked());
  } else {
    LoadIdentifiers(PrimaryIds, false);
    EnableIdentifierEdits(true);
  }
  // Updated last, so the next change stores into the copy now shown.
  ShownIds = index == 1 ? 1 : 0;
}

// Only the Joliet view is locked; in the primary view the edits stay enabled.
void TOrvekPropertyForm::SameCheckBoxClick() {
  if (ShownIds == 1)
    EnableIdentifierEdits(!SameCheckBox->isChecked());
}

// Joliet needs ISO 9660, so checking it forces the ISO box on (running its handler) and clears
// PSP; SNSVDCheckBoxClick then sets the radio-button and spin-box enabling.
void TOrvekPropertyForm::JolietCheckBoxClick() {
  if (JolietCheckBox->isChecked()) {
    ISOCheckBox->setChecked(true);
    for (QWidget *widget : std::initializer_list<QWidget *>{ISOModeComboBox, SameCheckBox, SNSVDCheckBox,
                                                            KeepSVDRadioButton, KeepSVDNumRadioButton})
      widget->setEnabled(true);
    SNSVDCheckBoxClick();
    PSPUMDCheckBox->setChecked(false);
  } else {
    // Switching back to index 0 runs ISOModeComboBoxChange, which stores the Joliet edits before
    // showing the primary copy.
    if (ISOModeComboBox->currentIndex() != 0)
      ISOModeComboBox->setCurrentIndex(0); // stores the Joliet texts first
    for (QWidget *widget :
         std::initializer_list<QWidget *>{ISOModeComboBox, SameCheckBox, SNSVDCheckBox, KeepSVDRadioButton,
                                          KeepSVDNumRadioButton, SNSVDValueSpinEdit})
      widget->setEnabled(false);
  }
}

// ISO and Xbox exclude each other. Unchecking ISO also clears Joliet and Rock Ridge, which depend
// on it, and disables the primary serial controls including the spin box.
void TOrvekPropertyForm::ISOCheckBoxClick() {
  if (ISOCheckBox->isChecked()) {
    XBDVDCheckBox->setChecked(false);
    for (QWidget *widget : std::initializer_list<QWidget *>{SNPriCheckBox, KeepPriRadioButton, KeepPriNumRadioButton})
      widget->setEnabled(true);
    SNPriCheckBoxClick();
  } else {
    JolietCheckBox->setChecked(false);
    RRCheckBox->setChecked(false);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{SNPriCheckBox, KeepPriRadioButton, KeepPriNumRadioButton, SNPriValueSpinEdit})
      widget->setEnabled(false);
    PSPUMDCheckBox->setChecked(false);
  }
}

// Rock Ridge needs ISO 9660 and excludes PSP; unchecking it changes nothing else.
void TOrvekPropertyForm::RRCheckBoxClick() {
  if (!RRCheckBox->isChecked())
    return;
  ISOCheckBox->setChecked(true);
  PSPUMDCheckBox->setChecked(false);
}

// Xbox excludes ISO, UDF and PSP. The explicit ISOCheckBoxClick disables the primary serial
// controls even when the ISO box was already off and emitted nothing.
void TOrvekPropertyForm::XBDVDCheckBoxClick() {
  if (!XBDVDCheckBox->isChecked())
    return;
  ISOCheckBox->setChecked(false);
  UDFCheckBox->setChecked(false);
  PSPUMDCheckBox->setChecked(false);
  ISOCheckBoxClick();
}

// UDF excludes Xbox and PSP.
void TOrvekPropertyForm::UDFCheckBoxClick() {
  if (!UDFCheckBox->isChecked())
    return;
  XBDVDCheckBox->setChecked(false);
  PSPUMDCheckBox->setChecked(false);
}

void TOrvekPropertyForm::PSPUMDCheckBoxClick() {
  if (!PSPUMDCheckBox->isChecked())
    return;
  // Both handlers are called explicitly so enabling is updated even when the boxes already had
  // these states.
  ISOCheckBox->setChecked(true);
  for (QCheckBox *box : {JolietCheckBox, RRCheckBox, UDFCheckBox, XBDVDCheckBox})
    box->setChecked(false);
  ISOCheckBoxClick();
  JolietCheckBoxClick();
}

// Enables the side's radio buttons from its check box, then lets the radio-button handler decide
// the spin box.
void TOrvekPropertyForm::SNPriCheckBoxClick() {
  const bool on = SNPriCheckBox->isChecked();
  KeepPriRadioButton->setEnabled(on);
  KeepPriNumRadioButton->setEnabled(on);
  KeepPriRadioButtonClick();
}

void TOrvekPropertyForm::KeepPriRadioButtonClick() {
  // The value is editable only when the check box is checked and enabled and the number option is
  // chosen; the isEnabled test keeps it off while the ISO box is unchecked.
  SNPriValueSpinEdit->setEnabled(SNPriCheckBox->isChecked() && SNPriCheckBox->isEnabled() &&
                                 KeepPriNumRadioButton->isChecked());
}

void TOrvekPropertyForm::SNSVDCheckBoxClick() {
  const bool on = SNSVDCheckBox->isChecked();
  KeepSVDRadioButton->setEnabled(on);
  KeepSVDNumRadioButton->setEnabled(on);
  KeepSVDNumRadioButtonClick();
}

// Same rule as the primary side, with the Joliet check box gating it.
void TOrvekPropertyForm::KeepSVDNumRadioButtonClick() {
  SNSVDValueSpinEdit->setEnabled(SNSVDCheckBox->isChecked() && SNSVDCheckBox->isEnabled() &&
                                 KeepSVDNumRadioButton->isChecked());
}

// A result of mrNone keeps the dialog open, so the user can correct the choice; PSP alone passes
// because it forces the ISO box on.
void TOrvekPropertyForm::BitBtn1Click() {
  if (!UDFCheckBox->isChecked() && !ISOCheckBox->isChecked() && !XBDVDCheckBox->isChecked()) {
    vcl::MessageBox(this, "At least one cd files system must be selected.", "error");
    SetModalResult(vcl::mrNone);
    return;
  }
  // Saves the edits into the copy they show before either copy is used.
  if (ShownIds == 1)
    StoreIdentifiers(JolietIds, true);
  else
    StoreIdentifiers(PrimaryIds, false);
  // The primary texts are loaded into the edits and stored back as UCS-2, so the Joliet copy
  // becomes a converted copy of the primary one; the edits now show the primary texts.
  if (SameCheckBox->isChecked()) {
    // The Joliet texts become those of the primary descriptor.
    LoadIdentifiers(PrimaryIds, false);
    StoreIdentifiers(JolietIds, true);
  }
  Image->Identifiers[0] = PrimaryIds;
  Image->Identifiers[1] = JolietIds;
  PropertyOptions.SameTextForJoliet = SameCheckBox->isChecked();

  Image->Joliet = JolietCheckBox->isChecked() ? 1 : 0;
  Image->Udf = UDFCheckBox->isChecked();
  Image->Iso9660 = ISOCheckBox->isChecked();
  Image->Xbox = XBDVDCheckBox->isChecked();
  Image->Psp = PSPUMDCheckBox->isChecked();
  // Xbox clears the other file systems and Rock Ridge even if the boxes were changed in an order
  // the handlers left inconsistent.
  if (Image->Xbox) {
    Image->Udf = Image->Iso9660 = Image->Psp = 0;
    RRCheckBox->setChecked(false);
  }
  // PSP also turns Joliet off, as the UI rules do.
  if (Image->Psp) {
    Image->Udf = Image->Xbox = 0;
    Image->Joliet = 0;
    RRCheckBox->setChecked(false);
  }
  // The reverse of the FormCreate mapping: level 1 is 0, level 2 is 1, v2 is 2.
  Image->IsoLevel = ISOLeve1RadioButton->isChecked() ? 0 : ISOLevel2RadioButton->isChecked() ? 1 : 2;
  Image->RockRidge = RRCheckBox->isChecked();

  PropertyOptions.CorrectPrimarySerial = SNPriCheckBox->isChecked();
  PropertyOptions.CorrectSecondarySerial = SNSVDCheckBox->isChecked();
  PropertyOptions.KeepPrimaryAsOpened = KeepPriRadioButton->isChecked();
  // The spin box's range keeps the value within 32 bits, and no decimals means nothing is lost in
  // the cast.
  PropertyOptions.PrimarySerial = uint32_t(SNPriValueSpinEdit->value());
  PropertyOptions.KeepSecondaryAsOpened = KeepSVDRadioButton->isChecked();
  PropertyOptions.SecondarySerial = uint32_t(SNSVDValueSpinEdit->value());

  Image->ShareSameFiles = OnceAllocCheckBox->isChecked();
  // If no case button is checked, uppercase (0) is written.
  Image->NameCase = CapitalRadioButton->isChecked() ? 0
                    : KRadioButton->isChecked()     ? 1
                    : LCRadioButton->isChecked()    ? 2
                                                    : 0;
  SetModalResult(vcl::mrOk);
}
