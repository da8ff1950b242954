// The main window's multi-boot editor command and its floppy commands:
// reading the floppy disk in drive A: into a boot image or floppy image
// file, and writing an image file back onto a floppy disk.
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "gui/dialogs/multi_boot_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/dialogs/floppy_routines.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

// Builds the multi-boot and floppy items, places them in the Tools menu and adds two of them to
// the third toolbar.
void TISOMakerForm::BuildBootCommands() {
  MultiBootItem = vcl::Named<QAction>("MultiBootItem", ThemeIcon("view-list-text", QStyle::SP_FileDialogListView),
                                      "Make Multi-Boot Image", this);
  const QIcon floppy = ThemeIcon("media-floppy", QStyle::SP_DriveFDIcon);
  MakeBootImageFromDisk1 =
      vcl::Named<QAction>("MakeBootImageFromDisk1", floppy, "Make Boot Image From Floppy Disk ...", this);
  MakeFloppyDiskImage1 = vcl::Named<QAction>("MakeFloppyDiskImage1", "Make Floppy Disk Image ...", this);
  WriteFloppyDiskImage1 = vcl::Named<QAction>("WriteFloppyDiskImage1", "Write Floppy Disk Image ...", this);
  // Behind the boot image's own items.
  const QList<QAction *> items = ToolsMenu->actions();
  const int at = int(items.indexOf(SaveBootImage1));
  // If SaveBootImage1 is the menu's last item, value() returns nullptr and the items are appended.
  // The same happens when SaveBootImage1 is not in the menu.
  QAction *before = at >= 0 ? items.value(at + 1) : nullptr;
  ToolsMenu->insertAction(before, MultiBootItem);
  ToolsMenu->insertSeparator(before);
  for (QAction *item : {MakeBootImageFromDisk1, MakeFloppyDiskImage1, WriteFloppyDiskImage1})
    ToolsMenu->insertAction(before, item);
  // A closing separator is only needed when other items follow the inserted group.
  if (before)
    ToolsMenu->insertSeparator(before);

  MultiBootBtn = ButtonFor("MultiBootBtn", MultiBootItem, "Make Multi-Boot CD/DVD Image");
  MakeBootImageToolButton =
      ButtonFor("MakeBootImageToolButton", MakeBootImageFromDisk1, "Make boot image file from floppy disk..");
  ToolBar3->addSeparator();
  ToolBar3->addWidget(MultiBootBtn);
  ToolBar3->addWidget(MakeBootImageToolButton);

  connect(MultiBootItem, &QAction::triggered, this, [this] { MultiBootBtnClick(); });
  // Both items share one handler, which reads the floppy into whatever file the user names.
  for (QAction *item : {MakeBootImageFromDisk1, MakeFloppyDiskImage1})
    connect(item, &QAction::triggered, this, [this] { MakeBootImageFromDisk1Click(); });
  connect(WriteFloppyDiskImage1, &QAction::triggered, this, [this] { WriteFloppyDiskImage1Click(); });
}

void TISOMakerForm::MultiBootBtnClick() {
  // The multi-boot editor works only on a data image; any other mode gets the error instead.
  if (GetImageMode() != vcl::kDataImageMode) {
    vcl::MessageBox(this, "Doesn't support the current opened image file!", "ERROR");
    return;
  }
  std::unique_ptr<TISOMultiBootForm> editor(vcl::CreateForm<TISOMultiBootForm>(this));
  editor->ShowModal();
}

void TISOMakerForm::MakeBootImageFromDisk1Click() {
  vcl::TSaveDialog BootSaveDialog;
  BootSaveDialog.Filter = "Boot Image File(*.bif)|*.bif|All Files(*.*)|*.*";
  if (!BootSaveDialog.Execute(this))
    return;
  // The read routine copies the floppy in drive A: into the chosen file, with the progress caption
  // taken from message 20.
  RunFloppyRoutine(this, FloppyReadRoutine(), BootSaveDialog.FileName,
                   vcl::MessageText(20, "Make boot image file from disk ..."));
}

void TISOMakerForm::WriteFloppyDiskImage1Click() {
  vcl::TOpenDialog BootOpenDialog;
  BootOpenDialog.Filter = "Boot Image File(*.*)|*.*";
  if (!BootOpenDialog.Execute(this))
    return;
  // The write routine copies the chosen file onto the floppy disk. Its caption is a fixed text
  // rather than a message lookup.
  RunFloppyRoutine(this, FloppyWriteRoutine(), BootOpenDialog.FileName, "Write floppy disk image onto floppy disk ...");
}
