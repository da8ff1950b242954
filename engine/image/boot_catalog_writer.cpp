// Writing the El Torito records of a save: a catalog and boot image made
// from a boot file, a catalog and its boot images carried over from the
// opened image to new places, or (saving in place) the boot record left as
// it is.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/image/boot_records.h"
#include "platform/byte_order.h"
#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

// Boot images are copied this many sectors at a time.
constexpr uint32_t kChunkSectors = 64;
constexpr const char kIdString[] = "OrvekISO Boot Record";

// Copies the boot file into the image sectors from first on. The tail of the
// last sector is zeroed; a loader with a boot information table learns its
// new place.
int CopyBootFile(OrvekOuputControl *control, OrvekRAWFile *file, uint64_t length, uint32_t first, uint32_t sectors) {
  std::vector<uint8_t> buffer(size_t(kChunkSectors) * kSectorBytes);
  for (uint32_t done = 0; done < sectors;) {
    const uint32_t chunk = std::min(kChunkSectors, sectors - done);
    const uint64_t offset = uint64_t(done) * kSectorBytes;
    const size_t bytes = size_t(std::min<uint64_t>(uint64_t(chunk) * kSectorBytes, length - offset));
    if (ReadRawFile(buffer.data(), 1, bytes, file) != bytes)
      return ISO_ERR_READ;
    std::memset(buffer.data() + bytes, 0, size_t(chunk) * kSectorBytes - bytes);
    if (done == 0 && FloppyMediaType(length) == 0)
      PatchBootInfoTable(buffer.data(), first, sectors);
    const int written =
        control->WriteAt(buffer.data(), uint64_t(first + done) * kSectorBytes, uint64_t(chunk) * kSectorBytes);
    if (written != 0)
      return written;
    done += chunk;
  }
  return 0;
}

} // namespace

int OrvekISOControl::FillValidationEntry(uint8_t *entry) {
  entry[kValidationHeaderId] = 1;
  entry[kValidationPlatformId] = 0; // x86
  put_le16(entry + 2, 0);           // reserved
  std::memset(entry + kValidationIdString, 0, 24);
  std::memcpy(entry + kValidationIdString, kIdString, sizeof kIdString - 1);
  put_le16(entry + kValidationChecksum, 0);
  entry[kValidationKey] = 0x55;
  entry[kValidationKey + 1] = 0xAA;
  // The checksum makes the sixteen words of the entry sum to zero.
  uint16_t sum = 0;
  for (uint32_t i = 0; i < kBootEntryBytes; i += 2)
    sum = uint16_t(sum + get_le16(entry + i));
  put_le16(entry + kValidationChecksum, uint16_t(-sum));
  return 0;
}

int OrvekISOControl::FillDefaultEntry(uint8_t *entry, uint32_t mediaType, uint32_t loadRba, uint32_t loadSegment,
                                      uint32_t sectorCount, uint32_t systemType) {
  entry[kBootEntryIndicator] = 0x88; // bootable
  entry[kBootEntryMediaType] = uint8_t(mediaType);
  put_le16(entry + kBootEntryLoadSegment, uint16_t(loadSegment));
  entry[kBootEntrySystemType] = uint8_t(systemType);
  entry[kBootEntrySystemType + 1] = 0; // unused
  put_le16(entry + kBootEntrySectorCount, uint16_t(sectorCount));
  put_le32(entry + kBootEntryLoadRba, loadRba);
  return 0;
}

int OrvekISOControl::CopyImageSectors(OrvekOuputControl *control, uint32_t target, uint32_t source, uint32_t count) {
  std::vector<uint8_t> buffer;
  for (uint32_t done = 0; done < count;) {
    const uint32_t chunk = std::min(kChunkSectors, count - done);
    buffer.resize(size_t(chunk) * kSectorBytes);
    if (const int read = ReadSectors(source + done, chunk, buffer.data()))
      return read;
    if (const int written = control->WriteAt(buffer.data(), uint64_t(target + done) * kSectorBytes, buffer.size()))
      return written;
    done += chunk;
  }
  return 0;
}

