// The Video CD burn dialog end to end: a Video CD and a Super Video CD made
// in the window, burned through the mode's tool button and popup item onto
// the emulated recorder's CD-R track at once with Mode 2 blocks, the disc
// closed, read back through the device layer sector for sector against the
// BIN the window saves of the same disc, and read by vcd-info through the
// preload library.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QToolButton>
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/mpeg_source.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"

using namespace testsupport;

namespace {

constexpr size_t kSector = 2352;

TOrvekVCDControl *VideoCD(TISOMakerForm &form) { return dynamic_cast<TOrvekVCDControl *>(form.ImageControl); }

class BurnVideoCd : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"vcd-info", "ffmpeg"})
      RequirePeer(peer);
  }
  void TearDown() override { TAvBurnThread::ChunkWrittenHook = nullptr; }

  void AddTracks(const std::vector<std::string> &paths) {
    QString answer;
    for (const std::string &path : paths)
      answer += QString::fromStdString(path) + "\n";
    h.Ui.FileAnswers.push_back(answer.trimmed());
    h.Ui.ModalAnswers.push_back(WaitForModalResult);
    h.Form->AddVideoFile1->trigger();
  }

  // The disc's tracks (ISO track, then each MPEG track without its pregap)
  // as first sector and length.
  static std::vector<std::pair<uint32_t, uint32_t>> TrackRanges(const TOrvekVCDControl &video) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges{{0, video.IsoTrackSectors}};
    for (int i = 0; i < video.Tracks.GetCount(); ++i)
      ranges.push_back({video.Tracks[i]->TrackStart + video.IsoTrackSectors,
                        uint32_t(video.FrontMargin + video.RearMargin) + video.Tracks[i]->PackCount});
    return ranges;
  }

  BurnRig rig;
  MainWindowHarness h;
};

// A Video CD larger than the free room of the CD in the drive is refused
// before anything is written, the error box saying how large it is and how
// much the drive reports free; the disc stays blank.
TEST_F(BurnVideoCd, DiscLargerThanTheFreeRoomIsRefused) {
  h.Form->VideoCDimagefilebin1->trigger();
  ASSERT_NE(VideoCD(*h.Form), nullptr);
  AddTracks({MakeMpegFixture(rig.dir.path(), "one.mpg", "pal-vcd", 1.0)});
  ASSERT_EQ(VideoCD(*h.Form)->Tracks.GetCount(), 1);
  rig.StopLayer();
  const std::string medium = rig.dir / "small";
  RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(EmudiscToolPath()) + " new " + ShellQuote(medium) +
          " --profile cd-r --capacity 300 >/dev/null");
  rig.UseMedium(medium);
  rig.StartLayer();
  QString caption;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return BurnAvDialogAndClose(dialog, {nullptr, &caption}); });
  QTest::mouseClick(h.Form->VCDBurnToolButton, Qt::LeftButton);
  EXPECT_EQ(caption, "Burn VCD! (Failure)");
  const uint32_t discSectors = VideoCD(*h.Form)->DiscSectors;
  EXPECT_GT(discSectors, 300u);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(),
            "No enough disk space!\nThe image needs " + std::to_string(discSectors + 1) + " sectors (" +
                std::to_string((discSectors + 1) / 512) + " MB) on the disc; the disc has 300 sectors (0 MB) free.");
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

struct Disc {
  const char *name;
  bool super;
  bool byMenu;
  const char *detected; // what vcd-info says of the burnt disc
};

class BurnVideoCdKinds : public BurnVideoCd, public ::testing::WithParamInterface<Disc> {};

