// File, Open of an image whose reads fail while it opens (strace, attached
// to this process, makes them fail with EIO): a read failing once, as a
// flaky USB stick or network share fails it, is tried again and the image
// opens as it does without the failure; reads failing for good from one of
// the open's reads on show an error naming the file and the sector, never
// that the file is no image, and the window keeps the image it had.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAction>
#include <gtest/gtest.h>

#include <string>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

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

} // namespace
