// Extracting a tree: bytes and times come out as they went in, whatever the
// file's data source, and nothing is ever written outside the target folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/image_bytes.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// 2021-03-04 05:06:07 UTC, as node date bytes and as seconds.
const uint8_t kDate[6] = {121, 3, 4, 5, 6, 7};
constexpr int64_t kDateSeconds = 1614834367;

int64_t ModifiedSeconds(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

std::string Pattern(size_t n, char seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i)
    out[i] = char(seed + i * 7 % 251);
  return out;
}

// Bytes a provider serves: the text its ProviderData points to.
int ServeText(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  const std::string &text = *reinterpret_cast<const std::string *>(node->ProviderData);
  if (!buffer) {
    if (offset == PROVIDER_OPEN)
      *out = uint32_t(text.size());
    return offset == PROVIDER_OPEN || offset == PROVIDER_CLOSE || offset == PROVIDER_DESTROY ? 0 : 1;
  }
  const uint32_t n = std::min<uint32_t>(count, uint32_t(text.size()) - offset);
  std::memcpy(buffer, text.data() + offset, n);
  *out = n;
  return 0;
}

class Extraction : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_EQ(image.NewImage(), 0);
    target = dir / "target";
    fs::create_directories(target);
  }

  OrvekISONodeFile *AddProviderFile(OrvekISONodeTree *folder, const std::string &name, const std::string *text,
                                    uint32_t declaredSize) {
    _FIND_DATA record;
    record.FileName = name;
    record.FileSizeLow = declaredSize;
    record.LastWriteTime.seconds = kDateSeconds;
    OrvekISONodeFile *file = nullptr;
    EXPECT_EQ(folder->AddVirtualFile(&record, &file), 0);
    file->Provider = ServeText;
    file->ProviderData = reinterpret_cast<uintptr_t>(text);
    return file;
  }

  int ExtractAll() { return image.Root->ExtractToDisk(target.c_str(), 1, nullptr, 0); }

  ScratchDir dir;
  OrvekISOControl image;
  std::string target;
};

TEST_F(Extraction, DiskAndProviderFilesRoundTripBytesAndTimes) {
  const std::string source = dir / "source";
  fs::create_directories(source + "/sub");
  const std::string big = Pattern(300000, 'a'); // more than two extraction chunks
  WriteWholeFile(source + "/big.bin", big);
  WriteWholeFile(source + "/sub/empty", "");
  const struct timespec times[2] = {{kDateSeconds, 0}, {kDateSeconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (source + "/big.bin").c_str(), times, 0), 0);
  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(image.Root->AddPath(source.c_str(), &added), 0);
  const std::string served = Pattern(140000, 'k');
  AddProviderFile(image.Root, "served.dat", &served, 10); // the provider's size wins

  uint64_t progressed = 0;
  ASSERT_EQ(image.Root->ExtractToDisk(
                target.c_str(), 0,
                [](uintptr_t user, OrvekISONodeObject *, uint64_t done) { *reinterpret_cast<uint64_t *>(user) = done; },
                reinterpret_cast<uintptr_t>(&progressed)),
            0);
  EXPECT_EQ(ReadWholeFile(target + "/source/big.bin"), big);
  EXPECT_EQ(ModifiedSeconds(target + "/source/big.bin"), kDateSeconds);
  EXPECT_TRUE(fs::is_regular_file(target + "/source/sub/empty"));
  EXPECT_EQ(ReadWholeFile(target + "/served.dat"), served);
  EXPECT_EQ(ModifiedSeconds(target + "/served.dat"), kDateSeconds);
  EXPECT_EQ(progressed, served.size());
  EXPECT_EQ(image.Root->FindChild("served.dat")->Size, served.size());
}

