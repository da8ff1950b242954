#pragma once
// DirectoryReadBuffer: the buffer a tree loader reads one whole directory
// into. Loading reads a folder's directory while the directories above it
// are still being walked, so the buffers of one thread form a stack, one per
// level being read; each is kept for the next directory read at its level
// and all are freed when the outermost read ends. A fresh heap buffer per
// directory took new pages for many directories (other allocations of the
// load settle in the freed ones), and every new page a program touches
// costs tens of microseconds on a virtual machine. A buffer is not cleared
// when it grows: the read fills every byte of it, and zeroing a directory
// of 100,000 entries first was a tenth of opening the image.
#include <cstddef>
#include <cstdint>

class OrvekISOControl;

class DirectoryReadBuffer {
public:
  // The calling thread's buffer for the next level down.
  DirectoryReadBuffer();
  // Gives the level back; the outermost one frees every level's buffer.
  ~DirectoryReadBuffer();
  DirectoryReadBuffer(const DirectoryReadBuffer &) = delete;
  DirectoryReadBuffer &operator=(const DirectoryReadBuffer &) = delete;

  // Reads count sectors of image from first into the buffer, sized to hold
  // them; the codes of OrvekISOControl::ReadSectorsToBuffer (a count beyond
  // what the image holds is refused before any memory is taken).
  int Read(OrvekISOControl &image, uint32_t first, uint32_t count) const;

  // Room for bytes bytes at this level, their contents undefined until
  // written: the memory of the level's earlier reads when it is large enough.
  uint8_t *Take(size_t bytes) const;

  // The bytes the last Read or Take at this level sized.
  const uint8_t *Data() const;
  size_t Size() const;
  // Bytes the level holds, used or not (for the tests).
  size_t Capacity() const;

private:
  size_t level_;
};
