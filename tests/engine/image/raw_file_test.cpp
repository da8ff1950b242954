/*
 * Tests the wrapper that opens, reads, writes, seeks and prints through a raw file handle. A table
 * of mode strings fixes which modes open, which create a missing file, and which allow a write at
 * the start and what content that leaves. The free functions are checked on null arguments, and
 * the handle methods after Close; both give the same failure values. Seeks take a low word, a high
 * word and a whence code. Reads return a count of bytes, and prints return the number of
 * characters written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "raw_file.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

using RawFilePtr = OwnedRawFile;

// Hands the raw pointer to an owning handle, so a test can compare it with nullptr and does not
// close it itself.
RawFilePtr Open(const std::string &path, const char *mode) { return RawFilePtr(OpenRawFile(path.c_str(), mode)); }

// One mode string, with whether the file exists before the open, whether the open must succeed,
// and whether a two-byte write must succeed.
struct ModeCase {
  const char *mode;
  bool exists; // the file is there before the open
  bool opens;
  bool writable;
  const char *after; // content after writing "XY" at the start (when writable), else the content left
};

class RawFileModes : public testing::TestWithParam<ModeCase> {};

TEST_P(RawFileModes, OpenAndWriteAtStart) {
  const ModeCase c = GetParam();
  ScratchDir dir;
  const std::string path = dir / "f.bin";
  if (c.exists)
    WriteWholeFile(path, "abcdef");
  {
    RawFilePtr file = Open(path, c.mode);
    ASSERT_EQ(file != nullptr, c.opens) << c.mode;
    if (file) {
      EXPECT_TRUE(file->IsOpen());
      EXPECT_EQ(file->Tell(), 0);
      // Asks for 2 elements of 1 byte each. A writable mode must report 2, and a read-only one
      // must report 0 and leave "abcdef" as it was.
      EXPECT_EQ(WriteRawFile("XY", 1, 2, file.get()), c.writable ? 2u : 0u) << c.mode;
    }
  }
  EXPECT_EQ(ReadWholeFile(path), c.after) << c.mode;
}

// The mode letters match in either case. "wb" and "ww" truncate or create the file. "rb+" and "a+"
// open an existing file without truncating it, and a write at position 0 overwrites its start.
// "r", "w", a trailing space and the empty string never open.
INSTANTIATE_TEST_SUITE_P(
    Modes, RawFileModes,
    testing::Values(ModeCase{"rb", true, true, false, "abcdef"}, ModeCase{"RB", true, true, false, "abcdef"},
                    ModeCase{"rb", false, false, false, ""}, ModeCase{"wb", false, true, true, "XY"},
                    ModeCase{"wb", true, true, true, "XY"}, ModeCase{"WW", true, true, true, "XY"},
                    ModeCase{"ww", false, true, true, "XY"}, ModeCase{"rb+", true, true, true, "XYcdef"},
                    ModeCase{"Rb+", true, true, true, "XYcdef"}, ModeCase{"rb+", false, false, false, ""},
                    ModeCase{"a+", true, true, true, "XYcdef"}, ModeCase{"A+", false, false, false, ""},
                    ModeCase{"r", true, false, false, "abcdef"}, ModeCase{"w", false, false, false, ""},
                    ModeCase{"rb ", true, false, false, "abcdef"}, ModeCase{"", true, false, false, "abcdef"}),
    [](const auto &info) {
      // Test names may not hold '+' or ' ' or be empty, so these are spelled out. For example,
      // "rb+" on an existing file becomes "rbPlus_Existing", and "" becomes "Empty_Existing".
      std::string name = *info.param.mode ? "" : "Empty";
      for (const char *c = info.param.mode; *c; ++c)
        name += *c == '+' ? "Plus" : *c == ' ' ? "Space" : std::string(1, *c);
      return name + (info.param.exists ? "_Existing" : "_Missing");
    });

// Each call returns its own failure value on null: nullptr from an open, 0 bytes from a read, 1
// from a seek, and -1 from a position or a print.
TEST(RawFile, NullArgumentsFailQuietly) {
  EXPECT_EQ(OpenRawFile(nullptr, "rb"), nullptr);
  EXPECT_EQ(OpenRawFile("/", nullptr), nullptr);
  CloseRawFile(nullptr);
  char byte;
  EXPECT_EQ(ReadRawFile(&byte, 1, 1, nullptr), 0u);
  EXPECT_EQ(SeekRawFile(nullptr, 0, 0, 0), 1);
  EXPECT_EQ(GetRawFilePos(nullptr), -1);
  EXPECT_EQ(PrintRawFile(nullptr, "%d", 1), -1);
}

class RawFileReading : public testing::Test {
protected:
  void SetUp() override {
    WriteWholeFile(path_, std::string(4096, 'r'));
    file_ = Open(path_, "rb");
    ASSERT_TRUE(file_);
  }
  ScratchDir dir_;
  std::string path_ = dir_ / "data.bin";
  RawFilePtr file_;
};

TEST_F(RawFileReading, UnknownWhenceFailsAndKeepsPosition) {
  // Whence 0 counts from the start, 1 from the current position and 2 from the end. The test at
  // 251 gives 4096 + 10 = 4106 from the end. Whence 3 is refused.
  ASSERT_EQ(SeekRawFile(file_.get(), 100, 0, 0), 0);
  EXPECT_EQ(SeekRawFile(file_.get(), 5, 0, 3), 1);
  EXPECT_EQ(GetRawFilePos(file_.get()), 100);
}

TEST_F(RawFileReading, SeekBeforeStartFailsAndKeepsPosition) {
  ASSERT_EQ(SeekRawFile(file_.get(), int64_t{10}, 0), 0);
  EXPECT_EQ(SeekRawFile(file_.get(), int64_t{-11}, 1), 1);
  EXPECT_EQ(GetRawFilePos(file_.get()), 10);
}

TEST_F(RawFileReading, SeekPastEndSucceedsAndReadGivesNothing) {
  EXPECT_EQ(SeekRawFile(file_.get(), 10, 0, 2), 0);
  EXPECT_EQ(GetRawFilePos(file_.get()), 4106);
  char byte;
  EXPECT_EQ(ReadRawFile(&byte, 1, 1, file_.get()), 0u);
}

// The two words form one 64-bit offset. Low 7 with high 1 is 2^32 + 7. Low 0xFFFFFFFF with high -1
// is -1, so a relative seek steps back one byte.
TEST_F(RawFileReading, HighWordMakesA64BitOffset) {
  EXPECT_EQ(SeekRawFile(file_.get(), 7, 1, 0), 0);
  EXPECT_EQ(GetRawFilePos(file_.get()), (int64_t{1} << 32) + 7);
  EXPECT_EQ(SeekRawFile(file_.get(), 0xFFFFFFFFu, -1, 1), 0); // -1 from the current position
  EXPECT_EQ(GetRawFilePos(file_.get()), (int64_t{1} << 32) + 6);
}

TEST_F(RawFileReading, ReadReturnsBytesNotElements) {
  // The seek lands at 4096 - 1024 = 3072. Asking for 4 elements of 2048 bytes returns the 1024
  // bytes left, not the element count 0.
  ASSERT_EQ(SeekRawFile(file_.get(), int64_t{-1024}, 2), 0);
  std::string buffer(4 * 2048, '\0');
  EXPECT_EQ(ReadRawFile(buffer.data(), 2048, 4, file_.get()), 1024u);
  EXPECT_EQ(GetRawFilePos(file_.get()), 4096);
}

TEST_F(RawFileReading, ClosedFileRefusesEverything) {
  file_->Close();
  EXPECT_FALSE(file_->IsOpen());
  char byte;
  EXPECT_EQ(file_->Read(&byte, 1, 1), 0u);
  EXPECT_EQ(file_->Seek(0, 0, 0), 1);
  EXPECT_EQ(file_->Tell(), -1);
}

TEST(RawFile, WrittenDataReadsBackThroughOneHandle) {
  ScratchDir dir;
  RawFilePtr file = Open(dir / "rw.bin", "wb");
  ASSERT_TRUE(file);
  const std::string data = "sector data";
  EXPECT_EQ(WriteRawFile(data.data(), 1, data.size(), file.get()), data.size());
  ASSERT_EQ(SeekRawFile(file.get(), int64_t{0}, 0), 0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(ReadRawFile(back.data(), data.size(), 1, file.get()), data.size());
  EXPECT_EQ(back, data);
}

// The 24 counts the characters of FILE "a%s%n.bin" BINARY plus a newline. The % signs inside the
// argument are written as text and not expanded.
TEST(RawFile, PrintWritesFormattedTextWithoutTerminatorAndTakesDataAsData) {
  ScratchDir dir;
  const std::string path = dir / "cue.txt";
  {
    RawFilePtr file = Open(path, "wb");
    ASSERT_TRUE(file);
    EXPECT_EQ(PrintRawFile(file.get(), "FILE \"%s\" %s\n", "a%s%n.bin", "BINARY"), 24);
    EXPECT_EQ(file->Printf("  TRACK %02d\n", 1), 11);
  }
  EXPECT_EQ(ReadWholeFile(path), "FILE \"a%s%n.bin\" BINARY\n  TRACK 01\n");
}

TEST(RawFile, PrintLongerThanTheFormatBufferIsNotCut) {
  ScratchDir dir;
  const std::string path = dir / "long.txt";
  const std::string text(300000, 'L');
  {
    RawFilePtr file = Open(path, "wb");
    ASSERT_TRUE(file);
    // 300000 'L' characters plus '!' are 300001 bytes, all written and all counted.
    EXPECT_EQ(PrintRawFile(file.get(), "%s!", text.c_str()), 300001);
  }
  EXPECT_EQ(ReadWholeFile(path), text + "!");
}

} // namespace
