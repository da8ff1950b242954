#pragma once
// DirectoryBuffer: the buffer a tree loader reads one whole directory into.
// Loading reads a folder's directory while the directories above it are
// still being walked, so the buffers of one thread form a stack, one per
// level being read; each is kept for the next directory read at its level
// and all are freed when the outermost read ends. A fresh heap buffer per
// directory took new pages for most directories (other allocations of the
// load settle in the freed ones), and every new page a program touches
// costs tens of microseconds on a virtual machine.
#include <cstdint>
#include <vector>

class DirectoryBuffer {
public:
  // The calling thread's buffer for the next level down.
  DirectoryBuffer();
  // Gives the level back; the outermost one frees every level's buffer.
  ~DirectoryBuffer();
  DirectoryBuffer(const DirectoryBuffer &) = delete;
  DirectoryBuffer &operator=(const DirectoryBuffer &) = delete;

  // The bytes, as the last read at this level left them (to be resized).
  std::vector<uint8_t> &Bytes() const { return *bytes_; }

private:
  std::vector<uint8_t> *bytes_;
};
