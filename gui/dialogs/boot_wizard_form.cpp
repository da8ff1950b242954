/*
 * Edits one boot-menu item through a four-page wizard held in a QStackedWidget: boot type, source
 * of the boot image, the disk to boot, and description with hot key. The item passed in is copied
 * into BootItem, and each Next writes the current page's choice into that copy. GoTo records the
 * visited pages in PageHistory, so Back returns along the path taken. Finish checks the title and
 * hot key against KeysInUse and closes with OK, leaving the result in BootItem. THotKey is a
 * read-only field that stores the pressed key as a numeric code instead of typing it.
 */
#include "gui/dialogs/boot_wizard_form.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "authoring/diskimage/multiboot_keys.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/image_node.h"
#include "gui/dialogs/file_browser_form.h"
#include "gui/dialogs/browse_button.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/image_file_filter.h"
#include "gui/vcl/error_message.h"
#include "gui/dialogs/floppy_routines.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"
#include "platform/directory.h"

namespace {

// Titles longer than this many UTF-8 bytes are cut by PutText.
constexpr uint32_t kMaxTitleBytes = 1023;

// A fresh buffer for text: the item's buffers may be shared with the item
// being edited, which must not change before OK.
void PutText(_bufferPtr<char> &field, const QString &text, uint32_t maxBytes) {
  QByteArray bytes = text.toUtf8();
  // Steps back from maxBytes while the byte there is a continuation byte (10xxxxxx). Example with
  // maxBytes 3 and bytes 61 62 C3 A9: bytes[3] is A9, a continuation byte, so length becomes 2; C3
  // is a lead byte, so "ab" remains.
  if (uint32_t(bytes.size()) > maxBytes) {
    // Cut on a character boundary.
    int length = int(maxBytes);
    while (length > 0 && (uint8_t(bytes[length]) & 0xC0) == 0x80)
      --length;
    bytes.truncate(length);
  }
  // One byte longer than the text, leaving room for the terminator that readers relying on GetData
  // as a C string expect.
  _bufferPtr<char> fresh(int(bytes.size()) + 1);
  std::copy(bytes.constBegin(), bytes.constEnd(), fresh.GetData());
  field = fresh;
}

// A wrapping explanation indented 22 pixels, so it sits under the radio button it describes.
QLabel *Explaining(const char *name, const char *text) {
  auto *label = vcl::Named<QLabel>(name, text);
  label->setWordWrap(true);
  label->setIndent(22);
  return label;
}

// Creates a named page, hands its vertical layout back through body for the caller to fill, and
// adds a bold heading named after the page plus "Title".
QWidget *Page(const char *name, const char *title, QVBoxLayout *&body) {
  auto *page = vcl::Named<QWidget>(name);
  body = new QVBoxLayout(page);
  auto *heading = vcl::Named<QLabel>((std::string(name) + "Title").c_str(), title);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  body->addWidget(heading);
  return page;
}

} // namespace

// Read-only, so key presses never edit the text; the shown name comes only from SetHotKey.
THotKey::THotKey(QWidget *parent) : QLineEdit(parent) { setReadOnly(true); }

