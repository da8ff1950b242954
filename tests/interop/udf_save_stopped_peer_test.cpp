// A save in place of an image with UDF that stops at any write (a kill,
// a full disk) leaves a volume that udfinfo and 7z read without a complaint
// and whose tree is the old one or the new one, for 7z and for the engine;
// a save that fails gives the image back byte for byte. On a small disk the
// save that would not fit is refused before it writes anything, and one
// whose disk fills up during the save reports the full disk and leaves the
// image as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/open_image.h"
#include "support/image_files.h"
#include "support/in_place_failures.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/small_disk.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// The lines in which udfinfo warns or reports an error.
std::string UdfinfoComplaints(const std::string &iso) {
  std::istringstream lines(RunPeer("udfinfo " + ShellQuote(iso) + " 2>&1; true"));
  std::string line, complaints;
  while (std::getline(lines, line))
    if (line.find("arning") != std::string::npos || line.find("rror") != std::string::npos)
      complaints += line + "\n";
  return complaints;
}

// The distinct lines in which `7z t` reports an error or a warning (their
// headings and counts left out), and a note when it does not end well.
std::string SevenZipComplaints(const std::string &iso) {
  std::istringstream lines(RunPeer("7z t " + ShellQuote(iso) + " 2>&1; true"));
  std::string line, complaints;
  std::set<std::string> seen;
  bool ok = false;
  while (std::getline(lines, line)) {
    ok |= line == "Everything is Ok";
    if (line == "WARNINGS:" || line == "ERRORS:" || line.rfind("Warnings: ", 0) == 0 ||
        line.rfind("Archives with Warnings: ", 0) == 0)
      continue;
    for (const char *word : {"Error", "ERROR", "Warning", "WARNING", "after the end", "nexpected"})
      if (line.find(word) != std::string::npos) {
        if (seen.insert(line).second)
          complaints += line + "\n";
        break;
      }
  }
  return ok ? complaints : complaints + "(no \"Everything is Ok\")\n";
}

// What 7z warns of when the image holds data behind the end of the volume
// it reads.
const std::string kDataBehindTheEnd = "There are data after the end of archive\n";

// Every file 7z extracts from the image, by path ("/a/b"); 7z's warnings
// (it ends with status 1 on them) are SevenZipComplaints' business.
Files SevenZipFiles(const std::string &iso, const std::string &folder) {
  RunPeer("7z x -y -o" + ShellQuote(folder) + " " + ShellQuote(iso) + " >/dev/null 2>&1; true");
  Files got;
  if (fs::is_directory(folder))
    for (const auto &entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        got["/" + fs::relative(entry.path(), folder).string()] = testsupport::ReadWholeFile(entry.path().string());
  fs::remove_all(folder);
  return got;
}

// The tree as the engine reads it from the image.
Files EngineFiles(const std::string &iso) {
  OrvekISOControl image;
  if (OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr) != 0)
    return {{"<not opened>", image.LastErrorText}};
  return testsupport::ReadImageFiles(image);
}

const std::string kOverlap = "udfinfo: Warning: Partition Space overlaps with other blocks\n";

struct StoppedCase {
  const char *name;
  testsupport::FileSystemMix mix; // the image as first saved
  bool udfInPlace;                // UDF given by a save in place (partition from 16)
};

const StoppedCase kCases[] = {
    {"Bridge", {"", 0, 0, 1, 1, 0, 0, 2}, false},
    {"UdfOnly", {"", 0, 0, 1, 0, 0, 0, 2}, false},
    {"UdfGivenInPlace", {"", 1, 1, 0, 1, 0, 0, 2}, true},
};

void PrintTo(const StoppedCase &c, std::ostream *out) { *out << c.name; }

class UdfSaveStopped : public ::testing::TestWithParam<StoppedCase> {
protected:
  void SetUp() override {
    for (const char *peer : {"udfinfo", "7z"})
      testsupport::RequirePeer(peer);
    tree.File("keep.txt", "kept");
    tree.File("gone.bin", testsupport::PseudoRandomBytes(20000, 1));
    tree.File("sub/inner.bin", testsupport::PseudoRandomBytes(9000, 2));
    tree.Stamp();
    for (const auto &[path, bytes] : tree.Files())
      before["/" + path] = bytes;
    {
      OrvekISOControl made;
      ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
      testsupport::ApplyMix(made, GetParam().mix);
      ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
    }
    if (GetParam().udfInPlace) {
      OrvekISOControl image;
      ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
      image.Udf = 1;
      image.SetModified(1);
      ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
    }
    // More than the image has free, so the save writes past its end.
    testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(1200000, 3));
    after = before;
    after["/added.bin"] = testsupport::ReadWholeFile(added);
    after.erase("/gone.bin");
  }

  testsupport::SourceTree tree;
  const std::string iso = tree.Scratch("image.iso");
  const std::string added = tree.Scratch("added.bin");
  Files before, after;
};

