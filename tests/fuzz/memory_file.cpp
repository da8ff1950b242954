#include "fuzz/memory_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/temp_dir.h"

std::string FillMemoryFile(const uint8_t *data, size_t size, size_t prefix) {
  static const int fd = memfd_create("orvek-fuzz", 0);
  if (fd < 0)
    std::abort();
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(prefix)) != 0)
    std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, off_t(prefix + done));
    if (n <= 0)
      std::abort();
    done += size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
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