int OrvekISOControl::WriteBootCatalog(OrvekOuputControl *control, uint8_t *descriptor) {
  const bool bootFile = HasBootFile(*this);
  // Saving in place without a new boot file: the record stays as it is.
  if (!bootFile && control->WriteAll == 0)
    return ReadSectors(BootRecordSector, 1, descriptor);

  std::memset(descriptor, 0, kSectorBytes);
  if (!control->Allocator && bootFile)
    ReleaseBootExtents();
  OrvekISOMemMgr *allocator = control->RunAllocator();
  if (!allocator)
    return ISO_ERR_NO_SPACE;
  std::vector<uint8_t> catalog(kSectorBytes, 0);
  uint32_t catalogSector = 0, imageSector = 0;

  if (bootFile) {
    OrvekRAWFile *file = OpenRawFile(BootFilePath.GetData(), "rb");
    if (!file)
      return ISO_ERR_NOT_IMAGE;
    const int64_t length = SeekRawFile(file, 0, 2) == 0 ? GetRawFilePos(file) : -1;
    SeekRawFile(file, 0, 0);
    int result = length < 0 ? int(ISO_ERR_READ) : length > int64_t(UINT32_MAX) ? int(ISO_ERR_BAD_BOOT_IMAGE) : 0;
    // An empty boot file still gets a (zero) sector, so the entry points at
    // a sector of its own.
    const uint32_t sectors = std::max<uint32_t>(1, SectorsFor(uint64_t(std::max<int64_t>(length, 0))));
    if (result == 0)
      result = allocator->Allocate(nullptr, &catalogSector, 1);
    if (result == 0)
      result = allocator->Allocate(nullptr, &imageSector, sectors);
    if (result == 0) {
      FillValidationEntry(catalog.data());
      FillDefaultEntry(catalog.data() + kBootEntryBytes, BootMediaType, imageSector, BootLoadSegment, BootSectorCount,
                       BootSystemType);
      result = control->WriteAt(catalog.data(), uint64_t(catalogSector) * kSectorBytes, kSectorBytes);
    }
    if (result == 0)
      result = CopyBootFile(control, file, uint64_t(length), imageSector, sectors);
    CloseRawFile(file);
    if (result != 0)
      return result;
  } else {
    if (const int read = ReadSectors(BootCatalogSector, 1, catalog.data()))
      return read;
    BootImageSize = std::max<uint32_t>(1, SectorsFor(BootImageSize)) * kSectorBytes;
    const uint32_t sectors = BootImageSize / kSectorBytes;
    int result = allocator->Allocate(nullptr, &catalogSector, 1);
    if (result == 0)
      result = allocator->Allocate(nullptr, &imageSector, sectors);
    if (result != 0)
      return result;
    std::memset(catalog.data(), 0, kBootEntryBytes);
    FillValidationEntry(catalog.data());
    put_le32(catalog.data() + kBootEntryBytes + kBootEntryLoadRba, imageSector);

    std::vector<uint8_t> first(kSectorBytes);
    if ((result = ReadSectors(BootImageSector, 1, first.data())) != 0)
      return result;
    PatchBootInfoTable(first.data(), imageSector, sectors);
    if ((result = control->WriteAt(first.data(), uint64_t(imageSector) * kSectorBytes, kSectorBytes)) != 0)
      return result;
    if (sectors > 1 && (result = CopyImageSectors(control, imageSector + 1, BootImageSector + 1, sectors - 1)) != 0)
      return result;

    for (int i = 0; i < BootEntrySectors.GetCount(); ++i) {
      const uint32_t entrySectors = std::max<uint32_t>(1, SectorsFor(BootEntrySizes[i]));
      uint32_t entrySector = 0;
      if ((result = allocator->Allocate(nullptr, &entrySector, entrySectors)) != 0)
        return result;
      // The offsets come from the catalog as read, within its one sector.
      if (BootEntryOffsets[i] + 4 <= kSectorBytes)
        put_le32(catalog.data() + BootEntryOffsets[i], entrySector);
      if ((result = CopyImageSectors(control, entrySector, BootEntrySectors[i], entrySectors)) != 0)
        return result;
    }
    if ((result = control->WriteAt(catalog.data(), uint64_t(catalogSector) * kSectorBytes, kSectorBytes)) != 0)
      return result;
  }
  BuildBootRecordDescriptor(descriptor, catalogSector);
  return 0;
}