// Every write in turn is the one at which the save stops. What a kill there
// leaves: udfinfo silent, 7z tests it without an error, and 7z and the
// engine read the old tree or the new one. 7z may warn of data behind the
// end only while it still reads the old tree: the new file's data then lies
// behind the old volume's last sector, and no old volume can name it. The
// failed save itself gives back the image as it was, or, once the new
// volume is in force, leaves that.
TEST_P(UdfSaveStopped, EveryStopLeavesAReadableVolume) {
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = testsupport::ReadWholeFile(iso);
  const testsupport::InPlaceEdit edit = [&](OrvekISOControl &image) {
    ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
    ASSERT_EQ(image.Root->RemoveChild(image.Root->FindChild("gone.bin")), 0);
    image.SetModified(1);
  };
  const std::vector<uint64_t> writes = testsupport::WritesOfInPlaceSave(iso, edit);
  ASSERT_FALSE(writes.empty());
  ASSERT_GT(*std::max_element(writes.begin(), writes.end()), original.size())
      << "the save never wrote past the old end";
  // Checks what udfinfo, 7z and the engine make of image; true when 7z
  // reads the new tree.
  size_t stop = 0, dataBehindTheEnd = 0;
  const auto readable = [&](const std::string &image) {
    SCOPED_TRACE(image);
    // A partition from sector 16 overlaps the volume's own structures from
    // the start (udfinfo's only warning on such an image).
    const std::string udfinfo = UdfinfoComplaints(image);
    if (!GetParam().udfInPlace || udfinfo != kOverlap) {
      EXPECT_EQ(udfinfo, "");
    }
    const Files got = SevenZipFiles(image, tree.Scratch("x-" + std::to_string(stop++)));
    EXPECT_TRUE(got == before || got == after) << got.size() << " files from 7z";
    const std::string complaints = SevenZipComplaints(image);
    if (got == before && complaints == kDataBehindTheEnd)
      ++dataBehindTheEnd;
    else
      EXPECT_EQ(complaints, "");
    const Files engine = EngineFiles(image);
    EXPECT_TRUE(engine == before || engine == after) << engine.begin()->first;
    return got == after;
  };
  const std::string killed = tree.Scratch("killed.iso");
  size_t newTree = 0, leftNew = 0;
  testsupport::ForEachFailingWrite(
      iso, original, writes.size(), edit,
      [&](size_t) {
        ASSERT_TRUE(fs::exists(killed));
        const bool killedNew = readable(killed);
        newTree += killedNew;
        fs::remove(killed);
        // Once the new volume is in force (7z reads it) a failure leaves it.
        if (testsupport::ReadWholeFile(iso) != original) {
          EXPECT_TRUE(killedNew) << "the failed save changed the image";
          EXPECT_TRUE(readable(iso));
          ++leftNew;
        }
      },
      killed);
  EXPECT_GT(newTree, 0u);
  std::cout << writes.size() << " writes; 7z reads the new tree after " << newTree
            << " of them (a failure there leaves it " << leftNew << " times) and warns of data behind the end "
            << dataBehindTheEnd << " times\n";
}

INSTANTIATE_TEST_SUITE_P(Images, UdfSaveStopped, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An image with UDF on a disk that is almost full (the case that was found:
// 3 MB of files on a 5 MiB disk, 1.5 MB added).
class UdfSaveFullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"udfinfo", "7z"})
      testsupport::RequirePeer(peer);
    ASSERT_TRUE(disk.Mounted());
    tree.File("big.bin", testsupport::PseudoRandomBytes(3000000, 4));
    tree.File("a.txt", "hello");
    tree.File("d/inner.txt", "inner");
    tree.Stamp();
    for (const auto &[path, bytes] : tree.Files())
      files["/" + path] = bytes;
    OrvekISOControl made;
    ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
    testsupport::ApplyMix(made, {"", 0, 0, 1, 1, 0, 0, 2});
    ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
  }

  // Opens the image, adds a file of `bytes` bytes and saves in place; the
  // engine's code.
  int AddAndSave(size_t bytes, SaveCallback callback = nullptr) {
    testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(bytes, 5));
    OrvekISOControl image;
    if (OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr) != 0)
      return -1;
    if (image.Root->AddPath(added.c_str(), nullptr) != 0)
      return -2;
    image.SetModified(1);
    return image.SaveInPlace(callback, 0);
  }

  void ExpectImageAsItWas(const std::string &original) {
    EXPECT_TRUE(testsupport::ReadWholeFile(iso) == original) << "the image changed";
    EXPECT_EQ(UdfinfoComplaints(iso), "");
    EXPECT_EQ(SevenZipComplaints(iso), "");
    testsupport::ExpectSameFiles(files, testsupport::ExtractWith("7z", iso, tree.Scratch("x-7z")), true, "7z");
    EXPECT_TRUE(EngineFiles(iso) == files);
  }

  testsupport::SmallDisk disk{5u << 20};
  testsupport::SourceTree tree;
  const std::string iso = disk / "image.iso";
  const std::string added = tree.Scratch("added.bin");
  Files files;
};

// The space check counts what the UDF side adds: the save is refused
// before anything is written.
TEST_F(UdfSaveFullDisk, ASaveThatCannotFitIsRefused) {
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = testsupport::ReadWholeFile(iso);
  EXPECT_EQ(AddAndSave(1500000), ISO_ERR_DISK_FULL);
  ExpectImageAsItWas(original);
}

// The disk fills up (another program takes the space) once the save has
// begun: the save reports the full disk, and the old end anchors and length
// are put back.
TEST_F(UdfSaveFullDisk, ADiskThatFillsDuringTheSaveLeavesTheImage) {
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = testsupport::ReadWholeFile(iso);
  // A file the disk has room for; once the save has begun, a filler leaves
  // 200 KiB free.
  std::string filler;
  static std::string *fillerName = nullptr;
  static const testsupport::SmallDisk *fillDisk = nullptr;
  fillerName = &filler;
  fillDisk = &disk;
  const SaveCallback fillOnce = [](void *, uintptr_t, int, uintptr_t, uintptr_t) {
    if (fillerName->empty()) {
      *fillerName = "filler";
      fillDisk->FillLeaving(*fillerName, 200 << 10);
    }
    return 0;
  };
  EXPECT_EQ(AddAndSave(300000, fillOnce), ISO_ERR_DISK_FULL);
  EXPECT_FALSE(filler.empty());
  fs::remove(disk / "filler");
  ExpectImageAsItWas(original);
}

} // namespace
