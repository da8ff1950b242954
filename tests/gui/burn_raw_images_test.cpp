// Raw CD images burned from the burn dialog session at once: a CUE sheet
// over one BIN with a data and an audio track, the same disc as a CCD image,
// and a two-session disc as an NRG image written session by session. The
// disc in the emulated recorder reads back equal to the image, sector for
// sector, and cd-info reads its table of contents as a real drive's.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <string>

#include "gui/burn/iso_burn_cd_form.h"
#include "gui/support/burn_rig.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/form.h"
#include "platform/directory.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/preload_peer.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ShellQuote;

class BurnRawImages : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "cd-info"})
      testsupport::RequirePeer(peer);
  }

  // An ISO image of one file holding text, as 2048-byte sectors.
  std::string MakeIso(const std::string &name, const std::string &text) {
    platform::MakeDirectory(rig.dir / name);
    testsupport::WriteWholeFile(rig.dir / name + "/readme.txt", text);
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / name + ".iso") + " " +
                         ShellQuote(rig.dir / name) + " 2>/dev/null");
    return testsupport::ReadWholeFile(rig.dir / name + ".iso");
  }

  // A data track of the ISO from lba, followed at once by an audio track.
  std::vector<testsupport::DiscTrack> DataAndAudio(uint32_t session, uint32_t lba, const std::string &text) {
    const std::string iso = MakeIso("iso" + std::to_string(session), text);
    testsupport::DiscTrack data{session, false, lba, testsupport::EncodeDataTrack(iso, lba)};
    testsupport::DiscTrack audio{session, true, 0, testsupport::AudioTrack(300, session)};
    return {data, audio};
  }

  int Burn(const std::string &path) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(path));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    return testsupport::RunBurnButton(*form);
  }

  // Each track of the disc dumped raw equals the model's track.
  void ExpectTracks(const std::string &medium, const testsupport::DiscModel &disc) {
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
      const std::string dumped = rig.Dump(medium, "--track " + std::to_string(i + 1) + " --raw");
      EXPECT_EQ(dumped.size(), disc.tracks[i].raw.size()) << "track " << i + 1;
      EXPECT_TRUE(dumped == disc.tracks[i].raw) << "track " << i + 1;
    }
  }

  // "track:LBA:type " for each track cd-info finds on the drive.
  std::string CdInfoTracks() {
    const std::string out = testsupport::RunWithFakeDrives(
        rig.dir.path(), rig.dir / "drives.txt", "cd-info --no-header --no-device-info --no-cddb -C /dev/sr7");
    std::string tracks;
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos)
        end = out.size();
      unsigned number = 0, lsn = 0, m = 0, s = 0, f = 0;
      char type[16] = {};
      if (std::sscanf(out.c_str() + at, " %u: %u:%u:%u %u %15s", &number, &m, &s, &f, &lsn, type) == 6 && number != 170)
        tracks += std::to_string(number) + ":" + std::to_string(lsn) + ":" + type + " ";
      at = end + 1;
    }
    return tracks.empty() ? out : tracks;
  }

  static std::string Expected(const testsupport::DiscModel &disc) {
    std::string tracks;
    for (size_t i = 0; i < disc.tracks.size(); ++i)
      tracks += std::to_string(i + 1) + ":" + std::to_string(disc.tracks[i].start) + ":" +
                (disc.tracks[i].audio ? "audio" : "data") + " ";
    return tracks;
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
};

TEST_F(BurnRawImages, CueSheetWithDataAndAudio) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a CUE image\n"));
  const std::string cue = testsupport::WriteCueImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(cue), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  // The whole disc as the recorder stores it equals the BIN.
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                       ShellQuote(rig.dir / "whole.cue"));
  EXPECT_TRUE(testsupport::ReadWholeFile(rig.dir / "whole.bin") == testsupport::ReadWholeFile(rig.dir / "disc.bin"));
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

TEST_F(BurnRawImages, CcdImageWithDataAndAudio) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a CCD image\n"));
  const std::string ccd = testsupport::WriteCcdImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(ccd), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

// An all-audio CCD without INDEX 0 lines burns as its CUE sheet does:
// every sample of every track (none of the last seconds of a track made a
// pregap of silence), cd-info finds the tracks where they start, and the
// disc is closed, so a CD player plays it.
TEST_F(BurnRawImages, AudioCcdImageWholeAndClosed) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(
      {{1, true, 0, testsupport::AudioTrack(300, 21)}, {1, true, 0, testsupport::AudioTrack(250, 22)}});
  const std::string ccd = testsupport::WriteCcdImageWithoutIndexZero(disc, rig.dir.path(), "audio");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(ccd), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  EXPECT_TRUE(rig.Dump(medium, "--session 1 --raw") == disc.tracks[0].raw + disc.tracks[1].raw);
  EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

TEST_F(BurnRawImages, TwoSessionNrgImageSessionBySession) {
  std::vector<testsupport::DiscTrack> tracks = DataAndAudio(1, 0, "the first session\n");
  const uint32_t leadOut = tracks[0].Length() + tracks[1].Length();
  const std::vector<testsupport::DiscTrack> second =
      DataAndAudio(2, testsupport::NextSessionStart(leadOut), "the second session\n");
  tracks.push_back(second[0]);
  const testsupport::DiscModel disc = testsupport::MakeDisc(tracks);
  const std::string nrg = testsupport::WriteNrgImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(nrg), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

} // namespace
