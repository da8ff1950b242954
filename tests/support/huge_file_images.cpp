#include "support/huge_file_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/tiny_iso.h"

namespace testsupport {

namespace {

constexpr uint32_t kHugeFirstSector = 32;

// Where the marks go in the file, and what they say.
std::vector<std::pair<uint64_t, std::string>> Marks() {
  return {{0, "first bytes"},
          {kHugeFirstExtentBytes - 12, "before 4 GiB"},
          {kHugeFirstExtentBytes, "after 4 GiB"},
          {uint64_t(3) << 30, "at 3 GiB"},
          {kHugeFileBytes - 9, "last byte"}};
}

// Writes the marks into fd with the file's data starting at byte base,
// and gives the file at least `length` bytes.
bool PutMarks(int fd, uint64_t base, uint64_t length) {
  for (const auto &[offset, text] : Marks())
    if (pwrite(fd, text.data(), text.size(), off_t(base + offset)) != ssize_t(text.size()))
      return false;
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return false;
  return uint64_t(st.st_size) >= length || ftruncate(fd, off_t(length)) == 0;
}

bool MarkFile(const std::string &path, uint64_t base, uint64_t length) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const bool done = PutMarks(fd, base, length);
  return close(fd) == 0 && done;
}

} // namespace

bool WriteHugeFileBytes(const std::string &path) {
  platform::RemoveFile(path);
  return MarkFile(path, 0, kHugeFileBytes);
}

bool MakeHugeMultiExtentIso(const std::string &path) {
  const uint32_t firstSectors = kHugeFirstExtentBytes / 2048;
  const uint32_t sectors = kHugeFirstSector + firstSectors + 512;
  TinyIso head(32);
  head.Primary(16, 19, "HUGE");
  put_both32(head.Sector(16) + 80, sectors);
  head.Terminator(17);
  Bytes first = TinyIso::Record("HUGE.BIN;1", kHugeFirstSector, kHugeFirstExtentBytes, false);
  first[25] = 0x80;
  head.Directory(19, 19,
                 {first, TinyIso::Record("HUGE.BIN;1", kHugeFirstSector + firstSectors,
                                         uint32_t(kHugeFileBytes - kHugeFirstExtentBytes), false)});
  platform::RemoveFile(path);
  head.Save(path);
  return MarkFile(path, uint64_t(kHugeFirstSector) * 2048, uint64_t(sectors) * 2048);
}

bool MakeHugeUdfIso(const std::string &folder, const std::string &path) {
  if (!platform::MakeDirectory(folder) || !WriteHugeFileBytes(folder + "/huge.bin"))
    return false;
  platform::RemoveFile(path);
  // genisoimage writes the image to its standard output when given no
  // file; dd leaves every block of zeros a hole.
  RunPeer("genisoimage -quiet -udf -allow-limited-size " + ShellQuote(folder) +
          " 2>/dev/null | dd of=" + ShellQuote(path) + " bs=1M iflag=fullblock conv=sparse status=none");
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) > kHugeFileBytes;
}

namespace {

// What differs between the bytes read from `in` and the huge file's
// contents: "" when they are the same. Read in large blocks and compared
// against zeros and the marks, which takes a pipe's speed rather than that
// of a byte-by-byte tool.
std::string StreamDiffers(std::FILE *in) {
  constexpr size_t kBlock = 1 << 20;
  std::vector<char> got(kBlock), want(kBlock);
  const auto marks = Marks();
  uint64_t at = 0;
  for (;;) {
    const size_t n = std::fread(got.data(), 1, kBlock, in);
    if (n == 0)
      break;
    std::fill(want.begin(), want.begin() + n, '\0');
    for (const auto &[offset, text] : marks)
      for (size_t i = 0; i < text.size(); ++i)
        if (offset + i >= at && offset + i < at + n)
          want[offset + i - at] = text[i];
    if (std::memcmp(got.data(), want.data(), n) != 0) {
      size_t i = 0;
      while (got[i] == want[i])
        ++i;
      return "differs at byte " + std::to_string(at + i) + "\n";
    }
    at += n;
  }
  return at == kHugeFileBytes ? "" : "ends after " + std::to_string(at) + " bytes\n";
}

} // namespace

std::string PeersMisreadHugeFile(const std::string &image, const std::string &scratch) {
  const std::string q = ShellQuote(image);
  std::string misread;
  // Each image holds one file: everything a peer streams out is that file.
  const std::pair<const char *, std::string> streams[] = {
      {"7z", "7z e -so " + q + " 2>/dev/null"},
      {"bsdtar", "bsdtar -xOf " + q + " 2>/dev/null"},
  };
  for (const auto &[peer, command] : streams) {
    RequirePeer(peer);
    std::FILE *pipe = popen(command.c_str(), "r");
    const std::string said = pipe ? StreamDiffers(pipe) : "did not start\n";
    if (pipe)
      pclose(pipe);
    if (!said.empty())
      misread += std::string(peer) + ": " + said;
  }
  // xorriso extracts into a sparse file.
  RequirePeer("xorriso");
  const std::string out = scratch + "/xorriso-out";
  RunPeer("rm -rf " + ShellQuote(out) + " && mkdir " + ShellQuote(out) + " && xorriso -osirrox on:sparse=1m -indev " +
          q + " -extract / " + ShellQuote(out) + " >/dev/null 2>&1");
  const std::string name = RunPeer("ls " + ShellQuote(out));
  std::FILE *file = std::fopen((out + "/" + name.substr(0, name.find('\n'))).c_str(), "rb");
  const std::string said = file ? StreamDiffers(file) : "extracted nothing\n";
  if (file)
    std::fclose(file);
  if (!said.empty())
    misread += "xorriso: " + said;
  RunPeer("rm -rf " + ShellQuote(out));
  return misread;
}

uint64_t DiskBlocks(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) : ~uint64_t(0);
}

} // namespace testsupport
