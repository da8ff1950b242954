/*
 * Lets the user make the open data image bootable from a boot image in a file, from the floppy
 * drive, or from a multi-boot container. The three source buttons share one handler, which enables
 * the matching path field. When the expert settings are checked, they supply the emulation kind,
 * the hex load segment and the sector count; otherwise EmulationForSize derives these from the
 * boot image's size. OkBtnClick validates the input, reaches the file and calls SetBootImage on
 * image_, while a container is instead loaded and handed to the main window. Each refusal shows an
 * error and sets mrNone, so the dialog stays open.
 */
#include "gui/dialogs/boot_option_form.h"

#include <QCheckBox>
#include <algorithm>
#include <memory>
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

#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/boot_records.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/browse_button.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/error_message.h"
#include "gui/dialogs/floppy_routines.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"
#include "platform/directory.h"
#include "platform/file.h"

namespace {

// Boot images of this size or larger are refused; 1 << 32 is 4294967296 bytes.
constexpr int64_t kFourGiB = int64_t(1) << 32;
// The upper bound for the expert sector count, matching the 1 to 128 range that the error message
// asks for.
constexpr uint32_t kMaxSectorCount = 128;
// 65535 is the largest count a 16-bit field holds, and EmulationForSize caps no-emulation sector
// counts at it.
constexpr int64_t kMaxEntrySectors = 0xFFFF;

} // namespace

// Builds the value one digit at a time. Four hex digits top out at 0xFFFF, so the result never
// exceeds 16 bits. Example: "7C0" gives 7*256 + 12*16 + 0 = 1984. Empty text or a fifth digit
// fails, and value is written only on success.
bool ParseHexDigits(const QString &text, uint32_t &value) {
  if (text.isEmpty() || text.size() > 4)
    return false;
  uint32_t result = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9')
      digit = u - '0';
    else if (u >= 'A' && u <= 'F')
      digit = u - 'A' + 10;
    else if (u >= 'a' && u <= 'f')
      digit = u - 'a' + 10;
    if (digit < 0)
      return false;
    result = result * 16 + uint32_t(digit);
  }
  value = result;
  return true;
}

// At most nine digits keeps the largest result, 999999999, inside uint32_t, so the multiply never
// wraps. Signs, spaces and empty text fail, and value is left untouched unless every character is
// a digit.
bool ParseDecimalDigits(const QString &text, uint32_t &value) {
  if (text.isEmpty() || text.size() > 9)
    return false;
  uint32_t result = 0;
  for (const QChar c : text) {
    if (c.unicode() < '0' || c.unicode() > '9')
      return false;
    result = result * 10 + uint32_t(c.unicode() - '0');
  }
  value = result;
  return true;
}

// A size that FloppyMediaType recognises becomes that media type with one sector loaded. Any other
// size means no emulation (kind 0), loading the whole file rounded up to 512-byte sectors: 1000
// bytes gives (1000 + 511) / 512 = 2 sectors.
BootEmulation EmulationForSize(int64_t size) {
  if (const uint8_t type = FloppyMediaType(uint64_t(size)))
    return {type, 1};
  // The boot entry counts sectors in 16 bits: a larger image loads as many
  // as the entry can name rather than a wrapped-around count.
  return {0, uint32_t(std::min<int64_t>((size + 511) / 512, kMaxEntrySectors))};
}

