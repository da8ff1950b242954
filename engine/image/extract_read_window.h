#pragma once
// The image sectors read for the small files of one folder. A folder's
// files usually lie one after another in the image, so one read of a run of
// sectors serves several of them, where a read per file would cost a system
// call each.
#include <cstdint>
#include <memory>

class OrvekISOControl;

class ExtractReadWindow {
public:
  // The most sectors one read takes, and so the most a file read through
  // the window may have.
  static constexpr uint32_t kMaxSectors = 64;
  // Points bytes at the count sectors from first of image (count no more
  // than kMaxSectors, more than none). What the window holds already is not read again;
  // otherwise those sectors are read together with the ones after them, as
  // far as the image reaches. Returns 0, or what reading exactly those
  // sectors returned: a read that fails only beyond them fails nothing.
  int Read(OrvekISOControl &image, uint32_t first, uint32_t count, const char *&bytes);

private:
  std::unique_ptr<char[]> buffer_;
  size_t bufferBytes_ = 0;
  uint32_t first_ = 0;
  uint32_t count_ = 0; // 0: the window holds nothing
  uint32_t sectorSize_ = 0;
};
