// A BIN converted from an image that xorriso made is read by libcdio through
// a CUE sheet: its listing names every file with its size, and the sectors
// it reads for each file are the file's bytes. (libcdio's iso-info and
// iso-read open plain images only; its cd-info and cd-read take the sheet.)
#include "engine/image/bin_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "engine/image/iso_container.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Files of the source tree by path below its root, with their contents.
std::map<std::string, std::string> MakeTree(const std::string &root) {
  std::map<std::string, std::string> files;
  const auto add = [&](const std::string &name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = char((i * 31 + name.size() * 7) >> 3);
    files[name] = bytes;
  };
  add("/empty.txt", 0);
  add("/one.dat", 1);
  add("/sector.dat", 2048);
  add("/sub/more.dat", 2049);
  add("/sub/deeper/large.dat", 300001);
  for (const auto &[name, bytes] : files) {
    std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
    testsupport::WriteWholeFile(root + name, bytes);
  }
  return files;
}

// Copies every logical sector of the image into a new BIN.
void ConvertToBin(const std::string &iso, const std::string &bin) {
  OrvekISOFile source;
  ASSERT_TRUE(source.Open(iso.c_str(), "rb"));
  OrvekBINFile target;
  ASSERT_TRUE(target.Create(bin.c_str()));
  std::vector<uint8_t> chunk(1 << 20);
  uint64_t copied = 0;
  for (size_t got; (got = source.Read(chunk.data(), chunk.size())) > 0; copied += got)
    ASSERT_EQ(target.Write(chunk.data(), got), got);
  EXPECT_EQ(copied, source.Length);
  ASSERT_TRUE(target.Finish());
}

struct Listed {
  long sector;
  size_t size;
};

// The files of a cd-info ISO 9660 listing: "/dir/:" headings, then lines
// "  - [LSN     33]         6 Dec 14 2026 05:27:46  name".
std::map<std::string, Listed> ParseListing(const std::string &text) {
  std::map<std::string, Listed> files;
  std::istringstream lines(text);
  std::string line, folder;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '/' && line.back() == ':')
      folder = line.substr(0, line.size() - 1); // "/" or "/sub/"
    if (line.rfind("  - [LSN", 0) != 0)
      continue;
    std::istringstream fields(line.substr(line.find(']') + 1));
    Listed entry{std::stol(line.substr(line.find("LSN") + 3)), 0};
    std::string month, day, year, time, name;
    fields >> entry.size >> month >> day >> year >> time >> name;
    files[folder + name] = entry;
  }
  return files;
}

TEST(BinPeer, LibcdioListsAndReadsTheFilesOfAConvertedImage) {
  for (const char *tool : {"xorriso", "cd-info", "cd-read"}) {
    testsupport::RequirePeer(tool);
    if (HasFatalFailure())
      return;
  }
  testsupport::ScratchDir scratch;
  const auto files = MakeTree(scratch / "tree");
  const std::string iso = scratch / "source.iso", bin = scratch / "image.bin", cue = scratch / "image.cue";
  RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(iso) + " " + ShellQuote(scratch / "tree"));
  ConvertToBin(iso, bin);
  if (HasFatalFailure())
    return;

  const std::string raw = ReadWholeFile(bin), plain = ReadWholeFile(iso);
  ASSERT_EQ(raw.size() % 2352, 0u);
  ASSERT_EQ(raw.size() / 2352, plain.size() / 2048);
  for (size_t k = 0; k < raw.size() / 2352; ++k) {
    const auto *sector = reinterpret_cast<const uint8_t *>(raw.data() + k * 2352);
    ASSERT_TRUE(testsupport::Mode2Form1SectorVerifies(sector)) << k;
    ASSERT_EQ(testsupport::HeaderAddress(sector), long(150 + k)) << k;
  }
  {
    OrvekBINFile reread; // and back through the container: the image's bytes past its system area
    ASSERT_TRUE(reread.Open(bin.c_str(), "rb"));
    std::string back(plain.size(), '\0');
    ASSERT_EQ(reread.Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back.substr(32768), plain.substr(32768));
  }

  testsupport::WriteWholeFile(cue, "FILE \"image.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  const auto listed = ParseListing(RunPeer("cd-info --no-header --no-device-info --iso9660 -c " + ShellQuote(cue)));
  ASSERT_EQ(listed.size(), files.size());
  for (const auto &[name, bytes] : files) {
    const auto found = listed.find(name);
    ASSERT_NE(found, listed.end()) << name;
    ASSERT_EQ(found->second.size, bytes.size()) << name;
    if (bytes.empty())
      continue;
    const std::string out = scratch / "extracted";
    RunPeer("cd-read --no-header -m m2f1 -c " + ShellQuote(cue) + " -s " + std::to_string(found->second.sector) +
            " -n " + std::to_string((bytes.size() + 2047) / 2048) + " -o " + ShellQuote(out));
    EXPECT_EQ(ReadWholeFile(out).substr(0, bytes.size()), bytes) << name;
  }
}

} // namespace
