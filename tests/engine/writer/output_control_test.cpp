// The run context of a save: reports reach the client with pointer-sized
// values, progress never passes the used-sector count, the directory stack
// answers null when empty, gathered writes land exactly where unbuffered
// ones would, and files already written are found by content, never by
// their path's spelling.
#include "engine/writer/Torvekoutputcontrol.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/image/iso_container.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/scratch_dir.h"

namespace {

struct Report {
  void *control;
  int code;
  uintptr_t a, b;
};

// The user value carries the address of the vector; each callback is stored as received and
// answered with 0.
int Record(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  reinterpret_cast<std::vector<Report> *>(user)->push_back({control, code, a, b});
  return 0;
}

TEST(OutputControl, ReportsCarryTheControlAndPointerSizedValues) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  std::vector<Report> reports;
  OrvekOuputControl control(&image, Record, uintptr_t(&reports));
  control.ReportStage(image.Root);
  // An error report puts the error code in a and the node in b, the reverse of the stage report's
  // order.
  control.ReportNodeError(image.Root, ISO_ERR_READ);
  control.ReportOutputDone();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].control, static_cast<void *>(&control));
  EXPECT_EQ(reports[0].code, SAVE_STAGE);
  EXPECT_EQ(reports[0].a, uintptr_t(image.Root));
  EXPECT_EQ(reports[1].code, SAVE_ERROR);
  EXPECT_EQ(reports[1].a, uintptr_t(ISO_ERR_READ));
  EXPECT_EQ(reports[1].b, uintptr_t(image.Root));
  // The done report passes the control itself as a.
  EXPECT_EQ(reports[2].a, uintptr_t(&control));
}

TEST(OutputControl, ProgressStopsAtTheUsedSectorCount) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  image.UsedSectors = 100;
  std::vector<Report> reports;
  OrvekOuputControl control(&image, Record, uintptr_t(&reports));
  control.ReportProgress(60);
  // Progress adds up: the totals 60 and 120 are reported as 60 and 100, with b carrying the
  // used-sector count 100.
  control.ReportProgress(60);
  // A step that would overflow a 32-bit sum still reports 100.
  control.ReportProgress(0xFFFFFFFFu);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].a, 60u);
  EXPECT_EQ(reports[1].a, 100u);
  EXPECT_EQ(reports[1].b, 100u);
  EXPECT_EQ(reports[2].a, 100u);
}

TEST(OutputControl, EmptyDirectoryStackAnswersNull) {
  // No image and no callback are needed for the stack; popping an empty stack returns null rather
  // than failing.
  OrvekOuputControl control(nullptr, nullptr, 0);
  EXPECT_EQ(control.TopParentDir(), nullptr);
  EXPECT_EQ(control.PopParentDir(), nullptr);
  _PARENT_DIR_CONTROL entry;
  control.PushParentDir(&entry);
  EXPECT_EQ(control.TopParentDir(), &entry);
  EXPECT_EQ(control.PopParentDir(), &entry);
  EXPECT_EQ(control.PopParentDir(), nullptr);
}

// Writes of every shape (consecutive runs, jumps back, overlaps, large
// blocks) end up in the file as if each had been written at once.
TEST(OutputControl, GatheredWritesLandWhereTheyWereAimed) {
  testsupport::ScratchDir dir;
  const std::string path = dir / "out.iso";
  OrvekISOFile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  // 12 MiB covers the highest write end, 9 MiB + 1 MiB, and the 200 runs ending near 1.1 MB.
  std::string expected(12 << 20, '\0');
  {
    OrvekOuputControl control(nullptr, nullptr, 0);
    control.Target = &file;
    struct Write {
      uint64_t offset;
      size_t length;
      char fill;
    };
    const Write writes[] = {{40000, 3000, 'a'},
                            {43000, 5000, 'b'},
                            {41000, 10, 'c'},
                            {48000, 5 << 20, 'd'},
                            {100, 50, 'e'},
                            {48000 + (5 << 20), 7, 'f'},
                            {9 << 20, 1 << 20, 'g'},
                            {60000, 2048, 'h'},
                            // Backwards inside one window; then a window whose
                            // gap holds what the one before wrote, and overlaps.
                            {202048, 2048, 'i'},
                            {200000, 2048, 'j'},
                            {50000, 100, 'k'},
                            {204096, 10, 'l'},
                            {204100, 10, 'm'},
                            {49990, 20, 'n'}};
    for (const Write &w : writes) {
      const std::string bytes(w.length, w.fill);
      // WriteAt returns 0 on success. Applying each write to expected in the same order makes
      // later overlaps win, e.g. 'c' replaces 10 of 'a''s bytes at 41000.
      ASSERT_EQ(control.WriteAt(bytes.data(), w.offset, w.length), 0);
      expected.replace(w.offset, w.length, bytes);
    }
    // More separate runs than one window keeps.
    for (int k = 0; k < 200; ++k) {
      const std::string bytes(2048, char('A' + k % 26));
      // Runs are 4096 apart but only 2048 long, so every run is separated from the next by an
      // untouched 2048-byte gap.
      const uint64_t offset = 300000 + uint64_t(k) * 4096;
      ASSERT_EQ(control.WriteAt(bytes.data(), offset, bytes.size()), 0);
      expected.replace(offset, bytes.size(), bytes);
    }
    // Flush pushes out what is still gathered before the control is destroyed and the file closed.
    ASSERT_EQ(control.Flush(), 0);
  }
  file.Close();
  std::string written = testsupport::ReadWholeFile(path);
  // Nothing is written past 10 MiB, so the file is shorter than expected; the missing tail is
  // padded with the zeros expected also holds there.
  written.resize(expected.size(), '\0');
  size_t first = 0;
  // Finds the first differing byte offset, so a failure reports a position instead of two 12 MiB
  // strings.
  while (first < expected.size() && written[first] == expected[first])
    ++first;
  EXPECT_EQ(first, expected.size()) << "first difference";
}

