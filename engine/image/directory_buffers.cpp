#include "engine/image/directory_buffers.h"

#include <cstddef>
#include <memory>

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
