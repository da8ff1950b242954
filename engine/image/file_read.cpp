// Reading a range of a file's bytes, wherever they lie.
#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

// The range [offset, offset + count) lies within size.
bool InRange(uint64_t offset, uint32_t count, uint64_t size) { return offset + count <= size; }

} // namespace

// The checks go in a fixed order: a provider node is read from its provider even when it is also
// new, and a UDF allocation is used only for nodes that are neither. A null buffer is accepted
// only with a zero count.
int OrvekISONodeFile::ReadData(void *buffer, uint64_t offset, uint32_t count) {
  if (!buffer && count > 0)
    return ISO_ERR_READ;
  if (State & NODE_STATE_PROVIDER)
    return ReadProviderData(buffer, offset, count);
  if (State & NODE_STATE_NEW)
    return ReadDiskData(buffer, offset, count);
  if (!UdfAllocation.Empty())
    return ReadUdfData(buffer, offset, count);
  return ReadImageData(buffer, offset, count);
}

int OrvekISONodeFile::ReadProviderData(void *buffer, uint64_t offset, uint32_t count) {
  if (!Provider)
    return ISO_ERR_READ;
  uint32_t size = 0;
  // The open call reports the provider's current length, which replaces Size before the range
  // check.
  const int opened = Provider(this, PROVIDER_OPEN, nullptr, 0, &size);
  if (opened != 0)
    return opened;
  Size = size;
  if (!InRange(offset, count, Size))
    return ISO_ERR_READ;
  uint32_t copied = 0;
  const int read = Provider(this, uint32_t(offset), buffer, count, &copied);
  if (read != 0)
    return read;
  Provider(this, PROVIDER_CLOSE, nullptr, 0, &copied);
  // Bytes the provider did not deliver would reach the image as garbage.
  return copied >= count ? 0 : ISO_ERR_READ;
}

int OrvekISONodeFile::ReadDiskData(void *buffer, uint64_t offset, uint32_t count) {
  if (!InRange(offset, count, Size))
    return ISO_ERR_READ;
  OrvekRAWFile *file = OpenRawFile(SourcePath.GetData(), "rb");
  if (!file)
    return ISO_ERR_READ;
  // The read is tried only after a successful seek, and any short read counts as failure.
  const bool whole = SeekRawFile(file, int64_t(offset), 0) == 0 && ReadRawFile(buffer, 1, count, file) == count;
  CloseRawFile(file);
  // A file that shrank since it was added must not pass for whole.
  return whole ? 0 : ISO_ERR_READ;
}

int OrvekISONodeFile::ReadUdfData(void *buffer, uint64_t offset, uint32_t count) {
  _bufferPtr<char> entry(0);
  const int got = ReadUdfFileEntry(entry);
  if (got != 0)
    return got;
  const uint8_t *fileEntry = reinterpret_cast<const uint8_t *>(entry.GetData());
  // The 64-bit little-endian value at byte 56 of the entry limits what can be read: with length
  // 100, offset 90 and count 20, wanted is 10 and buffer bytes 10 to 19 are zeroed.
  const uint64_t length = get_le64(fileEntry + 56);
  uint32_t wanted = count;
  // An offset at or past the end reads nothing and succeeds, with the whole buffer zeroed.
  if (offset >= length)
    wanted = 0;
  else if (offset + count > length)
    wanted = uint32_t(length - offset);
  std::memset(static_cast<uint8_t *>(buffer) + wanted, 0, count - wanted);
  if (wanted == 0)
    return 0;
  return Image->UdfState.ReadUdfFileData(Image->MakeSectorReader(), static_cast<uint8_t *>(buffer), wanted, fileEntry,
                                         size_t(entry.GetSize()), UdfAllocation->PartitionRef, offset, wanted, nullptr);
}

int OrvekISONodeFile::ReadImageData(void *buffer, uint64_t offset, uint32_t count) {
  if (!InRange(offset, count, Size))
    return ISO_ERR_READ;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  // A file stored in several extents is their bytes one after the other.
  uint64_t runStart = 0;
  // The runs are walked in order, and runStart tracks each run's first file byte. For two
  // 4096-byte runs with offset 5000 and count 1000, the first run is passed over and the second
  // gives within 904 and take 1000.
  for (const ImageDataRun &run : ImageDataRuns()) {
    const uint64_t runEnd = runStart + run.Bytes;
    // Once count reaches zero, the remaining runs are only stepped past.
    if (count > 0 && offset < runEnd) {
      const uint32_t within = uint32_t(offset - runStart);
      const uint32_t take = uint32_t(std::min<uint64_t>(count, runEnd - offset));
      const int read = ReadImageRun(out, run.Sector, within, take);
      if (read != 0)
        return read;
      out += take;
      offset += take;
      count -= take;
    }
    runStart = runEnd;
  }
  // A count left over means the runs end before the requested range does.
  return count == 0 ? 0 : ISO_ERR_READ;
}

int OrvekISONodeFile::ReadImageRun(uint8_t *out, uint32_t firstSector, uint32_t offset, uint32_t count) {
  // With offset kSectorBytes+10 and count 2*kSectorBytes, reading starts at firstSector+1 with
  // within 10. The first sector gives kSectorBytes-10 bytes, one whole sector follows, and the
  // last 10 bytes come from a staged sector.
  uint32_t sector = offset / kSectorBytes + firstSector;
  const uint32_t within = offset % kSectorBytes;
  uint32_t left = count;
  // A partial first sector is staged; whole sectors go straight to the
  // caller; a partial last sector is staged again.
  if (within != 0 && left > 0) {
    _bufferPtr<char> staged(0);
    const int read = Image->ReadSectorsToBuffer(sector, 1, staged);
    if (read != 0)
      return read;
    const uint32_t take = std::min(kSectorBytes - within, left);
    std::memcpy(out, staged.GetData() + within, take);
    out += take;
    left -= take;
    ++sector;
  }
  const uint32_t whole = left / kSectorBytes;
  if (whole > 0) {
    // Whole sectors are read straight into the caller's buffer, so no staging copy is needed.
    const int read = Image->ReadSectors(sector, whole, out);
    if (read != 0)
      return read;
    out += size_t(whole) * kSectorBytes;
    left -= whole * kSectorBytes;
    sector += whole;
  }
  if (left > 0) {
    _bufferPtr<char> staged(0);
    const int read = Image->ReadSectorsToBuffer(sector, 1, staged);
    if (read != 0)
      return read;
    // Only the first left bytes of the staged sector are copied, so the caller's buffer is never
    // overrun.
    std::memcpy(out, staged.GetData(), left);
  }
  return 0;
}