TEST_F(Extraction, ImageFilesRoundTripBytesAndTimes) {
  const std::string data = Pattern(5000, 'q');
  std::string bytes;
  testsupport::PutSector(bytes, 18,
                         testsupport::DotRecords(18, 2048, 18) +
                             testsupport::IsoRecord(20, 5000, 0, "DATA.BIN;1", kDate) +
                             testsupport::IsoRecord(23, 0, 0, "EMPTY.TXT;1", kDate));
  testsupport::PutSector(bytes, 20, data);
  testsupport::PutSector(bytes, 23, std::string(2048, 'z'));
  ASSERT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", bytes));
  const std::string root = testsupport::IsoRecord(18, 2048, 2, std::string(1, '\0'));
  ASSERT_EQ(image.Root->LoadIsoRecord(reinterpret_cast<const uint8_t *>(root.data()), 1), 0);
  ASSERT_EQ(image.Root->Children.GetCount(), 2);

  ASSERT_EQ(ExtractAll(), 0);
  EXPECT_EQ(ReadWholeFile(target + "/DATA.BIN"), data);
  EXPECT_EQ(ModifiedSeconds(target + "/DATA.BIN"), kDateSeconds);
  EXPECT_EQ(ReadWholeFile(target + "/EMPTY.TXT"), "");
  EXPECT_EQ(ModifiedSeconds(target + "/EMPTY.TXT"), kDateSeconds);

  // Reading a range that straddles sectors stages only the partial ones.
  auto *file = static_cast<OrvekISONodeFile *>(image.Root->FindChild("DATA.BIN"));
  char range[10];
  ASSERT_EQ(file->ReadData(range, 2040, 10), 0);
  EXPECT_EQ(std::string(range, 10), data.substr(2040, 10));
  EXPECT_EQ(file->ReadData(range, 4990, 10), 0);
  EXPECT_EQ(file->ReadData(range, 4991, 10), ISO_ERR_READ);

  // Extracting onto the image file itself would destroy what is read.
  ASSERT_EQ(file->Rename("image.iso"), 0);
  const std::string before = ReadWholeFile(dir / "image.iso");
  EXPECT_EQ(file->ExtractToDisk(dir.path().c_str(), 1, nullptr, 0), ISO_ERR_FAILED);
  EXPECT_EQ(ReadWholeFile(dir / "image.iso"), before);
}

// Small files of a folder the extraction makes are read together and placed
// without looking at their destinations first; what a tree holds twice,
// and what lies at its very end still come
// out as when each file was read and looked at on its own. An image's
// entries of one name (versions of one file, a file beside a folder of its
// name) are read under names of their own, so each comes out.
TEST_F(Extraction, SmallImageFilesOfAMadeFolderNeighboursTwiceNamedAndTheImageEnd) {
  const std::string one = Pattern(100, 'a'), two = Pattern(2100, 'b'), last = Pattern(700, 'c');
  std::string bytes;
  testsupport::PutSector(bytes, 18,
                         testsupport::DotRecords(18, 2048, 18) + testsupport::IsoRecord(19, 2048, 2, "SUB", kDate));
  testsupport::PutSector(
      bytes, 19,
      testsupport::DotRecords(19, 2048, 18) + testsupport::IsoRecord(20, 100, 0, "ONE.BIN;1", kDate) +
          testsupport::IsoRecord(21, 2100, 0, "TWO.BIN;1", kDate) +
          testsupport::IsoRecord(23, 5, 0, "TWICE.TXT;1", kDate) +
          testsupport::IsoRecord(24, 6, 0, "TWICE.TXT;2", kDate) + testsupport::IsoRecord(26, 2048, 2, "CLASH", kDate) +
          testsupport::IsoRecord(20, 3, 0, "CLASH;1", kDate) + testsupport::IsoRecord(27, 700, 0, "LAST.BIN;1", kDate) +
          testsupport::IsoRecord(40, 10, 0, "PAST.BIN;1", kDate));
  testsupport::PutSector(bytes, 20, one);
  testsupport::PutSector(bytes, 21, two);
  testsupport::PutSector(bytes, 23, "first");
  testsupport::PutSector(bytes, 24, "second");
  testsupport::PutSector(bytes, 26, testsupport::DotRecords(26, 2048, 19));
  testsupport::PutSector(bytes, 27, last + std::string(2048 - last.size(), '\0')); // the image's last sector
  ASSERT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", bytes));
  ASSERT_EQ(fs::file_size(dir / "image.iso"), 28u * 2048);
  const std::string root = testsupport::IsoRecord(18, 2048, 2, std::string(1, '\0'));
  ASSERT_EQ(image.Root->LoadIsoRecord(reinterpret_cast<const uint8_t *>(root.data()), 1), 0);
  auto *sub = static_cast<OrvekISONodeTree *>(image.Root->FindChild("SUB"));
  ASSERT_NE(sub, nullptr);
  std::vector<std::string> loaded;
  for (OrvekISONodeObject *child : sub->Children)
    loaded.push_back(child->Name.GetData());
  // An entry whose data would lie beyond the image's end is left out when
  // the folder is read.
  ASSERT_EQ(loaded.size(), 7u) << ::testing::PrintToString(loaded);

  EXPECT_EQ(loaded, (std::vector<std::string>{"ONE.BIN", "TWO.BIN", "TWICE.TXT", "TWICE~1.TXT", "CLASH", "CLASH~1",
                                              "LAST.BIN"}));

  EXPECT_EQ(ExtractAll(), 0) << image.LastErrorText;
  const std::string made = target + "/SUB";
  EXPECT_EQ(ReadWholeFile(made + "/ONE.BIN"), one);
  EXPECT_EQ(ReadWholeFile(made + "/TWO.BIN"), two);
  EXPECT_EQ(ReadWholeFile(made + "/LAST.BIN"), last);
  EXPECT_EQ(ModifiedSeconds(made + "/LAST.BIN"), kDateSeconds);
  EXPECT_EQ(ReadWholeFile(made + "/TWICE.TXT"), "first");
  EXPECT_EQ(ReadWholeFile(made + "/TWICE~1.TXT"), "second");
  EXPECT_EQ(ModifiedSeconds(made + "/TWICE~1.TXT"), kDateSeconds);
  EXPECT_EQ(ReadWholeFile(made + "/CLASH~1"), one.substr(0, 3));
  // Nothing but the entries: no work file is left.
  const auto madeNames = [&made] {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(made))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(madeNames(), (std::vector<std::string>{"CLASH", "CLASH~1", "LAST.BIN", "ONE.BIN", "TWICE.TXT",
                                                   "TWICE~1.TXT", "TWO.BIN"}));

  // A tree that holds a name twice all the same (a rename gives any name):
  // the later of two files replaces the earlier, as over any file that
  // stood there, and the file that meets a folder of its name fails.
  ASSERT_EQ(sub->FindChild("TWICE~1.TXT")->Rename("TWICE.TXT"), 0);
  ASSERT_EQ(sub->FindChild("CLASH~1")->Rename("CLASH"), 0);
  fs::remove_all(made);
  EXPECT_EQ(ExtractAll(), ISO_ERR_FAILED);
  EXPECT_EQ(ReadWholeFile(made + "/TWICE.TXT"), "second");
  EXPECT_EQ(ModifiedSeconds(made + "/TWICE.TXT"), kDateSeconds);
  EXPECT_EQ(madeNames(), (std::vector<std::string>{"CLASH", "LAST.BIN", "ONE.BIN", "TWICE.TXT", "TWO.BIN"}));

  // A folder of the same name, made first, stops the file and stays.
  EXPECT_TRUE(fs::is_directory(made + "/CLASH"));
  EXPECT_NE(image.LastErrorText.find("CLASH"), std::string::npos);
}

