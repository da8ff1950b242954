/*
 * Turns fuzz inputs into files that can be opened: one memory file reused for each input, an
 * expander for the compact sector form, and one private scratch folder for targets that need named
 * files.
 */
#include "fuzz/memory_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/temp_dir.h"

std::string FillMemoryFile(const uint8_t *data, size_t size, size_t prefix) {
  // Created on the first call only, so every call returns the same path to the same descriptor.
  static const int fd = memfd_create("orvek-fuzz", 0);
  if (fd < 0)
    std::abort();
  // Truncating to zero before extending makes the prefix read as zeros even where a longer earlier
  // input left data.
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(prefix)) != 0)
    std::abort();
  for (size_t done = 0; done < size;) {
    // pwrite may write less than asked, so the loop goes on from where it stopped; a result of 0
    // or -1 aborts instead of spinning.
    ssize_t n = pwrite(fd, data + done, size - done, off_t(prefix + done));
    if (n <= 0)
      std::abort();
    done += size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

std::vector<uint8_t> ExpandSectors(const uint8_t *data, size_t size) {
  constexpr size_t kSector = 2048, kMarker = 8, kHeader = kMarker + 2, kMax = kMaxFuzzSectors * kSector;
  auto marker = [&](size_t at, const char *name) {
    return size - at >= kHeader && std::memcmp(data + at, name, kMarker) == 0;
  };
  auto count = [&](size_t at) { return size_t(data[at + kMarker]) | size_t(data[at + kMarker + 1]) << 8; };
  // Two walks: the first sizes the image, so it is allocated once.
  std::vector<uint8_t> out;
  for (int pass = 0; pass < 2; ++pass) {
    size_t made = 0;
    for (size_t at = 0; at < size && made < kMax;) {
      size_t bytes = 0;
      const uint8_t *from = nullptr;
      size_t copied = 0;
      if (marker(at, "ZEROSECT")) {
        // For example, "ZEROSECT" with count 3 turns a 10-byte header into 6144 zero bytes.
        bytes = count(at) * kSector;
        at += kHeader;
      } else if (marker(at, "SHORTSEC")) {
        // A "SHORTSEC" length of 100 copies 100 bytes padded to 2048; a length past the input's
        // end is clipped to what remains.
        copied = std::min({count(at), kSector, size - at - kHeader});
        from = data + at + kHeader;
        bytes = kSector;
        at += kHeader + copied;
      } else {
        copied = bytes = std::min(kSector, size - at);
        from = data + at;
        at += bytes;
      }
      // Clipping here caps the image at kMaxFuzzSectors sectors, and copying only min(copied,
      // bytes) keeps a clipped sector inside the buffer that pass 0 sized.
      bytes = std::min(bytes, kMax - made);
      if (pass == 1 && from)
        std::memcpy(out.data() + made, from, std::min(copied, bytes));
      made += bytes;
    }
    if (pass == 0)
      out.assign(made, 0);
  }
  return out;
}

namespace {

// The folder, removed with its files when the process ends.
struct ScratchFolder {
  std::string path = platform::MakePrivateTempDir("orvek-fuzz-");
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

} // namespace

const std::string &FuzzScratchFolder() {
  static const ScratchFolder folder;
  if (folder.path.empty())
    std::abort();
  return folder.path;
}

void WriteFuzzFile(const std::string &path, const uint8_t *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  if (!out.good())
    std::abort();
}
