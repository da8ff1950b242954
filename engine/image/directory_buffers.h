#pragma once
// DirectoryBuffer: the buffer a tree loader reads one whole directory into.
// Loading reads a folder's directory while the directories above it are
// still being walked, so the buffers of one thread form a stack, one per
// level being read; each is kept for the next directory read at its level
// and all are freed when the outermost read ends. A fresh heap buffer per
// directory took new pages for many directories (other allocations of the
// load settle in the freed ones), and every new page a program touches
// costs tens of microseconds on a virtual machine.
#include <cstdint>
#include <vector>

class OrvekISOControl;

class DirectoryBuffer {
public:
  // The calling thread's buffer for the next level down.
  DirectoryBuffer();
  // Gives the level back; the outermost one frees every level's buffer.
  ~DirectoryBuffer();
  DirectoryBuffer(const DirectoryBuffer &) = delete;
  DirectoryBuffer &operator=(const DirectoryBuffer &) = delete;

  // Reads count sectors of image from first into Bytes, resized to hold
  // them; the codes of OrvekISOControl::ReadSectorsToBuffer (a count
  // beyond what the image holds is refused before any memory is taken).
  int Read(OrvekISOControl &image, uint32_t first, uint32_t count) const;

  // The bytes, as the last read at this level left them.
  std::vector<uint8_t> &Bytes() const { return *bytes_; }

private:
  std::vector<uint8_t> *bytes_;
};
