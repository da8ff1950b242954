// Files extracted from an image xorriso made come out byte for byte as they
// went in, whichever way their data travels: copied file to file by the
// kernel out of a plain image (also one with bytes in front of its volume),
// read sector by sector out of raw BIN/CUE sectors, or read when the target
// folder is on a file system the kernel will not copy into. Progress is
// reported once per 128 KiB piece either way, and an image that ends inside
// a file fails the same way, leaving nothing of it, whether it was short
// from the start or was cut while the file was being copied.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

constexpr uint64_t kPiece = 131072;
// Five whole pieces and a part of a sector: neither a multiple of a piece
// nor of a sector.
constexpr size_t kBigSize = 5 * kPiece + 1000;

// Every progress report of one extraction: (name, bytes done).
using ProgressLog = std::vector<std::pair<std::string, uint64_t>>;

void LogProgress(uintptr_t user, OrvekISONodeObject *node, uint64_t done) {
  reinterpret_cast<ProgressLog *>(user)->emplace_back(node->Name.GetData(), done);
}

// The reports a file of `size` bytes gets: 0 first, then one per piece.
std::vector<uint64_t> ExpectedProgress(uint64_t size) {
  std::vector<uint64_t> steps{0};
  for (uint64_t done = 0; done < size;) {
    done = std::min(done + kPiece, size);
    steps.push_back(done);
  }
  return steps;
}

std::vector<uint64_t> ProgressOf(const ProgressLog &log, const std::string &name) {
  std::vector<uint64_t> steps;
  for (const auto &[who, done] : log)
    if (who == name)
      steps.push_back(done);
  return steps;
}

// A folder on the RAM file system, a different one from the scratch
// folders', removed with everything in it afterwards.
class RamFolder {
public:
  RamFolder() {
    char pattern[] = "/dev/shm/orvek-extract-XXXXXX";
    if (::mkdtemp(pattern))
      path_ = pattern;
  }
  ~RamFolder() {
    std::error_code ignored;
    if (!path_.empty())
      fs::remove_all(path_, ignored);
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

class ExtractFileData : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    tree.File("big.bin", testsupport::PseudoRandomBytes(kBigSize, 1));
    tree.File("pieces.bin", testsupport::PseudoRandomBytes(3 * kPiece, 2));
    tree.File("sub/odd.txt", testsupport::PseudoRandomBytes(2049, 3));
    tree.File("sub/tiny.txt", "a few bytes");
    tree.File("empty", "");
    tree.Stamp();
    volume = tree.Scratch("volume.iso");
    RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(volume) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");
  }

  // Opens `path` and extracts the whole tree into `target`, checking every
  // file's bytes and the progress of each against the sources.
  void ExtractAndCompare(const std::string &path, const std::string &target) {
    fs::create_directories(target);
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    ProgressLog log;
    ASSERT_EQ(image.Root->ExtractToDisk(target.c_str(), 1, LogProgress, reinterpret_cast<uintptr_t>(&log)), 0)
        << image.LastErrorText;
    for (const auto &[name, bytes] : tree.Files()) {
      SCOPED_TRACE(name);
      const std::string out = target + "/" + name;
      ASSERT_TRUE(fs::is_regular_file(out));
      EXPECT_EQ(fs::file_size(out), bytes.size());
      EXPECT_TRUE(ReadWholeFile(out) == bytes);
      EXPECT_EQ(ProgressOf(log, fs::path(name).filename()), ExpectedProgress(bytes.size()));
    }
  }

  testsupport::SourceTree tree;
  std::string volume;
};

