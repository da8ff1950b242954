// Reads that fail part-way, as a failing disk, a pulled USB stick or a
// network share that drops fails them: each read vesk makes of an image's
// files, or of a file a save adds, fails in turn with EIO (strace injects
// it). Every road that reads them (extraction, a save in place, a burn)
// either ends with an error (exit status 1, the failure named) or leaves
// what the same run without the failure leaves; never zeros in the place
// of what could not be read, passed on as whole.
// thread lane: vesk reads the image ahead of a burn on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::VeskRun;
using Tree = std::map<std::string, std::string>;

// Each file below root by its path, with its bytes.
Tree FilesBelow(const std::string &root) {
  Tree files;
  if (!fs::exists(root))
    return files;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = testsupport::ReadWholeFile(entry.path());
  return files;
}

enum class Road { Extract, SaveAddingFile, Burn };

const char *RoadName(Road road) {
  switch (road) {
  case Road::Extract: return "extract";
  case Road::SaveAddingFile: return "save in place";
  case Road::Burn: return "burn";
  }
  return "?";
}

// One kind of input: how to make it, the files whose reads fail in turn,
// and the roads vesk offers for it.
struct InputKind {
  const char *name;
  std::string image; // the path vesk is given
  std::vector<std::string> files;
  std::vector<Road> roads;
};

class VeskReadErrors : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("strace");
    testsupport::RequirePeer("xorriso");
    const std::string src = dir / "src";
    platform::MakeDirectory(src);
    platform::MakeDirectory(src + "/d");
    testsupport::WriteWholeFile(src + "/a.bin", testsupport::PatternBytes(5000, 1));
    testsupport::WriteWholeFile(src + "/d/b.bin", testsupport::PatternBytes(9000, 2));
    testsupport::WriteWholeFile(src + "/c.txt", "small");
    testsupport::WriteWholeFile(dir / "added.bin", testsupport::PatternBytes(7000, 3));
    testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(dir / "disc.iso") + " " + ShellQuote(src) +
                         " 2>/dev/null");
    iso = testsupport::ReadWholeFile(dir / "disc.iso");
    ASSERT_FALSE(iso.empty());
  }

  // Makes the input of the kind the test is for.
  InputKind Make(const std::string &kind) {
    const std::vector<Road> all = {Road::Extract, Road::SaveAddingFile, Road::Burn};
    const testsupport::DiscModel disc = testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}});
    if (kind == "iso")
      return {"iso", "disc.iso", {"disc.iso"}, all};
    if (kind == "cue") {
      testsupport::WriteCueImage(disc, dir.path(), "disc");
      return {"cue", "disc.cue", {"disc.cue", "disc.bin"}, {Road::Extract, Road::Burn}};
    }
    if (kind == "bin") {
      testsupport::WriteWholeFile(dir / "disc.bin", testsupport::EncodeDataTrack(iso, 0));
      return {"bin", "disc.bin", {"disc.bin"}, {Road::Extract, Road::Burn}};
    }
    if (kind == "bin2") {
      // Mode 2 Form 1 sectors: burnt as they are stored only while the BIN
      // is seen to hold them, so a failed read of that look is walked too.
      testsupport::WriteWholeFile(dir / "disc.bin",
                                  testsupport::RawDataSectors(std::vector<uint8_t>(iso.begin(), iso.end()), 0, 2));
      return {"bin2", "disc.bin", {"disc.bin"}, {Road::Burn}};
    }
    if (kind == "cif") {
      // A header block, then raw sectors.
      testsupport::WriteWholeFile(dir / "disc.cif",
                                  testsupport::PatternBytes(1024, 4) + testsupport::EncodeDataTrack(iso, 0));
      return {"cif", "disc.cif", {"disc.cif"}, {Road::Extract, Road::Burn}};
    }
    if (kind == "ccd") {
      testsupport::WriteCcdImage(disc, dir.path(), "disc");
      return {"ccd", "disc.ccd", {"disc.ccd", "disc.img"}, {Road::Extract, Road::Burn}};
    }
    if (kind == "mds") {
      testsupport::WriteMdsImage(disc, dir.path(), "disc");
      return {"mds", "disc.mds", {"disc.mds", "disc.mdf"}, {Road::Extract, Road::Burn}};
    }
    testsupport::WriteNrgImage(disc, dir.path(), "disc");
    return {"nrg", "disc.nrg", {"disc.nrg"}, {Road::Extract, Road::Burn}};
  }

  // What a run of the road leaves: the extracted files, the image's files
  // after the save (as vesk extracts them), the burnt track's raw sectors.
  struct Result {
    VeskRun run;
    Tree output;
  };

  Result Run(const InputKind &input, Road road, const std::string &broken, unsigned failAt, size_t *reads) {
    Result result;
    switch (road) {
    case Road::Extract: {
      fs::remove_all(dir / "out");
      platform::MakeDirectory(dir / "out");
      result.run =
          testsupport::RunVeskWithFailingRead({input.image, "-x", "out", "*"}, dir.path(), broken, failAt, reads);
      result.output = FilesBelow(dir / "out");
      break;
    }
    case Road::SaveAddingFile: {
      testsupport::WriteWholeFile(dir / input.image, original);
      result.run =
          testsupport::RunVeskWithFailingRead({input.image, "-a", "added.bin"}, dir.path(), broken, failAt, reads);
      fs::remove_all(dir / "saved");
      platform::MakeDirectory(dir / "saved");
      const VeskRun list = testsupport::RunVesk({input.image, "-x", "saved", "*"}, dir.path());
      EXPECT_EQ(list.status, 0) << list.out;
      result.output = FilesBelow(dir / "saved");
      result.output["(image bytes)"] = testsupport::ReadWholeFile(dir / input.image) == original ? "kept" : "changed";
      break;
    }
    case Road::Burn: {
      const std::string medium = dir / "medium";
      fs::remove_all(medium);
      testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium) +
                           " --profile cd-r >/dev/null");
      testsupport::WriteWholeFile(dir / "drives.txt",
                                  "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
      result.run = testsupport::RunVeskWithFailingRead({input.image, "-b", "1"}, dir.path(), broken, failAt, reads);
      if (result.run.status == 0) {
        fs::remove(dir / "dump.out");
        testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) +
                             " --track 1 --raw --out " + ShellQuote(dir / "dump.out"));
        result.output["track 1"] = testsupport::ReadWholeFile(dir / "dump.out");
      }
      break;
    }
    }
    return result;
  }

  testsupport::ScratchDir dir;
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives.txt").c_str()};
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  std::string iso, original;
};