// Builds the widgets and wires the signals; FormCreate later syncs which widgets are enabled and
// visible. FromFileBtn starts checked, and OK starts disabled until a source is usable.
TISOBootOptionForm::TISOBootOptionForm(QWidget *owner, OrvekISOControl *image) : vcl::TForm(owner), image_(image) {
  setObjectName("ISOBootOptionForm");
  setWindowTitle("Bootable Option");

  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Source of boot image  From");
  FromFloppyBtn = vcl::Named<QRadioButton>("FromFloppyBtn", "From bootable floppy driver. ");
  FromMBIFileBtn = vcl::Named<QRadioButton>("FromMBIFileBtn", "From multi-bootable image file. ");
  FromFileBtn = vcl::Named<QRadioButton>("FromFileBtn", "From bootable Image File");
  FromFileBtn->setChecked(true);
  MBIFileEdit = vcl::Named<QLineEdit>("MBIFileEdit");
  ImageFileEdit = vcl::Named<QLineEdit>("ImageFileEdit");
  MBIFileBrwBtn = BrowseButton("MBIFileBrwBtn", this);
  ImageFileBrwBtn = BrowseButton("ImageFileBrwBtn", this);
  auto *sources = new QGridLayout(GroupBox1);
  sources->setColumnMinimumWidth(0, 18);
  sources->addWidget(FromFloppyBtn, 0, 0, 1, 3);
  sources->addWidget(FromMBIFileBtn, 1, 0, 1, 3);
  sources->addWidget(MBIFileEdit, 2, 1);
  sources->addWidget(MBIFileBrwBtn, 2, 2);
  sources->addWidget(FromFileBtn, 3, 0, 1, 3);
  sources->addWidget(ImageFileEdit, 4, 1);
  sources->addWidget(ImageFileBrwBtn, 4, 2);

  ExpertCheckBox = vcl::Named<QCheckBox>("ExpertCheckBox", "Enable Expert Settings (For advanced  users only!)");
  ExpertGroupBox = vcl::Named<QGroupBox>("ExpertGroupBox", "Expert Settings");
  EnumComboBox = vcl::Named<QComboBox>("EnumComboBox");
  EnumComboBox->addItems({"No Enumlation", "Floppy Enumlation 1.20MB", "Floppy Enumlation 1.44MB",
                          "Floppy Enumlation 2.88MB", "Harddisk Enumlation"});
  // Index 2 is the 1.44MB floppy entry; the selected index is passed to SetBootImage as the
  // emulation kind.
  EnumComboBox->setCurrentIndex(2);
  LSEdit = vcl::Named<QLineEdit>("LSEdit", "7C0");
  SectorCountEdit = vcl::Named<QLineEdit>("SectorCountEdit", "1");
  auto *expert = new QGridLayout(ExpertGroupBox);
  expert->addWidget(vcl::Named<QLabel>("Label1", "Kind of"), 0, 0);
  expert->addWidget(EnumComboBox, 0, 1);
  expert->addWidget(vcl::Named<QLabel>("Label2", "Load segment"), 1, 0);
  expert->addWidget(LSEdit, 1, 1);
  expert->addWidget(vcl::Named<QLabel>("Label3", "Sector Count"), 2, 0);
  expert->addWidget(SectorCountEdit, 2, 1);
  expert->setColumnStretch(1, 1);

  OkBtn = vcl::Named<QPushButton>("OkBtn", "OK");
  OkBtn->setEnabled(false);
  OkBtn->setDefault(true);
  CancelBtn = vcl::Named<QPushButton>("CancelBtn", "Cancel");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(ExpertCheckBox);
  layout->addWidget(ExpertGroupBox);
  layout->addStretch();
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(380);

  BootOpenDialog.Filter = "Boot Image File(*.*)|*.*";
  MBIOpenDialog.DefaultExt = "mbi";
  MBIOpenDialog.Filter = "Multi-Boot Image File(*.mbi)|*.mbi|All Files(*.*)|*.*";

  // All three source buttons share FromFloppyBtnClick. It re-reads every button, so it serves as
  // the common handler for a change of source.
  for (QRadioButton *source : {FromFloppyBtn, FromMBIFileBtn, FromFileBtn})
    connect(source, &QRadioButton::clicked, this, [this] { FromFloppyBtnClick(); });
  connect(ExpertCheckBox, &QCheckBox::clicked, this, [this] { ExpertCheckBoxClick(); });
  connect(MBIFileEdit, &QLineEdit::textChanged, this, [this] { ImageFileEditChange(); });
  connect(ImageFileEdit, &QLineEdit::textChanged, this, [this] { ImageFileEditChange(); });
  connect(ImageFileBrwBtn, &QToolButton::clicked, this, [this] { ImageFileBrwBtnClick(); });
  connect(MBIFileBrwBtn, &QToolButton::clicked, this, [this] { MBIFileBrwBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

// Clears the expert box and runs both handlers, so that enabled and visible states match the
// checked buttons before the dialog is shown.
void TISOBootOptionForm::FormCreate() {
  vcl::ApplyToForm(this);
  ExpertCheckBox->setChecked(false);
  ExpertCheckBoxClick();
  FromFloppyBtnClick();
}

// Hides the whole expert group when unchecked; OkBtnClick then ignores its fields and derives the
// values from the file size.
void TISOBootOptionForm::ExpertCheckBoxClick() {
  const bool on = ExpertCheckBox->isChecked();
  for (QWidget *control :
       {static_cast<QWidget *>(EnumComboBox), static_cast<QWidget *>(LSEdit), static_cast<QWidget *>(SectorCountEdit)})
    control->setEnabled(on);
  ExpertGroupBox->setVisible(on);
}

// Enables only the path field and browse button of the checked source. A container is applied as a
// whole menu, so the expert settings are switched off and locked for it. Choosing the floppy
// resets the kind to 1.44MB emulation. The method ends by re-evaluating OK.
void TISOBootOptionForm::FromFloppyBtnClick() {
  const bool file = FromFileBtn->isChecked(), container = FromMBIFileBtn->isChecked();
  ImageFileEdit->setEnabled(file);
  ImageFileBrwBtn->setEnabled(file);
  MBIFileEdit->setEnabled(container);
  MBIFileBrwBtn->setEnabled(container);
  if (container)
    ExpertCheckBox->setChecked(false);
  ExpertCheckBox->setEnabled(!container);
  ExpertCheckBoxClick();
  if (FromFloppyBtn->isChecked())
    EnumComboBox->setCurrentIndex(2);
  ImageFileEditChange();
}

// OK is usable at once for the floppy, or for a file source whose path field is non-empty; the
// path itself is checked only in OkBtnClick.
void TISOBootOptionForm::ImageFileEditChange() {
  OkBtn->setEnabled(FromFloppyBtn->isChecked() || (FromMBIFileBtn->isChecked() && !MBIFileEdit->text().isEmpty()) ||
                    (FromFileBtn->isChecked() && !ImageFileEdit->text().isEmpty()));
}

void TISOBootOptionForm::ImageFileBrwBtnClick() {
  if (BootOpenDialog.Execute(this))
    ImageFileEdit->setText(BootOpenDialog.FileName);
}

void TISOBootOptionForm::MBIFileBrwBtnClick() {
  if (MBIOpenDialog.Execute(this))
    MBIFileEdit->setText(MBIOpenDialog.FileName);
}

// mrNone keeps the modal loop running after the message.
void TISOBootOptionForm::Refuse(const QString &text) {
  vcl::MessageBox(this, text, vcl::MessageText(2, "ERROR"));
  SetModalResult(vcl::mrNone);
}

// On a nonzero code from Load, shows the error and returns without touching the image. The menu is
// applied through the main window, and only when the window's open image is the same object as
// image_, so a different open image is never changed.
void TISOBootOptionForm::SetBootFromMultiBootFile() {
  vcl::WaitCursor wait;
  OrvekMultiBootImage menu;
  if (const int code = menu.Load(MBIFileEdit->text().toUtf8().constData()); code != 0) {
    vcl::MessageBox(this, GetErrorMessage(uint32_t(code)), "ERROR");
    return;
  }
  vcl::MainWindowLink *main = vcl::MainWindow();
  if (main != nullptr && main->OpenImage() == image_)
    main->ApplyMultiBoot(menu, this);
}

void TISOBootOptionForm::OkBtnClick() {
  // The container path ends the dialog with OK after SetBootFromMultiBootFile, which shows any
  // load error itself.
  if (FromMBIFileBtn->isChecked()) {
    SetBootFromMultiBootFile();
    SetModalResult(vcl::mrOk);
    return;
  }
  // Expert values are parsed first, so a bad segment or count is refused before any floppy is
  // read. Example: segment "7C0" with count "4" passes; count "0" or "129" is refused.
  uint32_t kind = 0, segment = 0, sectors = 0;
  const bool expert = ExpertCheckBox->isChecked();
  if (expert) {
    if (!ParseHexDigits(LSEdit->text(), segment))
      return Refuse(vcl::MessageText(51, "Please enter the load segment as a 4 digit (0-9,A-F) hex number."));
    if (!ParseDecimalDigits(SectorCountEdit->text(), sectors) || sectors == 0 || sectors > kMaxSectorCount)
      return Refuse(vcl::MessageText(52, "Please enter the sect count as an integer between 1 and 128."));
    // The combo index, 0 to 4, becomes the emulation kind.
    kind = uint32_t(EnumComboBox->currentIndex());
  }
  QString path;
  if (FromFileBtn->isChecked()) {
    path = ImageFileEdit->text();
  } else {
    // The floppy is copied to tmpboot.img in the main window's temp folder; without a main window,
    // or with an empty temp path, error 28 is shown.
    const char *temp = vcl::MainWindow() ? vcl::MainWindow()->TempFolderPath() : nullptr;
    if (temp == nullptr || *temp == 0)
      return Refuse(GetErrorMessage(28));
    path = QString::fromStdString(platform::JoinPath(temp, "tmpboot.img"));
    // A failed read keeps the dialog open with no further message from here.
    if (!RunFloppyRoutine(this, FloppyReadRoutine(), path, vcl::MessageText(20, "Make boot image file from disk ...")))
      return SetModalResult(vcl::mrNone);
  }
  // A negative size is treated as a file that cannot be opened.
  const int64_t size = platform::FileSize(path.toStdString());
  if (size < 0)
    return Refuse(vcl::MessageText(53, "Can't open bootable image file."));
  if (size >= kFourGiB)
    return Refuse(vcl::MessageText(54, "Bootable image file is too large to load."));
  // Without expert settings, segment 0 is passed, and kind and sectors come from the size. For
  // example, a 2048-byte file that FloppyMediaType gives 0 for yields kind 0 and (2048 + 511) /
  // 512 = 4 sectors.
  if (!expert) {
    const BootEmulation emulation = EmulationForSize(size);
    kind = emulation.Kind;
    sectors = emulation.Sectors;
    segment = 0;
  }
  // A null image is refused here rather than dereferenced.
  if (image_ == nullptr)
    return Refuse(GetErrorMessage(10));
  // A nonzero code from SetBootImage is shown through GetErrorMessage, and the dialog stays open.
  if (const int code = image_->SetBootImage(path.toUtf8().constData(), kind, segment, sectors); code != 0)
    return Refuse(GetErrorMessage(uint32_t(code)));
  SetModalResult(vcl::mrOk);
}

// The unique_ptr deletes the dialog once ShowModal returns, and the modal result is passed back to
// the caller.
int DialogFactory::RunBootOptions(QWidget *owner, OrvekISOControl *image) {
  std::unique_ptr<TISOBootOptionForm> dialog(vcl::CreateForm<TISOBootOptionForm>(owner, image));
  return dialog->ShowModal();
}
