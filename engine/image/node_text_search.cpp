#include "engine/image/node_text_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kDiskWindow = 262144;
constexpr uint32_t kImageWindowSectors = 64;

void FoldToUpper(char *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] >= 'a' && bytes[i] <= 'z')
      bytes[i] = char(bytes[i] - 'a' + 'A');
}

} // namespace

bool FindTextInFile(OrvekISONodeObject *node, const std::string &text) {
  if (node == nullptr || node->IsFolder() || text.empty() || node->Size == 0)
    return false;
  auto *file = static_cast<OrvekISONodeFile *>(node);
  const size_t length = text.size();
  const uint32_t sector = node->Image && node->Image->SectorSize ? node->Image->SectorSize : kSectorBytes;
  const uint32_t window = (node->State & NODE_STATE_NEW) ? kDiskWindow : kImageWindowSectors * sector;
  std::string wanted = text;
  FoldToUpper(wanted.data(), wanted.size());

  const uint64_t size = node->Size;
  // A file smaller than the window needs no more than its own bytes.
  std::vector<char> buffer(size_t(std::min<uint64_t>(window, size)) + length);
  uint64_t position = 0; // next byte of the file to read
  size_t carried = 0;    // bytes of the previous window kept at the buffer's start
  while (position < size) {
    const uint32_t count = uint32_t(std::min<uint64_t>(buffer.size() - length, size - position));
    if (file->ReadData(buffer.data() + carried, position, count) != 0)
      return false;
    FoldToUpper(buffer.data() + carried, count);
    const size_t filled = carried + count;
    position += count;
    if (filled >= length &&
        std::search(buffer.data(), buffer.data() + filled, wanted.begin(), wanted.end()) != buffer.data() + filled)
      return true;
    // The next window starts with the last bytes of this one, so a text
    // across the boundary is seen whole.
    carried = std::min(filled, length);
    std::memmove(buffer.data(), buffer.data() + filled - carried, carried);
  }
  return false;
}
