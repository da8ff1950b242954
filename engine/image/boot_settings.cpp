// The boot image of an image object: the boot record read from the opened
// image, or a disk file set as boot image (the two exclude each other), how
// they are dropped, and how the boot image is exported to a ".bif" file.
#include <algorithm>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/boot_records.h"
#include "engine/image/image_node.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kChunkSectors = 64;
// The catalog and the boot record descriptor a boot file brings along.
constexpr int64_t kBootFileOverheadSectors = 2;

// Takes a boot file's sectors off the used count (what setting it added).
void ForgetBootFileSectors(OrvekISOControl &image) {
  if (!HasBootFile(image))
    return;
  image.AddUsedBytes(-int64_t(image.BootFileSize));
  image.AddUsedSectors(-kBootFileOverheadSectors);
}

// Writes the image's sectors [first, first + count) into file.
int WriteImageSectors(OrvekISOControl &image, OrvekRAWFile *file, uint32_t first, uint32_t count) {
  std::vector<uint8_t> buffer;
  for (uint32_t done = 0; done < count;) {
    const uint32_t chunk = std::min(kChunkSectors, count - done);
    buffer.resize(size_t(chunk) * kSectorBytes);
    if (const int read = image.ReadSectors(first + done, chunk, buffer.data()))
      return read;
    if (WriteRawFile(buffer.data(), 1, buffer.size(), file) != buffer.size())
      return ISO_ERR_CREATE_FILE;
    done += chunk;
  }
  return 0;
}

} // namespace

bool OrvekISOControl::HasBootImage() const { return (BootCatalogExtent && BootImageExtent) || HasBootFile(*this); }

int OrvekISOControl::ReleaseBootExtents() {
  if (BootCatalogExtent && Allocator.Release(BootCatalogExtent) == 0)
    AddUsedSectors(-1);
  if (BootImageExtent && Allocator.Release(BootImageExtent) == 0)
    AddUsedBytes(-int64_t(BootImageSize));
  for (int i = 0; i < BootEntryExtents.GetCount(); ++i)
    if (BootEntryExtents[i] && Allocator.Release(BootEntryExtents[i]) == 0)
      AddUsedBytes(-int64_t(BootEntrySizes[i]));
  BootCatalogExtent = nullptr;
  BootCatalogSector = 0;
  BootImageExtent = nullptr;
  BootImageSector = 0;
  BootImageSize = 0;
  BootEntryExtents.Clear();
  BootEntrySectors.Clear();
  BootEntrySizes.Clear();
  BootEntryOffsets.Clear();
  return 0;
}

int OrvekISOControl::SetBootImage(const char *path, uint32_t mediaType, uint32_t loadSegment, uint32_t sectorCount) {
  if (!path || !*path || !platform::FileExists(path) || platform::IsDirectory(path))
    return ISO_ERR_LOAD_FILE;
  const int64_t size = platform::FileSize(path);
  if (size < 0)
    return ISO_ERR_LOAD_FILE;
  if (size > int64_t(UINT32_MAX))
    return ISO_ERR_BAD_BOOT_IMAGE;
  ReleaseBootExtents();
  // Only what an earlier boot file added is taken off, so that setting and
  // removing boot files leaves the used count where it was.
  ForgetBootFileSectors(*this);
  BootFilePath = MakeText(path);
  BootFileSize = uint32_t(size);
  AddUsedBytes(size);
  AddUsedSectors(kBootFileOverheadSectors);
  BootMediaType = mediaType;
  BootLoadSegment = loadSegment;
  BootSectorCount = sectorCount;
  SetModified(1);
  return 0;
}

void OrvekISOControl::RemoveBootImage() {
  if (!HasBootImage())
    return;
  ReleaseBootExtents();
  ForgetBootFileSectors(*this);
  BootFilePath = MakeText("");
  BootFileSize = 0;
  SetModified(1);
}

int OrvekISOControl::ExportBootImage(const char *path, int) {
  if (!path || !*path)
    return ISO_ERR_CREATE_FILE;
  if (HasBootFile(*this))
    return platform::CopyFileKeepTimes(BootFilePath.GetData(), path) ? 0 : int(ISO_ERR_CREATE_FILE);
  if (!BootCatalogExtent)
    return ISO_ERR_NO_BOOT;
  OrvekRAWFile *file = OpenRawFile(path, "wb");
  if (!file)
    return ISO_ERR_CREATE_FILE;
  const int result = WriteImageSectors(*this, file, BootImageSector, (BootImageSize + kSectorBytes - 1) / kSectorBytes);
  CloseRawFile(file);
  // A half-written export is not left behind looking like a boot image.
  if (result != 0)
    platform::RemoveFile(path);
  return result;
}
