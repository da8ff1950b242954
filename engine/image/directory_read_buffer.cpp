#include "engine/image/directory_read_buffer.h"

#include <climits>
#include <memory>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/container_base.h"
#include "engine/image/iso_error.h"

namespace {

struct Level {
  std::unique_ptr<uint8_t[]> bytes; // never value-initialized: reads fill it
  size_t size = 0;
  size_t capacity = 0;
};

// One thread's levels. A level's bytes stay where they are while the stack
// grows, so the readers of the levels above keep their pointers.
struct Levels {
  std::vector<Level> levels;
  size_t depth = 0;
};

thread_local Levels stack;

Level &At(size_t level) { return stack.levels[level]; }

} // namespace

DirectoryReadBuffer::DirectoryReadBuffer() : level_(stack.depth++) {
  if (level_ == stack.levels.size())
    stack.levels.emplace_back();
}

DirectoryReadBuffer::~DirectoryReadBuffer() {
  if (--stack.depth == 0)
    stack.levels.clear();
}

uint8_t *DirectoryReadBuffer::Take(size_t bytes) const {
  Level &level = At(level_);
  if (bytes > level.capacity) {
    // Freed first, so the old and the new never take memory together.
    level.bytes.reset();
    level.capacity = 0;
    level.bytes.reset(new uint8_t[bytes]);
    level.capacity = bytes;
  }
  level.size = bytes;
  return level.bytes.get();
}

const uint8_t *DirectoryReadBuffer::Data() const { return At(level_).bytes.get(); }

size_t DirectoryReadBuffer::Size() const { return At(level_).size; }

size_t DirectoryReadBuffer::Capacity() const { return At(level_).capacity; }

int DirectoryReadBuffer::Read(OrvekISOControl &image, uint32_t first, uint32_t count) const {
  if (!image.IsOpen())
    return ISO_ERR_NOT_OPENED;
  if (!image.Reader)
    return ISO_ERR_OPEN_FILE;
  const uint64_t bytes = uint64_t(count) * image.SectorSize;
  if (bytes > image.Reader->Length || bytes > uint64_t(INT32_MAX))
    return ISO_ERR_READ;
  return image.ReadSectors(first, count, Take(size_t(bytes)));
}
