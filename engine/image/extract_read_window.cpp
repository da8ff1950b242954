#include "engine/image/extract_read_window.h"

#include <algorithm>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/container_base.h"
#include "engine/image/iso_error.h"

int ExtractReadWindow::Read(OrvekISOControl &image, uint32_t first, uint32_t count, const char *&bytes) {
  const uint32_t sectorSize = image.SectorSize;
  if (count_ != 0 && sectorSize == sectorSize_ && first >= first_ &&
      uint64_t(first) + count <= uint64_t(first_) + count_) {
    bytes = buffer_.get() + size_t(first - first_) * sectorSize;
    return 0;
  }
  count_ = 0;
  if (count == 0 || count > kMaxSectors || sectorSize == 0)
    return ISO_ERR_FAILED; // not a read the window takes (callers keep to its size)
  const size_t needed = size_t(kMaxSectors) * sectorSize;
  if (bufferBytes_ < needed) {
    buffer_.reset(new char[needed]);
    bufferBytes_ = needed;
  }
  // The run reaches no further than the image's own length, whatever
  // sectors an entry names; an entry that names sectors beyond it gets just
  // those, and the error reading them gives.
  const uint64_t imageSectors = image.Reader ? image.Reader->Length / sectorSize : 0;
  uint32_t span = count;
  if (first < imageSectors)
    span = uint32_t(std::max<uint64_t>(count, std::min<uint64_t>(kMaxSectors, imageSectors - first)));
  int result = span > count ? image.ReadSectors(first, span, buffer_.get()) : -1;
  if (result != 0) {
    span = count;
    result = image.ReadSectors(first, count, buffer_.get());
  }
  if (result != 0)
    return result;
  first_ = first;
  count_ = span;
  sectorSize_ = sectorSize;
  bytes = buffer_.get();
  return 0;
}
