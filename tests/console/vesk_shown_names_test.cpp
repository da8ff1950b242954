// Names from an image or from the disk reach the terminal vesk prints on
// with their control characters (C0, DEL, C1, and bytes that are not UTF-8)
// shown as \xNN, so a name cannot clear the screen or move the cursor; names
// in other scripts print as they are. The files themselves keep their names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunPeer;
using testsupport::ShellQuote;

struct ShownName {
  std::string name;  // as stored
  std::string shown; // as printed
};

const ShownName kNames[] = {
    {"clear\x1B[2J", "clear\\x1B[2J"},
    {"bell\x07-tab\t", "bell\\x07-tab\\x09"},
    {"del\x7F-end", "del\\x7F-end"},
    {"c1\xC2\x9B-csi", "c1\\xC2\\x9B-csi"},
    {"lone\x9B-byte", "lone\\x9B-byte"},
    // Continuation bytes 0x80..0x9F inside valid characters stay.
    {"\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0",
     "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"caf\xC3\xA9", "caf\xC3\xA9"},
};

// What a terminal would act on in the output, other than the line ends and
// the backspaces of the progress figures; empty when there is nothing.
std::string RawControls(const std::string &out) {
  std::string found;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    const bool c1 = c == 0xC2 && i + 1 < out.size() && (static_cast<unsigned char>(out[i + 1]) & 0xE0) == 0x80;
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\b') || c == 0x7F || c1)
      found += "byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
  }
  return found;
}

class VeskShownNames : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    platform::MakeDirectory(dir / "src");
    for (const ShownName &entry : kNames)
      testsupport::WriteWholeFile(dir / ("src/" + entry.name), "data of " + entry.name);
    platform::MakeDirectory(dir / ("src/folder\x1B[2J"));
    testsupport::WriteWholeFile(dir / ("src/folder\x1B[2J/inner"), "inner");
    RunPeer("xorriso -outdev " + ShellQuote(dir / "peer.iso") + " -map " + ShellQuote(dir / "src") +
            " / >/dev/null 2>&1");
  }

  testsupport::ScratchDir dir;
};

TEST_F(VeskShownNames, ExtractionLinesShowControlCharactersEscaped) {
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"peer.iso", "-x", "out", "*"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RawControls(run.out), "") << run.out;
  for (const ShownName &entry : kNames) {
    SCOPED_TRACE(entry.shown);
    EXPECT_NE(run.out.find("extracting '" + entry.shown + "': ok\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + entry.name)), "data of " + entry.name);
  }
  EXPECT_NE(run.out.find("extracting 'folder\\x1B[2J': ok\r\n"), std::string::npos) << run.out;
}

// An error names the path it could not write: a file stands where the
// image's folder would go.
TEST_F(VeskShownNames, ErrorLinesShowControlCharactersEscaped) {
  platform::MakeDirectory(dir / "out");
  testsupport::WriteWholeFile(dir / "out/folder\x1B[2J", "in the way");
  const testsupport::VeskRun run = testsupport::RunVesk({"peer.iso", "-x", "out", "folder*"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(RawControls(run.out), "") << run.out;
  EXPECT_NE(run.out.find("extracting 'folder\\x1B[2J': error - 'Can't make the folder 'out/folder\\x1B[2J''"),
            std::string::npos)
      << run.out;
}

// Names on the disk: the add lines, and the lines of entries left out.
TEST_F(VeskShownNames, AddAndLeftOutLinesShowControlCharactersEscaped) {
  ASSERT_TRUE(testsupport::MakeFifo(dir / "src/pipe\x1B[2J"));
  const testsupport::VeskRun run =
      testsupport::RunVesk({"new.iso", "-a", "src/clear\x1B[2J", "-a", "src/folder*", "-a", "src"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RawControls(run.out), "") << run.out;
  EXPECT_NE(run.out.find("Adding 'clear\\x1B[2J': ok\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Adding 'folder\\x1B[2J': ok\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  left out 'src/pipe\\x1B[2J': a FIFO holds no file data\r\n"), std::string::npos) << run.out;
}

} // namespace