TEST_F(Extraction, HostileNamesAreRefusedAndNothingLeavesTheTarget) {
  const std::string text = "payload";
  for (const char *name : {"..", ".", "a/../../escape", "/etc/passwd", ""}) {
    SCOPED_TRACE(name);
    OrvekISONodeFile *file = AddProviderFile(image.Root, "plain", &text, 7);
    ASSERT_EQ(file->Rename(name), 0);
    EXPECT_EQ(ExtractAll(), ISO_ERR_FAILED);
    EXPECT_FALSE(image.LastErrorText.empty());
    image.Root->RemoveChild(file);
  }
  OrvekISONodeTree *folder = nullptr;
  ASSERT_EQ(image.Root->NewFolder(&folder, "x"), 0);
  AddProviderFile(folder, "inside", &text, 7);
  ASSERT_EQ(folder->Rename(".."), 0);
  EXPECT_EQ(ExtractAll(), ISO_ERR_FAILED);
  EXPECT_FALSE(fs::exists(dir / "inside"));
  EXPECT_FALSE(fs::exists(dir.path() + "/../escape"));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(Extraction, SymlinksAtTheDestinationAreReplacedNotFollowed) {
  const std::string outside = dir / "outside";
  fs::create_directories(outside);
  WriteWholeFile(outside + "/victim", "keep me");
  fs::create_symlink(outside + "/victim", target + "/file.txt");
  fs::create_symlink(outside, target + "/folder");

  const std::string text = "new content";
  AddProviderFile(image.Root, "file.txt", &text, 11);
  OrvekISONodeTree *folder = nullptr;
  ASSERT_EQ(image.Root->NewFolder(&folder, "folder"), 0);
  AddProviderFile(folder, "victim", &text, 11);

  ASSERT_EQ(ExtractAll(), 0);
  EXPECT_EQ(ReadWholeFile(outside + "/victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(target + "/file.txt"));
  EXPECT_EQ(ReadWholeFile(target + "/file.txt"), text);
  EXPECT_FALSE(fs::is_symlink(target + "/folder"));
  EXPECT_EQ(ReadWholeFile(target + "/folder/victim"), text);
}

// What a planting provider does when it is opened: puts a symlink at the
// destination, as someone racing the extraction could between the check of
// the destination and the writing of the file.
struct Plant {
  std::string text;
  std::string destination;
  std::string pointsTo;
};

int PlantThenServe(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  const Plant &plant = *reinterpret_cast<const Plant *>(node->ProviderData);
  if (!buffer && offset == PROVIDER_OPEN) {
    std::error_code ignored;
    fs::remove(plant.destination, ignored);
    fs::create_symlink(plant.pointsTo, plant.destination);
    *out = uint32_t(plant.text.size());
    return 0;
  }
  if (!buffer)
    return 0;
  const uint32_t n = std::min<uint32_t>(count, uint32_t(plant.text.size()) - offset);
  std::memcpy(buffer, plant.text.data() + offset, n);
  *out = n;
  return 0;
}

TEST_F(Extraction, ASymlinkPlantedDuringTheExtractionIsReplacedNotFollowed) {
  const std::string outside = dir / "outside";
  fs::create_directories(outside);
  WriteWholeFile(outside + "/victim", "keep me");
  const Plant plants[] = {
      {"to an existing file", target + "/existing.txt", outside + "/victim"},
      {"dangling", target + "/dangling.txt", outside + "/made-through-link"},
  };
  for (const Plant &plant : plants) {
    SCOPED_TRACE(plant.text);
    const std::string name = fs::path(plant.destination).filename();
    OrvekISONodeFile *file = AddProviderFile(image.Root, name, &plant.text, 1);
    file->Provider = PlantThenServe;
    file->ProviderData = reinterpret_cast<uintptr_t>(&plant);
    ASSERT_EQ(file->ExtractToDisk(target.c_str(), 1, nullptr, 0), 0);
    EXPECT_FALSE(fs::is_symlink(plant.destination));
    EXPECT_EQ(ReadWholeFile(plant.destination), plant.text);
  }
  EXPECT_EQ(ReadWholeFile(outside + "/victim"), "keep me");
  EXPECT_FALSE(fs::exists(outside + "/made-through-link"));
  // No working file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2);
}

TEST_F(Extraction, ExistingEntriesAndTheSourceFileItself) {
  const std::string text = "fresh";
  AddProviderFile(image.Root, "kept.txt", &text, 5);
  WriteWholeFile(target + "/kept.txt", "old");
  EXPECT_EQ(image.Root->ExtractToDisk(target.c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(target + "/kept.txt"), "old");
  EXPECT_EQ(ExtractAll(), 0);
  EXPECT_EQ(ReadWholeFile(target + "/kept.txt"), "fresh");

  // A folder where the file goes.
  fs::create_directories(target + "/blocked.txt");
  OrvekISONodeFile *blocked = AddProviderFile(image.Root, "blocked.txt", &text, 5);
  EXPECT_EQ(blocked->ExtractToDisk(target.c_str(), 1, nullptr, 0), ISO_ERR_FAILED);
  image.Root->RemoveChild(blocked);

  // A file where a folder goes: nothing is written.
  OrvekISONodeTree *folder = nullptr;
  ASSERT_EQ(image.Root->NewFolder(&folder, "plain.txt"), 0);
  AddProviderFile(folder, "child", &text, 5);
  WriteWholeFile(target + "/plain.txt", "a file");
  EXPECT_EQ(folder->ExtractToDisk(target.c_str(), 1, nullptr, 0), ISO_ERR_FAILED);
  EXPECT_EQ(ReadWholeFile(target + "/plain.txt"), "a file");

  // The node's own source, reached by another spelling of its folder.
  const std::string source = dir / "own.bin";
  WriteWholeFile(source, "original bytes");
  OrvekISONodeObject *own = nullptr;
  ASSERT_EQ(image.Root->AddPath(source.c_str(), &own), 0);
  EXPECT_EQ(own->ExtractToDisk((dir.path() + "/./").c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(source), "original bytes");
}

TEST_F(Extraction, CancelStopsBetweenChildren) {
  const std::string text = "x";
  AddProviderFile(image.Root, "one", &text, 1);
  AddProviderFile(image.Root, "two", &text, 1);
  image.ExtractCancel = 1;
  EXPECT_EQ(ExtractAll(), 0);
  EXPECT_TRUE(fs::is_empty(target));
}

} // namespace
