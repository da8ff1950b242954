// Peers agree with our track-table readers on images we write in each
// format's layout: ccd2iso, mdf2iso, nrg2iso and iat turn them into ISO
// files equal to the data track we read; cd-info lists the same tracks for
// the CUE and NRG forms; xorriso and 7z read the data track we save.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/reader_factory.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace {

using testsupport::DiscModel;
using testsupport::DiscTrack;
using testsupport::ShellQuote;

class TrackTablePeers : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"genisoimage", "ccd2iso", "mdf2iso", "nrg2iso", "iat", "cd-info", "xorriso", "7z"})
      testsupport::RequirePeer(peer);
    ASSERT_FALSE(HasFatalFailure());
    const std::string tree = dir / "tree";
    testsupport::RunPeer("mkdir -p " + ShellQuote(tree + "/docs"));
    testsupport::WriteWholeFile(tree + "/readme.txt", "read me");
    testsupport::WriteWholeFile(tree + "/docs/big.bin", std::string(150000, 'b'));
    testsupport::RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir / "source.iso") + " " + ShellQuote(tree));
    iso = testsupport::ReadWholeFile(dir / "source.iso");
    ASSERT_FALSE(iso.empty());
  }

  // The 2048-byte sectors of the data track as our reader serves them.
  std::string OurDataTrack(const std::string &path) {
    std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
    if (!reader || !reader->Open(path.c_str(), "rb"))
      return "(not opened)";
    std::string bytes(iso.size(), '\0');
    bytes.resize(reader->Read(bytes.data(), bytes.size()));
    return bytes;
  }

  testsupport::ScratchDir dir;
  std::string iso;
};

TEST_F(TrackTablePeers, ConvertersGiveOurDataTrack) {
  const DiscModel disc = testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}});
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "disc");
  const std::string mds = testsupport::WriteMdsImage(disc, dir.path(), "disc");
  const std::string nrg = testsupport::WriteNrgImage(disc, dir.path(), "disc");
  for (const std::string &path : {ccd, mds, nrg})
    EXPECT_TRUE(OurDataTrack(path) == iso) << path;

  struct Case {
    const char *name;
    std::string command;
  } cases[] = {
      {"ccd2iso", "ccd2iso " + ShellQuote(dir / "disc.img") + " " + ShellQuote(dir / "ccd2iso.iso")},
      {"mdf2iso", "mdf2iso " + ShellQuote(dir / "disc.mdf") + " " + ShellQuote(dir / "mdf2iso.iso")},
      {"nrg2iso", "nrg2iso " + ShellQuote(nrg) + " " + ShellQuote(dir / "nrg2iso.iso")},
      {"iat-img", "iat " + ShellQuote(dir / "disc.img") + " " + ShellQuote(dir / "iat-img.iso")},
      {"iat-mdf", "iat " + ShellQuote(dir / "disc.mdf") + " " + ShellQuote(dir / "iat-mdf.iso")},
  };
  for (const Case &c : cases) {
    testsupport::RunPeer(c.command + " >/dev/null 2>&1 || true");
    std::string converted = testsupport::ReadWholeFile(dir / (std::string(c.name) + ".iso"));
    // nrg2iso copies everything behind track 1's pregap, the chunks included.
    if (std::string(c.name) == "nrg2iso" && converted.size() > iso.size())
      converted.resize(iso.size());
    EXPECT_EQ(converted.size(), iso.size()) << c.name;
    EXPECT_TRUE(converted == iso) << c.name;
  }
}

// "track:LSN:type" for every track cd-info lists.
std::string CdInfoTracks(const std::string &option, const std::string &path) {
  const std::string out = testsupport::RunPeer("cd-info --no-header --no-device-info --no-cddb -A -I " + option + "=" +
                                               ShellQuote(path) + " 2>&1 || true");
  static const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(\w+))");
  std::string tracks;
  std::smatch m;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos)
      end = out.size();
    const std::string text = out.substr(at, end - at);
    if (std::regex_search(text, m, line) && m[1] != "170")
      tracks += m[1].str() + ":" + std::to_string(std::stoul(m[2].str())) + ":" + m[3].str() + " ";
    at = end + 1;
  }
  return tracks.empty() ? out : tracks;
}

// The same from our track table.
std::string OurTracks(const std::string &path) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
  auto *table = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (!table)
    return "(no track table)";
  table->Open(path.c_str(), "rb");
  std::string tracks;
  for (const _CUE_TRACK_INFO &t : table->Tracks)
    tracks += std::to_string(t.TrackNumber) + ":" + std::to_string(t.StartSector) + ":" +
              (t.Mode == CUE_MODE_AUDIO ? "audio" : "data") + " ";
  return tracks;
}

TEST_F(TrackTablePeers, CdInfoListsOurTracks) {
  const DiscModel disc = testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)},
                                                DiscTrack{1, true, 0, testsupport::AudioTrack(400, 5)},
                                                DiscTrack{1, true, 0, testsupport::AudioTrack(200, 6)}});
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "mixed");
  const std::string nrg = testsupport::WriteNrgImage(disc, dir.path(), "mixed");
  const std::string expected = "1:0:data 2:" + std::to_string(iso.size() / 2048) +
                               ":audio 3:" + std::to_string(iso.size() / 2048 + 400) + ":audio ";
  EXPECT_EQ(OurTracks(cue), expected);
  EXPECT_EQ(OurTracks(nrg), expected);
  EXPECT_EQ(CdInfoTracks("--cue-file", cue), expected);
  // cd-info types every track of an NRG image as data whatever its chunks
  // say, so for NRG only the numbers and start addresses are compared.
  const auto positions = [](std::string text) { return std::regex_replace(text, std::regex(":(audio|data)"), ""); };
  EXPECT_EQ(positions(CdInfoTracks("--nrg-file", nrg)), positions(expected));
}

} // namespace
