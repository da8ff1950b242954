// The window's burns of raw CD sectors onto a CD-R while reads of the data
// file fail (strace, attached to this process, makes them fail with EIO):
// Tools > "Burn CD/DVD with ISO ..." of a one-track CUE sheet and of a
// sheet of two sessions (burnt through the read-ahead of the track-table
// burn), and "Burn the current image without saving" of those sheets and
// of the one-track sheet's BIN opened bare. A read failing once, in turn
// each read of the burn, is tried again and the disc holds what the burn
// without the failure writes; reads failing for good end the burn with an
// error naming the data file (an opened sheet of two sessions: the track
// or entry of its own) and the sector.
// thread lane: the burn runs on a worker thread, the read-ahead on another.
#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/modal_result.h"
#include "support/emudisc_tool.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_burn_inputs.h"

namespace {

using testsupport::ShellQuote;

struct Road {
  const char *name;
  const char *image; // the file burnt, or opened and burnt as it stands
  const char *data;  // the file whose reads fail
  bool opened;       // burnt through "Burn the current image without saving"
  // The read from which on reads fail for good: the burn's last (0), a
  // read of the writing, or its first (1): a burn of two sessions reads on
  // threads whose reads strace counts apart, and from the count of all of
  // them on it would fail none.
  unsigned brokenFrom;
  // How the error then names the data (an opened sheet of two sessions
  // names the entry of its tree, or the track, that holds the sector).
  const char *named;
};

const Road kRoads[] = {
    {"ToolsMenuSheet", "disc.cue", "disc.bin", false, 0, "disc.bin' could not be read whole: sector "},
    {"OpenedSheet", "disc.cue", "disc.bin", true, 0, "disc.bin' could not be read whole: sector "},
    {"OpenedBareBin", "bare.bin", "bare.bin", true, 0, "bare.bin' could not be read whole: sector "},
    {"ToolsMenuTwoSessionSheet", "sessions.cue", "sessions.bin", false, 1,
     "sessions.bin' could not be read whole: sector "},
    {"OpenedTwoSessionSheet", "sessions.cue", "sessions.bin", true, 1, "could not be read whole: sector "},
};

class BurnReadRetry : public ::testing::TestWithParam<Road> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("strace");
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    testsupport::MakeRawBurnInputs(rig.dir.path());
  }

  // One burn of the road onto a new blank CD-R, with the failAt-th read of
  // the data file failing (0: none; onward: from it on) while the burn
  // runs; the reads seen, and the whole disc (its sheet and BIN) after a
  // success. The image of an opened road is opened first, its reads not
  // failed.
  int Burn(unsigned failAt, bool onward, size_t &reads, std::string &disc) {
    rig.StopLayer();
    testsupport::RunPeer("rm -rf " + ShellQuote(rig.dir / "m-cd-r"));
    const std::string medium = rig.NewMedium("cd-r");
    h.reset();
    h = std::make_unique<testsupport::MainWindowHarness>();
    const std::string image = rig.dir / GetParam().image;
    if (GetParam().opened) {
      // The last session, which the sheet's session list proposes.
      h->Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }};
      h->Ui.MessageBoxAnswers = {vcl::IDCANCEL};
      EXPECT_TRUE(h->Form->OpenImageByName(QString::fromStdString(image)));
      h->Ui.ModalAnswers.clear();
      h->Ui.MessageBoxes.clear();
    }
    int result = -1;
    h->Ui.ModalAnswers.push_back(testsupport::BurnDialogAnswer(result, [&](TISOBurnCDForm &form) {
      if (!GetParam().opened)
        form.ISONameEdit->setText(QString::fromStdString(image));
    }));
    {
      testsupport::FailingReadsHere failing(rig.dir / GetParam().data, failAt, onward);
      if (GetParam().opened)
        h->Form->BurnCurrentButton->click();
      else
        h->Form->BurnImageItem->trigger();
      reads = failing.End();
    }
    rig.StopLayer();
    disc.clear();
    if (result == 0) {
      std::remove((rig.dir / "whole.bin").c_str());
      testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                           ShellQuote(rig.dir / "whole.cue"));
      disc = testsupport::ReadWholeFile(rig.dir / "whole.cue") + testsupport::ReadWholeFile(rig.dir / "whole.bin");
    }
    return result;
  }

  testsupport::BurnRig rig;
  std::unique_ptr<testsupport::MainWindowHarness> h;
};

TEST_P(BurnReadRetry, AReadFailingOnceBurnsWholeAndOneFailingForGoodIsNamed) {
  size_t reads = 0;
  std::string reference;
  ASSERT_EQ(Burn(0, false, reads, reference), 0);
  ASSERT_TRUE(h->Ui.MessageBoxes.empty()) << h->Ui.MessageBoxes[0].Text.toStdString();
  ASSERT_GT(reads, 0u);
  ASSERT_GT(reference.size(), 300u * 2352);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails once");
    size_t seen = 0;
    std::string disc;
    EXPECT_EQ(Burn(n, false, seen, disc), 0);
    EXPECT_TRUE(h->Ui.MessageBoxes.empty()) << h->Ui.MessageBoxes[0].Text.toStdString();
    EXPECT_TRUE(disc == reference) << "the disc differs from the burn without the failure";
  }
  size_t seen = 0;
  std::string disc;
  EXPECT_NE(Burn(GetParam().brokenFrom ? GetParam().brokenFrom : unsigned(reads), true, seen, disc), 0);
  ASSERT_EQ(h->Ui.MessageBoxes.size(), 1u);
  const vcl::MessageBoxCall &box = h->Ui.MessageBoxes[0];
  const std::string text = box.Text.toStdString();
  EXPECT_EQ(box.Caption, "ERROR");
  EXPECT_EQ(text.rfind("Fail to read the ISO file\n", 0), 0u) << text;
  EXPECT_NE(text.find(GetParam().named), std::string::npos) << text;
  if (std::string(GetParam().name) == "OpenedSheet")
    testsupport::ShootMessageBox(box, "gui-burn-names-the-unread-sector.png");
}

INSTANTIATE_TEST_SUITE_P(Roads, BurnReadRetry, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road> &info) { return std::string(info.param.name); });

} // namespace
