// The drive submenus of the File menu (open the disc in a drive as an
// image), and the command that reads a disc into an image file.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <memory>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/cd_driver_menu_item.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// READ DISC INFORMATION's disc status of a disc with nothing recorded.
constexpr uint8_t kDiscStatusEmpty = 0;

QByteArray NameOf(const _CDC_CDROM_INFO &drive) {
  return QByteArray(drive.name, int(strnlen(drive.name, sizeof drive.name)));
}

} // namespace

void TISOMakerForm::BuildReadCommands() {
  OpenCDDVDDriver1 = vcl::Named<QMenu>("OpenCDDVDDriver1", "Open CD/DVD Driver", this);
  OpenCDDVDDriver1->setIcon(DiscIcon);
  ContinueMultiSessionDisc1 = vcl::Named<QMenu>("ContinueMultiSessionDisc1", "Continue MultiSession Disc", this);
  QAction *before = FileMenu->actions().size() > 1 ? FileMenu->actions().at(1) : nullptr;
  FileMenu->insertMenu(before, OpenCDDVDDriver1);
  FileMenu->insertMenu(before, ContinueMultiSessionDisc1);

  MakeISOfromCDROM1 = vcl::Named<QAction>("MakeISOfromCDROM1", DiscIcon, "Make ISO from CD/DVD-ROM", this);
  MakeISOfromCDROM1->setStatusTip("Make CD image file from CDROM.");
  MakeISOfromCDROM1->setToolTip("Make CD image file from CDROM.");
  ToolsMenu->addAction(MakeISOfromCDROM1);
  ToolsMenu->menuAction()->setVisible(true);
  MakeISOToolButton = vcl::Named<QToolButton>("MakeISOToolButton");
  MakeISOToolButton->setDefaultAction(MakeISOfromCDROM1);
  MakeISOToolButton->setToolTip("Make CD image file from CDROM.");
  ISOToolBar->insertWidget(ISOToolBar->actions().value(2), MakeISOToolButton);
  connect(MakeISOfromCDROM1, &QAction::triggered, this, [this] { MakeISOfromCDROM1Click(); });
}

void TISOMakerForm::BuildDriveMenu() {
  ScanDrives();
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  OpenCDDVDDriver1->clear();
  ContinueMultiSessionDisc1->clear();
  bool writer = false;
  for (int i = 0; i < drives.GetCount(); ++i) {
    auto addItem = [&](QMenu *menu) {
      auto *item = new TCDDriverMenuItem(menu);
      item->setObjectName(QString("CDDriverMenuItem%1").arg(i));
      item->setText(QString::asprintf("%d, %s", i, NameOf(drives[i]).constData()));
      item->setIcon(DiscIcon);
      item->DriveName = NameOf(drives[i]);
      connect(item, &QAction::triggered, this, [this, item] { OpenDiscFromMenu(item); });
      menu->addAction(item);
    };
    addItem(OpenCDDVDDriver1);
    _CDC_CAPABILITIES caps{};
    if (GetDriveCapabilities(drives[i].handle, caps) && (caps.write_cdr || caps.write_cdrw)) {
      addItem(ContinueMultiSessionDisc1);
      writer = true;
    }
  }
  ContinueMultiSessionDisc1->setEnabled(writer);
  ReleaseDrives();
}

void TISOMakerForm::OpenDiscFromMenu(QObject *sender) {
  auto *item = dynamic_cast<TCDDriverMenuItem *>(sender);
  if (item == nullptr)
    return;
  ScanDrives();
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  for (int i = 0; i < drives.GetCount(); ++i) {
    if (NameOf(drives[i]) != item->DriveName)
      continue;
    uint8_t ready = 0;
    _CDC_DISC_INFO info{};
    if (TestUnitReady(drives[i].handle, ready) && ready && ReadDiscInformation(drives[i].handle, info) &&
        info.disc_status == kDiscStatusEmpty) {
      // A blank disc has no table of tracks to read: say what it is rather
      // than that it is no image.
      vcl::MessageBox(this, vcl::MessageText(190, "The disc in the drive is blank: there is nothing on it to open."),
                      vcl::MessageText(35, "Information"));
    } else if (ready) {
      // The disc replaces the shown image: its edits are asked for first.
      if (QuerySaveImage() == vcl::mrCancel)
        break;
      const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drives[i].handle, drives[i].max_transfer, "CD/DVD Disc");
      OpenImageByName(QString::fromLatin1(reinterpret_cast<const char *>(&record), int(sizeof record)));
      UpdateCapacityDisplay();
    } else {
      vcl::MessageBox(this, "Please insert a disk into drive.", "Insert Disk");
    }
    break;
  }
  ReleaseDrives();
}

void TISOMakerForm::MakeISOfromCDROM1Click() {
  std::unique_ptr<TISOMakeFromCDRomForm> dialog(vcl::CreateForm<TISOMakeFromCDRomForm>(this));
  TISOMakeFromCDRomForm *form = dialog.get();
  // A typed name is checked as the converters check theirs: a BIN read
  // writes its CUE sheet beside it.
  dialog->OutputCheck = [this, form] {
    const QString output = form->ISONameEdit->text();
    const bool bin = form->CDImageRadioButton->isChecked() && form->FormatComboBox->currentIndex() == 1;
    return OutputMayBeWritten(form, output, bin ? ReplaceFileExtension(output, ".cue") : QString());
  };
  // A read that failed (no disc yet, a wrong drive) brings the dialog back
  // with the user's choices, so that another try is one click away.
  while (dialog->ShowModal() == vcl::mrOk) {
    std::unique_ptr<TISOCDRomProgressForm> progress(vcl::CreateForm<TISOCDRomProgressForm>(this, dialog.get()));
    if (progress->ShowModal() != vcl::mrCancel) {
      if (const QString note = progress->NoteText(); !note.isEmpty())
        vcl::MessageBox(this, note, vcl::MessageText(35, "Information"));
      return;
    }
    vcl::MessageBox(this, progress->ResultText(), vcl::MessageText(2, "ERROR"));
  }
}
