// A multi-boot disc made entirely in the window: three items added through
// the editor's wizard (a floppy image made by the disk-image engine, a
// hard-disk image taken from inside the open image, and the boot image
// exported from another bootable ISO), applied and saved with Save As. The
// saved image boots in qemu into the menu, the screen read from qemu's
// text memory is the editor's preview line for line, and each item starts.
// thread lane: the save runs on a worker thread.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "authoring/diskimage/Torvekfatimage.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/file_browser_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/dialogs/preview_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/boot_disks.h"
#include "support/peer_tools.h"
#include "support/qemu_boot.h"
#include "support/qemu_monitor.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Each wait on qemu, for the screen or for serial output, gives up after this many seconds.
constexpr int kSeconds = 60;
// Printed by the program that other.iso boots with no emulation; the wizard exports that program,
// and the "e" case waits for this text on serial output.
constexpr const char *kElToritoSays = "EXPORTED BOOT PROGRAM STARTED";
// The "h" case waits for this on serial output; the hard-disk image was made with the name
// "diskmark".
constexpr const char *kDiskSays = "Loading diskmark";
// The engine's blank floppy from NewImage(0) carries no system, so the "f" item shows this text on
// the screen, where WaitForScreenText looks for it.
constexpr const char *kFloppySays = "This disk is not a system disk.";

// Only a press is sent, with no release. sendEvent delivers it synchronously, so the widget has
// already handled the key when this returns.
void PressKey(QWidget *widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// BuildDisc fills this anew in every test, so each test boots an image it made itself inside its
// own scratch folder.
struct Disc {
  testsupport::ScratchDir dir;
  std::string iso;
  // Trailing empty lines are removed, because the screen check compares every row past these lines
  // with "".
  std::vector<std::string> preview; // the preview's lines
};

// The wizard's last page: description and key, then Finish.
void Finish(TISOBootWizardForm &w, const char *title, int key) {
  w.BootDescEdit->setText(title);
  PressKey(w.BootHotKey, key);
  w.FinishBtn->click();
}

// Picks the file named name in the root listed by the in-image browser.
int ChooseInBrowser(QDialog *dialog, const QString &name) {
  // If several rows match, the last one stays selected; if none matches, nothing is selected and
  // the EXPECT reports the missing name.
  auto *browser = static_cast<TISOFileBrowserForm *>(dialog);
  QAbstractItemModel *model = browser->ISOListView->model();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->index(row, 0).data().toString() == name)
      browser->ISOListView->setCurrentIndex(model->index(row, 0));
  EXPECT_TRUE(browser->OkBitBtn->isEnabled()) << name.toStdString();
  browser->OkBitBtn->click();
  return vcl::mrNone;
}

