// File, Open of an image whose reads fail while it opens (strace, attached
// to this process, makes them fail with EIO): a read failing once, as a
// flaky USB stick or network share fails it, is tried again and the image
// opens as it does without the failure; reads failing for good from one of
// the open's reads on show an error naming the file and the sector, never
// that the file is no image, and the window keeps the image it had. A
// floppy image, opened after the CD image's probes, is read the same way.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/main/Torvekisoform.h"
#include "gui/main/disk_image_views.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

// What the window shows of an opened floppy image: its caption, every
// folder of its tree (as "parent/child") and the names its root lists.
QStringList ShownFloppy(TISOMakerForm &form) {
  QStringList shown = {form.windowTitle()};
  std::vector<std::pair<QTreeWidgetItem *, QString>> items;
  if (QTreeWidgetItem *root = form.DITreeView->topLevelItem(0))
    items.emplace_back(root, root->text(0));
  while (!items.empty()) {
    const auto [item, path] = items.back();
    items.pop_back();
    shown << "folder " + path;
    for (int i = 0; i < item->childCount(); ++i)
      items.emplace_back(item->child(i), path + "/" + item->child(i)->text(0));
  }
  for (int row = 0; row < form.DIListModel->rowCount(); ++row)
    shown << "row " + form.DIListModel->index(row, 0).data().toString();
  return shown;
}

TEST(OpenReadRetry, AReadFailingOnceOpensAndOneFailingForGoodIsNamed) {
  testsupport::RequirePeer("strace");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string image = testsupport::MakeEngineImage(dir);
  const int64_t bytes = platform::FileSize(image);
  size_t reads = 0;
  QStringList names;
  {
    MainWindowHarness h;
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    testsupport::FailingReadsHere failing(image, 0);
    h.Form->Open1->trigger();
    reads = failing.End();
    ASSERT_TRUE(h.Ui.MessageBoxes.empty());
    names = testsupport::ShownNames(*h.Form);
  }
  ASSERT_GT(reads, 0u);
  ASSERT_FALSE(names.isEmpty());
  bool shot[2] = {false, false};
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
    {
      MainWindowHarness h;
      h.Ui.FileAnswers = {QString::fromStdString(image)};
      {
        testsupport::FailingReadsHere failing(image, n);
        h.Form->Open1->trigger();
      }
      EXPECT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes[0].Text.toStdString();
      EXPECT_EQ(testsupport::ShownNames(*h.Form), names);
    }
    MainWindowHarness h;
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    {
      testsupport::FailingReadsHere failing(image, n, true);
      h.Form->Open1->trigger();
    }
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    const std::string text = h.Ui.MessageBoxes[0].Text.toStdString();
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(text.find("isn't CD image file"), std::string::npos) << text;
    EXPECT_NE(text.find("'" + image + "' could not be read"), std::string::npos) << text;
    // Refused, or opened without the entries it could not load: either
    // way the file is named with the sector that failed (before, a refused
    // open said what the last try, as a floppy image, made of it).
    const bool opened = h.Form->windowTitle() != "Orvek ISO Maker - New image file";
    const std::string named = "'" + image + "' could not be read whole: sector ";
    const size_t at = text.find(named);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(std::stoll(text.substr(at + named.size())) * 2048, bytes) << text;
    if (opened)
      EXPECT_NE(text.find("entries of the image could not be read"), std::string::npos) << text;
    else
      EXPECT_EQ(text.rfind("Fail to read the ISO file\n", 0), 0u) << text;
    if (!shot[opened]) {
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], opened ? "gui-open-names-the-unread-entry.png"
                                                                : "gui-open-names-the-unread-file.png");
      shot[opened] = true;
    }
  }
}

TEST(OpenReadRetry, AFloppyImageWhoseReadFailsOnceOpensAndOneFailingForGoodIsNamed) {
  testsupport::RequirePeer("strace");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string made = testsupport::MakePeerFloppy(dir);
  ASSERT_FALSE(HasFatalFailure());
  // Both names a floppy image takes; each is read by the CD image's probes
  // before it is tried as a floppy.
  for (const char *name : {"floppy.img", "floppy.ima"}) {
    SCOPED_TRACE(name);
    const std::string image = dir / name;
    testsupport::WriteWholeFile(image, testsupport::ReadWholeFile(made));
    auto open = [&image](MainWindowHarness &h, unsigned failAt, bool onward) {
      h.Ui.FileAnswers = {QString::fromStdString(image)};
      testsupport::FailingReadsHere failing(image, failAt, onward);
      h.Form->Open1->trigger();
      return failing.End();
    };
    size_t reads = 0;
    QStringList shown;
    {
      MainWindowHarness h;
      reads = open(h, 0, false);
      ASSERT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes[0].Text.toStdString();
      ASSERT_NE(h.Form->DiskImageControl, nullptr);
      shown = ShownFloppy(*h.Form);
    }
    ASSERT_GT(reads, 0u);
    ASSERT_TRUE(shown.contains("row readme.txt")) << shown.join(", ").toStdString();
    ASSERT_TRUE(shown.contains("folder PEERDISK/Docs")) << shown.join(", ").toStdString();
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
      {
        MainWindowHarness h;
        open(h, n, false);
        EXPECT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes[0].Text.toStdString();
        EXPECT_EQ(ShownFloppy(*h.Form), shown);
      }
      MainWindowHarness h;
      open(h, n, true);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      const std::string text = h.Ui.MessageBoxes[0].Text.toStdString();
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
      EXPECT_EQ(text.find("isn't CD image file"), std::string::npos) << text;
      // The CD image's probes name the sector, the floppy's open the part
      // of the floppy ("the boot sector", "the FAT", a folder).
      EXPECT_NE(text.find("'" + image + "' could not be read"), std::string::npos) << text;
      EXPECT_EQ(h.Form->DiskImageControl, nullptr);
      EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");
    }
  }
}

} // namespace