TEST_F(ExtractFileData, EveryWayTheBytesTravelGivesTheSourceBack) {
  const std::string iso = ReadWholeFile(volume);
  ASSERT_EQ(iso.size() % 2048, 0u);

  // Bytes of some other program in front of the volume move every sector
  // off its place in the file by an amount that is not a sector.
  const std::string shifted = tree.Scratch("shifted.iso");
  WriteWholeFile(shifted, std::string(1000, '\0') + iso);
  // Raw 2352-byte Mode 1 sectors, read through a CUE sheet.
  const std::string bin = tree.Scratch("disc.bin"), cue = tree.Scratch("disc.cue");
  WriteWholeFile(bin, testsupport::RawDataSectors(std::vector<uint8_t>(iso.begin(), iso.end()), 0, 1));
  WriteWholeFile(cue, "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  RamFolder ram;
  ASSERT_FALSE(ram.path().empty());

  const struct {
    const char *what;
    std::string image;
    std::string target;
  } cases[] = {
      {"plain image", volume, tree.Scratch("from-plain")},
      {"volume behind other bytes", shifted, tree.Scratch("from-shifted")},
      {"raw sectors", cue, tree.Scratch("from-raw")},
      {"target on another file system", volume, ram.path() + "/from-plain"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ExtractAndCompare(c.image, c.target);
  }
}

TEST_F(ExtractFileData, AnImageEndingInsideAFileFailsAndLeavesNoPartOfIt) {
  // The image is cut in the third piece of big.bin: before the extraction,
  // or while it runs, just after the second piece was reported.
  for (const bool whileCopying : {false, true}) {
    SCOPED_TRACE(whileCopying ? "cut while copying" : "cut before");
    const std::string path = tree.Scratch("cut.iso");
    fs::copy_file(volume, path, fs::copy_options::overwrite_existing);
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    auto *big = dynamic_cast<OrvekISONodeFile *>(image.Root->FindChild("big.bin"));
    ASSERT_NE(big, nullptr);
    const int64_t cutAt = int64_t(big->StartSector) * 2048 + int64_t(2 * kPiece) + 5000;
    if (!whileCopying)
      fs::resize_file(path, uint64_t(cutAt));

    struct Cut {
      std::string path;
      int64_t at;
      bool armed;
    } cut{path, cutAt, whileCopying};
    const std::string target = tree.Scratch(whileCopying ? "cut-while" : "cut-before");
    fs::create_directories(target);
    const int result = big->ExtractToDisk(
        target.c_str(), 1,
        [](uintptr_t user, OrvekISONodeObject *, uint64_t done) {
          auto *c = reinterpret_cast<Cut *>(user);
          if (c->armed && done == 2 * kPiece) {
            fs::resize_file(c->path, uint64_t(c->at));
            c->armed = false;
          }
        },
        reinterpret_cast<uintptr_t>(&cut));
    EXPECT_EQ(result, ISO_ERR_READ);
    EXPECT_FALSE(cut.armed);
    // The two pieces read before are not left as a file that would pass
    // for big.bin, nor is a work file.
    EXPECT_TRUE(fs::is_empty(target));
  }
}

// A file that cannot be read whole never replaces the one standing at its
// destination: that one keeps its bytes, and no work file is left.
TEST_F(ExtractFileData, AFileThatCannotBeReadWholeLeavesTheOneItWouldReplace) {
  const std::string path = tree.Scratch("cut.iso");
  fs::copy_file(volume, path, fs::copy_options::overwrite_existing);
  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  auto *big = dynamic_cast<OrvekISONodeFile *>(image.Root->FindChild("big.bin"));
  ASSERT_NE(big, nullptr);
  fs::resize_file(path, uint64_t(big->StartSector) * 2048 + 2 * kPiece + 5000);
  const std::string target = tree.Scratch("kept");
  fs::create_directories(target);
  WriteWholeFile(target + "/big.bin", "the user's own file");
  EXPECT_EQ(big->ExtractToDisk(target.c_str(), 1, nullptr, 0), ISO_ERR_READ);
  EXPECT_EQ(ReadWholeFile(target + "/big.bin"), "the user's own file");
  size_t names = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(target))
    ++names;
  EXPECT_EQ(names, 1u);
}

} // namespace