TEST_P(VeskReadErrors, EveryFailedReadEndsInAnErrorOrChangesNothing) {
  const InputKind input = Make(GetParam());
  original = testsupport::ReadWholeFile(dir / input.image);
  for (Road road : input.roads) {
    SCOPED_TRACE(RoadName(road));
    const Result reference = Run(input, road, input.files[0], 0, nullptr);
    ASSERT_EQ(reference.run.status, 0) << reference.run.out << reference.run.err;
    ASSERT_FALSE(reference.output.empty());
    std::vector<std::string> broken = input.files;
    if (road == Road::SaveAddingFile)
      broken.push_back("added.bin");
    for (const std::string &file : broken) {
      SCOPED_TRACE(file);
      size_t reads = 0;
      Run(input, road, file, 0, &reads);
      EXPECT_GT(reads, 0u);
      for (unsigned n : testsupport::ReadsToFail(reads)) {
        SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
        const Result got = Run(input, road, file, n, nullptr);
        EXPECT_EQ(got.run.err.find("Sanitizer"), std::string::npos) << got.run.err;
        if (got.run.status == 0) {
          EXPECT_TRUE(got.output == reference.output) << got.run.out;
          continue;
        }
        EXPECT_EQ(got.run.status, 1) << got.run.out << got.run.err;
        EXPECT_NE(got.run.out.find("rror"), std::string::npos) << got.run.out;
        // An error of its own, not one without a text.
        EXPECT_EQ(got.run.out.find("Unknown Error"), std::string::npos) << got.run.out;
        // What a failed run leaves is whole or not there.
        if (road == Road::Extract) {
          for (const auto &[path, bytes] : got.output)
            EXPECT_TRUE(reference.output.count(path) && reference.output.at(path) == bytes) << path;
        }
        // A save leaves the image as it was, or saved whole (a read that
        // fails after the save, as the image is read back, is reported too).
        if (road == Road::SaveAddingFile) {
          EXPECT_TRUE(got.output.at("(image bytes)") == "kept" || got.output == reference.output) << got.run.out;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, VeskReadErrors,
                         ::testing::Values("iso", "cue", "bin", "bin2", "cif", "ccd", "mds", "nrg"));

} // namespace