TEST_P(BurnVideoCdKinds, BurnsOntoCdRAndReadsBackSectorForSector) {
  const Disc &disc = GetParam();
  // One clock for the burn's ISO track and the save compared with.
  EnvOverride epoch("SOURCE_DATE_EPOCH", "1700000000");
  std::vector<std::string> mpegs;
  if (disc.super) {
    mpegs.push_back(MakeMpegFixture(rig.dir.path(), "one.mpg", "pal-svcd", 1.0));
    h.Form->SuperVideoCDImage1->trigger();
  } else {
    mpegs.push_back(MakeMpegFixture(rig.dir.path(), "one.mpg", "pal-vcd", 1.0));
    mpegs.push_back(MakeMpegFixture(rig.dir.path(), "two.mpg", "pal-vcd", 1.5));
    h.Form->VideoCDimagefilebin1->trigger();
  }
  ASSERT_NE(VideoCD(*h.Form), nullptr);
  EXPECT_FALSE(h.Form->VCDBurnToolButton->isEnabled());
  AddTracks(mpegs);
  ASSERT_EQ(VideoCD(*h.Form)->Tracks.GetCount(), int(mpegs.size()));
  EXPECT_TRUE(h.Form->VCDBurnToolButton->isEnabled());

  const std::string medium = rig.NewMedium("cd-r");
  QString label, caption;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return BurnAvDialogAndClose(dialog, {&label, &caption}); });
  if (disc.byMenu) {
    h.Form->VCDPopupMenuPopup();
    ASSERT_TRUE(h.Form->VCDPopupMenu->actions().contains(h.Form->BurnVCDimageonthefly1));
    ASSERT_TRUE(h.Form->BurnVCDimageonthefly1->isVisible());
    ASSERT_TRUE(h.Form->BurnVCDimageonthefly1->isEnabled());
    h.Form->BurnVCDimageonthefly1->trigger();
  } else {
    QTest::mouseClick(h.Form->VCDBurnToolButton, Qt::LeftButton);
  }
  ASSERT_FALSE(h.Ui.Modals.empty());
  EXPECT_EQ(h.Ui.Modals.back().Name, "VCDBurnForm");
  EXPECT_EQ(label, "CD-R disc in");
  EXPECT_EQ(caption, "Burn VCD! (Success)");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  const auto ranges = TrackRanges(*VideoCD(*h.Form));
  const uint32_t discSectors = VideoCD(*h.Form)->DiscSectors;

  // The recorder: one closed session on a closed disc (most players read
  // no appendable one), a data track per range.
  const std::string info = rig.Info(medium);
  EXPECT_NE(info.find("session 1: complete"), std::string::npos) << info;
  EXPECT_NE(info.find("disc complete"), std::string::npos) << info;
  for (size_t t = 0; t < ranges.size(); ++t)
    EXPECT_NE(
        info.find("track  " + std::to_string(t + 1) + ": mode2 control 4, start " + std::to_string(ranges[t].first)),
        std::string::npos)
        << info;

  // Through the device layer, every sector of every track equals the one
  // the window saves for the same disc.
  std::vector<uint32_t> starts;
  std::string read;
  ASSERT_TRUE(rig.ReadCdBack(starts, read));
  std::vector<uint32_t> expectedStarts;
  for (const auto &range : ranges)
    expectedStarts.push_back(range.first);
  expectedStarts.push_back(discSectors + 2); // the last track's run-out
  EXPECT_EQ(starts, expectedStarts);

  h.Ui.FileAnswers.push_back(QString::fromStdString(rig.dir / "saved.cue"));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL); // not loaded again
  h.Form->SaveAs1->trigger();
  const std::string saved = ReadWholeFile(rig.dir / "saved.bin");
  ASSERT_EQ(saved.size(), size_t(discSectors) * kSector);
  for (const auto &[first, length] : ranges) {
    const size_t at = size_t(first) * kSector, bytes = size_t(length) * kSector;
    ASSERT_LE(at + bytes, read.size());
    size_t same = 0;
    while (same < bytes && read[at + same] == saved[at + same])
      ++same;
    EXPECT_EQ(same, bytes) << "track from " << first << ": first difference in sector " << first + same / kSector
                           << " at byte " << same % kSector;
  }

  // vcd-info reads the disc from the drive (its Mode 2 sectors through the
  // CD-ROM read ioctl): the kind, an entry and a track row per MPEG track.
  rig.CloseTray();
  const std::string report = rig.PeerOnDrive("vcd-info --no-banner -C /dev/sr7");
  EXPECT_NE(report.find(disc.detected), std::string::npos) << report;
  for (size_t t = 1; t < ranges.size(); ++t) {
    char entry[128], row[96];
    std::snprintf(entry, sizeof entry, "ENTRY[%02zu]: track# %2zu (SEQUENCE[%zu]), LSN %6u", t - 1, t, t - 1,
                  ranges[t].first);
    const uint32_t at = ranges[t].first + 150;
    std::snprintf(row, sizeof row, "%3zu: %02u:%02u:%02u  %06u  data", t + 1, at / 4500, at / 75 % 60, at % 75,
                  ranges[t].first);
    EXPECT_NE(report.find(entry), std::string::npos) << entry << "\n" << report;
    EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
  }
  EXPECT_EQ(report.find("rror"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BurnVideoCdKinds,
                         ::testing::Values(Disc{"VideoCd", false, false, "VCD 2.0 detected"},
                                           Disc{"SuperVideoCd", true, true, "SVCD detected"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