// Maps a Qt key to the numeric code stored as the hot key. Letters and digits map to their ASCII
// codes, so Qt::Key_C gives 0x41 + 2 = 0x43, 'C'. The F-keys run from 0x70, so F3 gives 0x72. Any
// key not listed gives 0, which keyPressEvent ignores.
uint32_t THotKey::VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return uint32_t(0x41 + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return uint32_t(0x30 + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return uint32_t(0x70 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Escape: return 0x1B;
  case Qt::Key_Backspace: return 0x08;
  case Qt::Key_Tab: return 0x09;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 0x0D;
  case Qt::Key_Space: return 0x20;
  case Qt::Key_PageUp: return 0x21;
  case Qt::Key_PageDown: return 0x22;
  case Qt::Key_End: return 0x23;
  case Qt::Key_Home: return 0x24;
  case Qt::Key_Left: return 0x25;
  case Qt::Key_Up: return 0x26;
  case Qt::Key_Right: return 0x27;
  case Qt::Key_Down: return 0x28;
  case Qt::Key_Insert: return 0x2D;
  case Qt::Key_Delete: return 0x2E;
  default: return 0;
  }
}

namespace {

// The key as the boot menu will name it, as the hot-key field shows it.
QString ShownKeyName(uint32_t key) {
  // Key 0, or a key that GetKeyName cannot name, is shown as "None"; otherwise the name is
  // upper-cased.
  _bufferPtr<char> name(0);
  return key != 0 && GetKeyName(key, name) ? QString::fromUtf8(name.GetData()).toUpper() : QString("None");
}

// The first of the letters, then the digits, that no other item has.
uint32_t FirstFreeKey(const std::vector<uint32_t> &used) {
  // Letters are tried before digits, so with A and B in use the result is 'C'. When all 36 keys
  // are taken it falls back to 'A', which FinishBtnClick then refuses as in use.
  for (const auto &[first, last] : {std::pair<uint32_t, uint32_t>{'A', 'Z'}, {'0', '9'}})
    for (uint32_t key = first; key <= last; ++key)
      if (std::find(used.begin(), used.end(), key) == used.end())
        return key;
  return 'A';
}

} // namespace

// The message's %s is replaced with the same name that the hot-key field displays.
QString HotKeyInUseText(uint32_t key) {
  return vcl::MessageText(198, "The hot key %s is already used by another item, please choose another hot key!")
      .replace("%s", ShownKeyName(key));
}

// Stores the code and shows its name; a code of 0 shows "None".
void THotKey::SetHotKey(uint32_t key) {
  hotKey_ = key;
  setText(ShownKeyName(key));
}

bool THotKey::event(QEvent *event) {
  // Tab, Enter and Escape are keys the field takes, not the dialog's.
  if (event->type() == QEvent::KeyPress) {
    // Every key press goes straight to keyPressEvent, before QLineEdit or focus handling can act
    // on it, so Tab does not move focus and Enter does not press a button.
    keyPressEvent(static_cast<QKeyEvent *>(event));
    return true;
  }
  // Accepting the override stops window shortcuts from taking the key first, so a key that is also
  // a shortcut still reaches this field.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

// The event is accepted even for an unmapped key, which leaves the stored key unchanged.
void THotKey::keyPressEvent(QKeyEvent *event) {
  if (const uint32_t key = VirtualKeyOf(event->key()))
    SetHotKey(key);
  event->accept();
}

// A null item leaves BootItem as default-constructed. keysInUse is moved in and later checked by
// FinishBtnClick.
TISOBootWizardForm::TISOBootWizardForm(QWidget *owner, const _ORVEK_BOOT_ITEM *item, std::vector<uint32_t> keysInUse)
    : vcl::TForm(owner), KeysInUse(std::move(keysInUse)) {
  setObjectName("ISOBootWizardForm");
  setWindowTitle("Bootable Wizard ");
  if (item)
    BootItem.CopyFrom(*item);
  BWPageControl = vcl::Named<QStackedWidget>("BWPageControl");

  QVBoxLayout *body = nullptr;
  BootTypeTabSheet = Page("BootTypeTabSheet", "Choose Boot Type", body);
  BBRadioBtn = vcl::Named<QRadioButton>("BBRadioBtn", "Boot from bootable image file");
  BFRadioBtn = vcl::Named<QRadioButton>("BFRadioBtn", "Boot from floppy driver");
  BHRadioBtn = vcl::Named<QRadioButton>("BHRadioBtn", "Boot from hard disk");
  RebootRadioBtn = vcl::Named<QRadioButton>("RebootRadioBtn", "Reboot");
  body->addWidget(BBRadioBtn);
  body->addWidget(Explaining("Label1",
                             "If you choose this option, System will boot from a bootable image file (a floppy "
                             "image, a hard disk image or a no-emulation boot program) stored on the CD/DVD."));
  body->addWidget(BFRadioBtn);
  body->addWidget(Explaining("Label2", "If you choose this option, System will boot from bootable floppy disk."));
  body->addWidget(BHRadioBtn);
  body->addWidget(Explaining("Label3", "If you choose this option, System will boot from hard disk. "));
  body->addWidget(RebootRadioBtn);
  body->addStretch();

  BITabSheet = Page("BITabSheet", "Boot from bootable image file", body);
  auto *sources = vcl::Named<QGroupBox>("GroupBox1", "Source bootable image file ");
  NoChangeRadioBtn = vcl::Named<QRadioButton>("NoChangeRadioBtn", "Don't change");
  FromFileRadioBtn = vcl::Named<QRadioButton>("FromFileRadioBtn", "From the current opened image file.");
  FromFileRadioBtn->setChecked(true);
  FromCompRadioBtn = vcl::Named<QRadioButton>("FromCompRadioBtn", "From Local Computer");
  FromImageRadioBtn = vcl::Named<QRadioButton>("FromImageRadioBtn", "Exported from bootable CD/DVD image file");
  FromFloppyRadioBtn = vcl::Named<QRadioButton>("FromFloppyRadioBtn", "From bootable floppy driver.");
  ImageFileEdit = vcl::Named<QLineEdit>("ImageFileEdit");
  ImageFileEdit->setReadOnly(true); // a path inside the image, set by its browser
  FromCompEdit = vcl::Named<QLineEdit>("FromCompEdit");
  FromImageEdit = vcl::Named<QLineEdit>("FromImageEdit");
  ImageFileBrwBtn = BrowseButton("ImageFileBrwBtn", this);
  FromCompBrwBtn = BrowseButton("FromCompBrwBtn", this);
  FromImageFileBrwBtn = BrowseButton("FromImageFileBrwBtn", this);
  auto *grid = new QGridLayout(sources);
  grid->setColumnMinimumWidth(0, 18);
  grid->addWidget(NoChangeRadioBtn, 0, 0, 1, 3);
  grid->addWidget(FromFileRadioBtn, 1, 0, 1, 3);
  grid->addWidget(ImageFileEdit, 2, 1);
  grid->addWidget(ImageFileBrwBtn, 2, 2);
  grid->addWidget(FromCompRadioBtn, 3, 0, 1, 3);
  grid->addWidget(FromCompEdit, 4, 1);
  grid->addWidget(FromCompBrwBtn, 4, 2);
  grid->addWidget(FromImageRadioBtn, 5, 0, 1, 3);
  grid->addWidget(FromImageEdit, 6, 1);
  grid->addWidget(FromImageFileBrwBtn, 6, 2);
  grid->addWidget(FromFloppyRadioBtn, 7, 0, 1, 3);
  body->addWidget(sources);
  body->addStretch();

  DescTabSheet = Page("DescTabSheet", "Description and hot key", body);
  BootDescEdit = vcl::Named<QLineEdit>("BootDescEdit");
  BootHotKey = vcl::Named<THotKey>("BootHotKey");
  // 'A' is a placeholder; LoadItem replaces it with the item's key or the first free one.
  BootHotKey->SetHotKey('A');
  body->addWidget(vcl::Named<QLabel>("Label4", "Description:"));
  body->addWidget(BootDescEdit);
  body->addWidget(vcl::Named<QLabel>("Label5", "For example: Boot from Windows 98 boot disk"));
  auto *keyRow = new QHBoxLayout;
  keyRow->addWidget(vcl::Named<QLabel>("Label6", "Hot Key: "));
  keyRow->addWidget(BootHotKey);
  keyRow->addStretch();
  body->addLayout(keyRow);
  body->addStretch();

  BootDiskTabSheet = Page("BootDiskTabSheet", "Choose the disk", body);
  BootFromComboBox = vcl::Named<QComboBox>("BootFromComboBox");
  BootFromComboBox->addItems(
      {"A: floppy driver", "B: floppy driver", "1st hard disk", "2nd hard disk", "3rd hard disk", "4th hard disk"});
  BootFromComboBox->setCurrentIndex(2);
  auto *diskRow = new QHBoxLayout;
  diskRow->addWidget(vcl::Named<QLabel>("Label7", "Boot from: "));
  diskRow->addWidget(BootFromComboBox, 1);
  body->addLayout(diskRow);
  body->addStretch();

  // The order of pages in the stack does not drive navigation, which goes by widget through GoTo
  // and PageHistory.
  for (QWidget *page : {BootTypeTabSheet, BITabSheet, DescTabSheet, BootDiskTabSheet})
    BWPageControl->addWidget(page);

  BackBtn = vcl::Named<QPushButton>("BackBtn", "Back");
  NextBtn = vcl::Named<QPushButton>("NextBtn", "Next");
  FinishBtn = vcl::Named<QPushButton>("FinishBtn", "Finish");
  FinishBtn->setEnabled(false);
  CancelBtn = vcl::Named<QPushButton>("CancelBtn", "Cancel");
  // Without auto-default, Enter in a field does not press Next or Finish.
  for (QPushButton *button : {BackBtn, NextBtn, FinishBtn, CancelBtn})
    button->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *button : {BackBtn, NextBtn, FinishBtn, CancelBtn})
    buttons->addWidget(button);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(BWPageControl, 1);
  layout->addLayout(buttons);
  resize(480, 340);

  BootOpenDialog.Filter = "Boot Image File(*.*)|*.*";

  // toggled fires for both the button turned on and the one turned off, so each change re-syncs
  // the enabled fields.
  for (QRadioButton *source :
       {NoChangeRadioBtn, FromFileRadioBtn, FromCompRadioBtn, FromImageRadioBtn, FromFloppyRadioBtn})
    connect(source, &QRadioButton::toggled, this, [this] { FromImageRadioBtnClick(); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(BackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(FinishBtn, &QPushButton::clicked, this, [this] { FinishBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
  connect(BootDescEdit, &QLineEdit::textChanged, this, [this] { BootDescEditChange(); });
  connect(BWPageControl, &QStackedWidget::currentChanged, this, [this] { BWPageControlChange(); });
  connect(ImageFileBrwBtn, &QToolButton::clicked, this, [this] { ImageFileBrwBtnClick(); });
  connect(FromCompBrwBtn, &QToolButton::clicked, this, [this] { FromCompBrwBtnClick(); });
  connect(FromImageFileBrwBtn, &QToolButton::clicked, this, [this] { FromImageFileBrwBtnClick(); });
}

// The first page is shown before LoadItem fills the fields. BootDescEditChange, fired when the
// title text is set, acts only on the description page, so Finish stays off here.
void TISOBootWizardForm::FormCreate() {
  vcl::ApplyToForm(this);
  BWPageControl->setCurrentWidget(BootTypeTabSheet);
  BWPageControlChange();
  LoadItem();
}

// Checks the radio buttons and fills the fields that match BootItem. "Don't change" is offered
// only for an item whose ImageIndex is not -1. A source kind of 1 is a path on the computer; any
// other kind is a file inside the open image, whose node is kept in ChosenNode.
void TISOBootWizardForm::LoadItem() {
  NoChangeRadioBtn->setEnabled(false);
  switch (BootItem.Kind) {
  case BOOT_ITEM_IMAGE:
    BBRadioBtn->setChecked(true);
    if (BootItem.ImageIndex != -1) {
      NoChangeRadioBtn->setEnabled(true);
      NoChangeRadioBtn->setChecked(true);
    } else if (BootItem.SourceKind == 1) {
      FromCompRadioBtn->setChecked(true);
      FromCompEdit->setText(QString::fromUtf8(BootItem.SourcePath.GetData()));
    } else {
      FromFileRadioBtn->setChecked(true);
      ImageFileEdit->setText(QString::fromUtf8(BootItem.SourcePath.GetData()));
      ChosenNode = BootItem.ImageNode;
    }
    break;
  case BOOT_ITEM_DRIVE:
    // Drive 0 is floppy A. Drive 1 and drives 0x80 to 0x83 go through the hard-disk choice with
    // combo indices 1 and 2 to 5, so 0x82 selects index 4, "3rd hard disk". Any other value leaves
    // index 2.
    if (BootItem.BiosDrive == 0) {
      BFRadioBtn->setChecked(true);
    } else {
      BHRadioBtn->setChecked(true);
      if (BootItem.BiosDrive == 1)
        BootFromComboBox->setCurrentIndex(1);
      else if (BootItem.BiosDrive >= 0x80 && BootItem.BiosDrive <= 0x83)
        BootFromComboBox->setCurrentIndex(int(BootItem.BiosDrive - 0x80) + 2);
    }
    break;
  case BOOT_ITEM_REBOOT: RebootRadioBtn->setChecked(true); break;
  default: break;
  }
  BootDescEdit->setText(QString::fromUtf8(BootItem.Title.GetData()));
  // A new item is offered the first key no other item has.
  BootHotKey->SetHotKey(BootItem.HotKey != 0 ? BootItem.HotKey : FirstFreeKey(KeysInUse));
  FromImageRadioBtnClick();
}

// Enables only the path field and browse button of the checked source; "Don't change" and the
// floppy have none.
void TISOBootWizardForm::FromImageRadioBtnClick() {
  const bool file = FromFileRadioBtn->isChecked(), comp = FromCompRadioBtn->isChecked(),
             image = FromImageRadioBtn->isChecked();
  ImageFileEdit->setEnabled(file);
  ImageFileBrwBtn->setEnabled(file);
  FromCompEdit->setEnabled(comp);
  FromCompBrwBtn->setEnabled(comp);
  FromImageEdit->setEnabled(image);
  FromImageFileBrwBtn->setEnabled(image);
}

// No modal result is set, so the wizard stays on its current page.
void TISOBootWizardForm::Refuse(const QString &text) { vcl::MessageBox(this, text, vcl::MessageText(2, "ERROR")); }

// The page being left is pushed first, so BackBtnClick returns to it.
void TISOBootWizardForm::GoTo(QWidget *page) {
  PageHistory.push_back(BWPageControl->currentWidget());
  BWPageControl->setCurrentWidget(page);
}

// Writes the checked source into BootItem only when it is usable, and returns whether Next may go
// on. Each new source sets ImageIndex to -1; SourceKind 0 keeps a node inside the open image, and
// SourceKind 1 a file path. Paths are cut at 1023 UTF-8 bytes, and a refused source leaves
// BootItem unchanged.
bool TISOBootWizardForm::AcceptImageSource() {
  const QString missing = vcl::MessageText(84, "Please choose bootable image file!");
  bool accepted = false;
  if (NoChangeRadioBtn->isChecked()) {
    accepted = true;
  } else if (FromFileRadioBtn->isChecked()) {
    // Both the text and ChosenNode are needed. The browser clears ChosenNode when a folder is
    // picked but can leave the text from an earlier pick.
    if (ImageFileEdit->text().isEmpty() || ChosenNode == nullptr) {
      Refuse(missing);
    } else {
      BootItem.ImageIndex = -1;
      BootItem.SourceKind = 0;
      BootItem.ImageNode = ChosenNode;
      PutText(BootItem.SourcePath, ImageFileEdit->text(), 1023);
      accepted = true;
    }
  } else if (FromCompRadioBtn->isChecked()) {
    if (FromCompEdit->text().isEmpty()) {
      Refuse(missing);
    } else {
      BootItem.ImageIndex = -1;
      BootItem.SourceKind = 1;
      PutText(BootItem.SourcePath, FromCompEdit->text(), 1023);
      accepted = true;
    }
  } else if (FromImageRadioBtn->isChecked()) {
    if (FromImageEdit->text().isEmpty()) {
      Refuse(missing);
    } else {
      // Opens the named CD/DVD image in its own object, which the unique_ptr frees on leaving the
      // block, and exports its boot image into the temp folder. The target is the source's
      // complete base name plus .bif, so "setup.v2.iso" gives "setup.v2.bif".
      vcl::WaitCursor wait;
      const char *temp = vcl::MainWindow() ? vcl::MainWindow()->TempFolderPath() : nullptr;
      auto image = std::make_unique<OrvekISOControl>();
      const QString source = FromImageEdit->text();
      if (const int code = image->OpenImage(source.toUtf8().constData(), 0, nullptr, nullptr); code != 0) {
        Refuse(GetErrorMessage(uint32_t(code)));
      } else if (!image->HasBootImage()) {
        Refuse(vcl::MessageText(85, "The CD/DVD Image file isn't bootable!"));
      } else if (temp == nullptr || *temp == 0) {
        Refuse(GetErrorMessage(21));
      } else {
        const std::string target =
            platform::JoinPath(temp, QFileInfo(source).completeBaseName().toStdString() + ".bif");
        // The exported file is then used like a file from the computer, with SourceKind 1.
        if (const int code = image->ExportBootImage(target.c_str(), 0); code != 0) {
          Refuse(GetErrorMessage(uint32_t(code)));
        } else {
          BootItem.ImageIndex = -1;
          BootItem.SourceKind = 1;
          PutText(BootItem.SourcePath, QString::fromStdString(target), 1023);
          accepted = true;
        }
      }
    }
  } else if (FromFloppyRadioBtn->isChecked()) {
    // The floppy is read into a file the user picks. A cancelled save or a failed read leaves the
    // page as it was, with no message from here.
    vcl::TSaveDialog BootSaveDialog;
    BootSaveDialog.Filter = "Boot Image File(*.bif)|*.bif|All Files(*.*)|*.*";
    if (BootSaveDialog.Execute(this) && RunFloppyRoutine(this, FloppyReadRoutine(), BootSaveDialog.FileName,
                                                         vcl::MessageText(20, "Make boot image file from disk ..."))) {
      BootItem.ImageIndex = -1;
      BootItem.SourceKind = 1;
      PutText(BootItem.SourcePath, BootSaveDialog.FileName, 1023);
      accepted = true;
    }
  }
  // Once ImageIndex is -1, "Don't change" is disabled, and nothing later in the wizard enables it
  // again.
  if (BootItem.ImageIndex == -1)
    NoChangeRadioBtn->setEnabled(false);
  return accepted;
}

// Moves forward by writing the current page's choice into BootItem. A floppy boot sets drive 0 and
// skips the disk page, and a reboot goes straight to the description. Nothing happens on the
// description page, where Next is disabled.
void TISOBootWizardForm::NextBtnClick() {
  QWidget *page = BWPageControl->currentWidget();
  if (page == BootTypeTabSheet) {
    if (BBRadioBtn->isChecked()) {
      BootItem.Kind = BOOT_ITEM_IMAGE;
      GoTo(BITabSheet);
    } else if (BFRadioBtn->isChecked()) {
      BootItem.Kind = BOOT_ITEM_DRIVE;
      BootItem.BiosDrive = 0;
      GoTo(DescTabSheet);
    } else if (BHRadioBtn->isChecked()) {
      BootItem.Kind = BOOT_ITEM_DRIVE;
      GoTo(BootDiskTabSheet);
    } else if (RebootRadioBtn->isChecked()) {
      BootItem.Kind = BOOT_ITEM_REBOOT;
      GoTo(DescTabSheet);
    } else {
      Refuse(vcl::MessageText(83, "You should choose one of boot-type at least"));
    }
  } else if (page == BITabSheet) {
    if (AcceptImageSource())
      GoTo(DescTabSheet);
  } else if (page == BootDiskTabSheet) {
    // Maps the combo index to the BiosDrive value: index 3 gives 0x81, and an index outside 0 to 5
    // falls back to entry 2, 0x80.
    static constexpr uint32_t kDrives[] = {0, 1, 0x80, 0x81, 0x82, 0x83};
    BootItem.Kind = BOOT_ITEM_DRIVE;
    const int entry = BootFromComboBox->currentIndex();
    BootItem.BiosDrive = kDrives[entry >= 0 && entry < 6 ? entry : 2];
    GoTo(DescTabSheet);
  }
}

// Only the page changes; choices written into BootItem on the way forward stay until Next writes
// them again.
void TISOBootWizardForm::BackBtnClick() {
  if (PageHistory.empty())
    return;
  QWidget *page = PageHistory.back();
  PageHistory.pop_back();
  BWPageControl->setCurrentWidget(page);
}

// Runs on every page change. Back is off on the first page and Next on the description page, while
// Finish is on only on the description page with a non-empty description.
void TISOBootWizardForm::BWPageControlChange() {
  QWidget *page = BWPageControl->currentWidget();
  BackBtn->setEnabled(page != BootTypeTabSheet);
  NextBtn->setEnabled(page != DescTabSheet);
  FinishBtn->setEnabled(page == DescTabSheet && !BootDescEdit->text().isEmpty());
}

// Keeps Finish in step with the description while its page is shown; on other pages
// BWPageControlChange decides.
void TISOBootWizardForm::BootDescEditChange() {
  if (BWPageControl->currentWidget() == DescTabSheet)
    FinishBtn->setEnabled(!BootDescEdit->text().isEmpty());
}

// The title is written before the hot key is checked, so a refused key still leaves the new title
// in BootItem while the dialog stays open for another try.
void TISOBootWizardForm::FinishBtnClick() {
  if (BootDescEdit->text().isEmpty()) {
    vcl::MessageBox(this, "The description can not be empty!", "ERROR");
    return;
  }
  PutText(BootItem.Title, BootDescEdit->text(), kMaxTitleBytes);
  _bufferPtr<char> name(0);
  // The key must have a name from GetKeyName and be absent from KeysInUse, the list given to the
  // constructor.
  if (!GetKeyName(BootHotKey->HotKey(), name)) {
    vcl::MessageBox(this, "The hot key is not valid, Please choose other hot key!", "ERROR");
    return;
  }
  if (std::find(KeysInUse.begin(), KeysInUse.end(), BootHotKey->HotKey()) != KeysInUse.end()) {
    vcl::MessageBox(this, HotKeyInUseText(BootHotKey->HotKey()), vcl::MessageText(2, "ERROR"));
    return;
  }
  BootItem.HotKey = BootHotKey->HotKey();
  // ImageNode is kept only for a new source inside the open image (ImageIndex -1 and SourceKind
  // 0); an earlier image or a file path drops it.
  if (BootItem.ImageIndex != -1 || BootItem.SourceKind == 1)
    BootItem.ImageNode = nullptr;
  SetModalResult(vcl::mrOk);
}

// Picks a file inside the open image. A folder selection clears ChosenNode but leaves the path
// text, and AcceptImageSource then refuses the source.
void TISOBootWizardForm::ImageFileBrwBtnClick() {
  std::unique_ptr<TISOFileBrowserForm> browser(vcl::CreateForm<TISOFileBrowserForm>(this));
  if (browser->ShowModal() != vcl::mrOk)
    return;
  OrvekISONodeObject *node = browser->SelectedNode;
  ChosenNode = node && !node->IsFolder() ? static_cast<OrvekISONodeFile *>(node) : nullptr;
  if (ChosenNode)
    ImageFileEdit->setText(QString::fromStdString(GetNodePath(ChosenNode, false)));
}

void TISOBootWizardForm::FromCompBrwBtnClick() {
  if (BootOpenDialog.Execute(this))
    FromCompEdit->setText(BootOpenDialog.FileName);
}

// The image to export from is chosen with the same filter used for opening an image.
void TISOBootWizardForm::FromImageFileBrwBtnClick() {
  vcl::TOpenDialog open;
  open.Filter = kOpenImageFilter;
  if (open.Execute(this))
    FromImageEdit->setText(open.FileName);
}