void BuildDisc(Disc &disc) {
  // Missing tools surface as fatal failures, which the check after RequireBootDiskPeers turns into
  // an early return before any file is made.
  for (const char *peer : {"nasm", "qemu-system-i386", "xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
  testsupport::RequireBootDiskPeers();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string folder = disc.dir.path();

  // The three boot images' sources.
  SetFloppyTempFolder(folder.c_str());
  {
    // The engine writes its temporary files to the folder set just above, so this blank floppy
    // image is made inside the scratch folder.
    OrvekFATControl fat;
    ASSERT_EQ(fat.NewImage(0), 0);
    ASSERT_EQ(fat.SaveAs((disc.dir / "engine.ima").c_str(), nullptr, 0), 0);
  }
  // The hard-disk image is added to the open image's root below, so the wizard can pick it from
  // inside the image rather than from the computer.
  const std::string disk = testsupport::MakeSyslinuxHardDisk(folder, "diskmark");
  RunPeer("mkdir -p " + ShellQuote(disc.dir / "other"));
  testsupport::AssembleSerialBootProgram(disc.dir / "other", "program.bin", kElToritoSays, false);
  // The no-emulation boot loads 4 sectors of program.bin; the third wizard item exports this boot
  // image from other.iso.
  RunPeer("xorriso -as mkisofs -quiet -o " + ShellQuote(disc.dir / "other.iso") +
          " -b program.bin -no-emul-boot -boot-load-size 4 " + ShellQuote(disc.dir / "other") + " 2>&1");

  testsupport::MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  form.AddPathsToListedFolder({QString::fromStdString(disk)});
  // ChooseInBrowser later looks up exactly this root name.
  ASSERT_NE(form.ImageControl->Root->FindChild("diskmark.img"), nullptr);

  QString preview;
  // Modal answers are taken in the order the dialogs open. The editor's answer queues a wizard
  // answer before each Add click, so every wizard finds its own steps.
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto &editor = *static_cast<TISOMultiBootForm *>(dialog);
    auto wizard = [&](std::function<void(TISOBootWizardForm &)> steps) {
      h.Ui.ModalAnswers.push_back([steps](QDialog *d) {
        steps(*static_cast<TISOBootWizardForm *>(d));
        return int(vcl::mrNone);
      });
      editor.AddBitBtn->click();
    };
    wizard([&](TISOBootWizardForm &w) {
      w.NextBtn->click();
      w.FromCompRadioBtn->click();
      h.Ui.FileAnswers.push_back(QString::fromStdString(disc.dir / "engine.ima"));
      w.FromCompBrwBtn->click();
      w.NextBtn->click();
      Finish(w, "Floppy made by the disk-image engine", Qt::Key_F);
    });
    wizard([&](TISOBootWizardForm &w) {
      w.NextBtn->click();
      EXPECT_TRUE(w.FromFileRadioBtn->isChecked());
      // The browser opens from inside the wizard, so its answer goes to the front of the queue and
      // is taken before anything queued later.
      h.Ui.ModalAnswers.push_front([](QDialog *d) { return ChooseInBrowser(d, "diskmark.img"); });
      w.ImageFileBrwBtn->click();
      // Files inside the image are named by a path rooted with a backslash.
      EXPECT_EQ(w.ImageFileEdit->text(), "\\diskmark.img");
      w.NextBtn->click();
      Finish(w, "Hard disk image in this disc", Qt::Key_H);
    });
    wizard([&](TISOBootWizardForm &w) {
      w.NextBtn->click();
      w.FromImageRadioBtn->click();
      h.Ui.FileAnswers.push_back(QString::fromStdString(disc.dir / "other.iso"));
      w.FromImageFileBrwBtn->click();
      w.NextBtn->click();
      Finish(w, "Boot image of another ISO", Qt::Key_E);
    });
    EXPECT_EQ(editor.BootListView->topLevelItemCount(), 3);
    editor.PageControl1->setCurrentWidget(editor.TabSheet4);
    editor.WaitForCheckBox->click(); // the menu waits for a key
    // Apply installs the menu into the open image; the checks after the editor closes require a
    // boot image and the menu files among the shown names.
    editor.ApplyBtn->click();
    h.Ui.ModalAnswers.push_back([&](QDialog *d) {
      preview = static_cast<TISOPreviewForm *>(d)->PrevMemo->toPlainText();
      return int(vcl::mrOk);
    });
    editor.PrevBtn->click();
    editor.CloseBtn->click();
    return int(vcl::mrNone);
  });
  form.MultiBootBtn->click();
  // The stream part reads the first box only when the expectation fails, that is, when a box
  // exists.
  EXPECT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes[0].Text.toStdString();
  ASSERT_TRUE(form.ImageControl->HasBootImage());
  EXPECT_TRUE(form.SaveBootImage1->isEnabled());
  for (const char *name : {"mboot", "mboot.mbt", "mboot.bin", "diskmark.img"})
    EXPECT_TRUE(testsupport::ShownNames(form).contains(name)) << name;

  disc.iso = disc.dir / "multiboot.iso";
  h.Ui.FileAnswers.push_back(QString::fromStdString(disc.iso));
  // Answers the modal shown while the save runs on its worker thread, so SaveAs1 returns only
  // after the save has ended.
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  form.SaveAs1->trigger();
  ASSERT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes[0].Text.toStdString();
  for (const QString &line : preview.split('\n'))
    disc.preview.push_back(line.toStdString());
  // For example, a 24-line preview ending in two empty lines keeps 22 lines.
  while (!disc.preview.empty() && disc.preview.back().empty())
    disc.preview.pop_back();
  ASSERT_GE(disc.preview.size(), 7u);

  const std::string listing = RunPeer("isoinfo -f -i " + ShellQuote(disc.iso));
  // isoinfo -f prints one full path per line. The "\n" suffix keeps "/MBOOT.BIN" from matching a
  // longer name. There is one numbered file for each of the three wizard items.
  for (const char *file : {"/MBOOT.MBT", "/MBOOT.BIN", "/MBOOT/0.BIN", "/MBOOT/1.BIN", "/MBOOT/2.BIN"})
    EXPECT_NE(listing.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << listing;
}

// Waits until the screen shows text anywhere.
bool WaitForScreenText(testsupport::QemuMachine &pc, const std::string &text, int seconds) {
  // Polls every 200 ms and looks at every row, so the text may appear anywhere on the screen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string &row : pc.Screen())
      if (row.find(text) != std::string::npos)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST(MultiBootDiscFromWindow, ScreenIsThePreviewAndTheFloppyItemStarts) {
  Disc disc;
  BuildDisc(disc);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.dir.path(), disc.iso);
  // After the menu appears, every row is compared; rows below the preview must be empty.
  ASSERT_TRUE(pc.WaitForScreen(disc.preview, kSeconds)) << testing::PrintToString(pc.Screen());
  const std::vector<std::string> screen = pc.Screen();
  for (size_t row = 0; row < screen.size(); ++row)
    EXPECT_EQ(screen[row], row < disc.preview.size() ? disc.preview[row] : "") << row;
  // The floppy item is checked on the screen, while the other two items are checked on serial
  // output in KeyStartsItsItem.
  pc.SendKey("f");
  EXPECT_TRUE(WaitForScreenText(pc, kFloppySays, kSeconds)) << testing::PrintToString(pc.Screen());
}

struct ItemCase {
  const char *name;
  const char *key;
  const char *says;
};

class MultiBootDiscItems : public ::testing::TestWithParam<ItemCase> {};

// Each parameter builds and boots its own disc, so the two items never share a machine.
TEST_P(MultiBootDiscItems, KeyStartsItsItem) {
  Disc disc;
  BuildDisc(disc);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.dir.path(), disc.iso);
  ASSERT_TRUE(pc.WaitForScreen(disc.preview, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey(GetParam().key);
  EXPECT_TRUE(pc.WaitForSerial(GetParam().says, kSeconds)) << pc.Serial();
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(FromWindow, MultiBootDiscItems,
                         ::testing::Values(ItemCase{"HardDiskFromTheImage", "h", kDiskSays},
                                           ItemCase{"ExportedElTorito", "e", kElToritoSays}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