TEST(OutputControl, WriteWithoutAnyContainerFails) {
  OrvekOuputControl control(nullptr, nullptr, 0);
  const char byte = 1;
  // With no Target set, the write returns 1.
  EXPECT_EQ(control.WriteAt(&byte, 0, 1), 1);
}

class WrittenFiles : public ::testing::Test {
protected:
  std::string Make(const std::string &name, const std::string &bytes) {
    const std::string path = dir / name;
    testsupport::WriteWholeFile(path, bytes);
    return path;
  }
  testsupport::ScratchDir dir;
  // push_back on a deque keeps earlier elements in place, so the c_str pointers stored in rows
  // stay valid.
  std::deque<std::string> paths; // rows point into these texts
  OrvekOuputControl control{nullptr, nullptr, 0};
};

TEST_F(WrittenFiles, EqualContentMatchesAndOtherContentDoesNot) {
  const std::string big(300000, 'q');
  std::string bigOther = big;
  bigOther[299999] = 'r'; // differs only past every sample block
  const std::string first = Make("first", big);
  control.AddWrittenFile(_SYMBOL_BLOCK{first.c_str(), 77, 0, nullptr});
  const std::string same = Make("same", big), other = Make("other", bigOther), shorter = Make("short", "q");
  const _SYMBOL_BLOCK *found = control.FindSameFile(same.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->StartSector, 77u);
  EXPECT_EQ(found->Size, 300000u);
  EXPECT_EQ(control.FindSameFile(other.c_str()), nullptr);
  EXPECT_EQ(control.FindSameFile(shorter.c_str()), nullptr);
  EXPECT_EQ(control.FindSameFile((dir / "missing").c_str()), nullptr);
  EXPECT_EQ(control.FindSameFile(nullptr), nullptr);
}

TEST_F(WrittenFiles, PathsDifferingInCaseAreDifferentFiles) {
  const std::string lower = Make("name", "one"), upper = Make("NAME", "two");
  control.AddWrittenFile(_SYMBOL_BLOCK{lower.c_str(), 5, 0, nullptr});
  // The two files also differ in content ("one" and "two"), so content matching alone keeps them
  // apart.
  EXPECT_EQ(control.FindSameFile(upper.c_str()), nullptr);
}

TEST_F(WrittenFiles, AHardLinkIsTheSameFile) {
  const std::string path = Make("data", "linked");
  const std::string link = dir / "link";
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  control.AddWrittenFile(_SYMBOL_BLOCK{path.c_str(), 9, 0, nullptr});
  const _SYMBOL_BLOCK *found = control.FindSameFile(link.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->StartSector, 9u);
}

TEST_F(WrittenFiles, RowsWithoutAPathOrAFileAreNotMatched) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  OrvekISONodeFile node(&image, image.Root, "n");
  node.Size = 3;
  control.AddWrittenFile(_SYMBOL_BLOCK{nullptr, 4, 0, &node});
  control.AddWrittenFile(_SYMBOL_BLOCK{(dir / "gone").c_str(), 6, 0, nullptr}); // cannot be opened: dropped
  EXPECT_EQ(control.WrittenFiles.GetCount(), 1);
  // The row without a path is kept, with its size taken from the node. The row for "gone" was
  // dropped because the file could not be opened.
  EXPECT_EQ(control.WrittenFiles[0].Size, 3u);
  const std::string three = Make("three", "abc");
  // "abc" has the node row's size 3, but that row has no path to compare against, so it is not
  // matched.
  EXPECT_EQ(control.FindSameFile(three.c_str()), nullptr);
}

TEST_F(WrittenFiles, TheFirstOfManyEqualFilesIsFound) {
  // Many files of one size, all different but the last: the match is the
  // one row with the same bytes.
  for (int i = 0; i < 50; ++i) {
    const std::string path = Make("f" + std::to_string(i), std::string(4096, char('A' + i % 26)) + std::to_string(i));
    paths.push_back(path);
    control.AddWrittenFile(_SYMBOL_BLOCK{paths.back().c_str(), uint32_t(i), 0, nullptr});
  }
  // 37 % 26 = 11, so f11 has the same 4096 'L' bytes and the same size of 4098. Only the last two
  // bytes ("11" against "37") tell them apart, and the row found must be the one with StartSector
  // 37.
  const std::string copy = Make("copy", std::string(4096, char('A' + 37 % 26)) + "37");
  const _SYMBOL_BLOCK *found = control.FindSameFile(copy.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->StartSector, 37u);
}

} // namespace
