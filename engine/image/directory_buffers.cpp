#include "engine/image/directory_buffers.h"

#include <cstddef>
#include <memory>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/container_base.h"
#include "engine/image/iso_error.h"

namespace {

// One thread's buffers, one per level of the directories it is reading.
// Each is held through its own pointer so that growing the stack leaves
// the buffers of the levels above where their readers see them.
struct Levels {
  std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers;
  size_t depth = 0;
};

thread_local Levels levels;

} // namespace

DirectoryBuffer::DirectoryBuffer() {
  if (levels.depth == levels.buffers.size())
    levels.buffers.push_back(std::make_unique<std::vector<uint8_t>>());
  bytes_ = levels.buffers[levels.depth++].get();
}

DirectoryBuffer::~DirectoryBuffer() {
  if (--levels.depth == 0)
    levels.buffers.clear();
}

int DirectoryBuffer::Read(OrvekISOControl &image, uint32_t first, uint32_t count) const {
  if (!image.IsOpen())
    return ISO_ERR_NOT_OPENED;
  if (!image.Reader)
    return ISO_ERR_OPEN_FILE;
  const uint64_t bytes = uint64_t(count) * image.SectorSize;
  if (bytes > image.Reader->Length || bytes > uint64_t(INT32_MAX))
    return ISO_ERR_READ;
  bytes_->resize(size_t(bytes));
  return image.ReadSectors(first, count, bytes_->data());
}
