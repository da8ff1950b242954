// What the image's current volume refers to on disc, held while a save in
// place writes the new one. The directories are read from the image itself
// (not from the tree, which may have been read through the other tree, or
// edited), so every sector the old volume's readers would visit is found.
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "Torvekisoobject.h"
#include "Torvekisoobjtree.h"
#include "byte_order.h"
#include "save_in_place.h"
#include "susp.h"

namespace {

constexpr uint32_t kSectorBytes = 2048;
constexpr uint32_t kRootRecordOffset = 156;
// Bounds for a hostile or broken volume: directories visited, and the
// sectors one directory may have.
constexpr size_t kMaxDirectories = size_t(1) << 20;
constexpr uint32_t kMaxDirectorySectors = 1u << 15;
constexpr uint8_t kRecordDirectory = 2;

uint64_t SectorsFor(uint64_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }

class OldTreeWalk {
public:
  OldTreeWalk(OrvekISOControl &image, HeldSectors &held)
      : image_(image), held_(held), read_(image.MakeSectorReader()) {}

  // Holds the path tables and the whole directory tree of the descriptor.
  void HoldDescriptor(uint32_t sector) {
    uint8_t descriptor[kSectorBytes];
    if (sector == 0 || image_.ReadSectors(sector, 1, descriptor) != 0)
      return;
    const uint64_t tableSectors = SectorsFor(get_le32(descriptor + 132));
    if (tableSectors > 0 && tableSectors <= kMaxDirectorySectors) {
      held_.Hold(get_le32(descriptor + 140), uint32_t(tableSectors));
      held_.Hold(get_be32(descriptor + 148), uint32_t(tableSectors));
    }
    const uint8_t *root = descriptor + kRootRecordOffset;
    queue_.push_back(Directory{get_le32(root + 2) + root[1], get_le32(root + 10)});
    while (!queue_.empty() && visited_.size() < kMaxDirectories) {
      const Directory next = queue_.front();
      queue_.pop_front();
      if (visited_.insert(next.sector).second)
        HoldDirectory(next);
    }
    queue_.clear();
  }

private:
  struct Directory {
    uint32_t sector;
    uint32_t size;
  };

  void HoldDirectory(const Directory &directory) {
    const uint64_t sectors = SectorsFor(directory.size);
    if (sectors == 0 || sectors > kMaxDirectorySectors)
      return;
    held_.Hold(directory.sector, uint32_t(sectors));
    std::vector<uint8_t> bytes(size_t(sectors) * kSectorBytes);
    if (image_.ReadSectors(directory.sector, uint32_t(sectors), bytes.data()) != 0)
      return;
    // Records never span sectors: a zero length byte or a record that does
    // not fit means the rest of the sector is padding.
    for (size_t sector = 0; sector < sectors; ++sector) {
      const size_t end = (sector + 1) * kSectorBytes;
      for (size_t at = sector * kSectorBytes; at < end;) {
        const uint8_t *record = bytes.data() + at;
        const size_t length = record[0];
        if (length < 34 || at + length > end || 33u + record[32] > length)
          break;
        HoldRecord(record);
        at += length;
      }
    }
  }

  void HoldRecord(const uint8_t *record) {
    std::vector<uint32_t> blocks;
    SuspContinuationBlocks(record, read_, blocks);
    for (uint32_t block : blocks)
      held_.Hold(block, 1);
    const uint32_t extent = get_le32(record + 2);
    const uint32_t size = get_le32(record + 10);
    const uint8_t attributeSectors = record[1];
    if (record[25] & kRecordDirectory) {
      const bool dotOrParent = record[32] == 1 && record[33] <= 1;
      if (!dotOrParent)
        queue_.push_back(Directory{extent + attributeSectors, size});
      return;
    }
    const uint64_t sectors = attributeSectors + SectorsFor(size);
    if (size > 0 && sectors <= UINT32_MAX)
      held_.Hold(extent, uint32_t(sectors));
  }

  OrvekISOControl &image_;
  HeldSectors &held_;
  SectorReader read_;
  std::deque<Directory> queue_;
  std::unordered_set<uint32_t> visited_;
};

// Directories the tree still holds (after an earlier save without a
// reopen) are given up by the ISO 9660 pass before their new place is
// taken; their owner's count of used sectors goes when they are freed.
// Held after the walk, so that this is the last reference released.
void HoldDirectoryNodes(OrvekISONodeTree *folder, HeldSectors &held, int depth) {
  if (depth > OrvekISONodeTree::kMaxDepth)
    return;
  if (folder->Extent)
    held.HoldUsed(folder->Extent, folder->SectorCount);
  for (OrvekISONodeObject *child : folder->Children)
    if (child->IsFolder())
      HoldDirectoryNodes(static_cast<OrvekISONodeTree *>(child), held, depth + 1);
}

} // namespace

void HoldOldVolume(OrvekISOControl &image, HeldSectors &held) {
  OldTreeWalk walk(image, held);
  walk.HoldDescriptor(image.PrimarySector);
  walk.HoldDescriptor(image.SupplementarySector);
  if (image.Root)
    HoldDirectoryNodes(image.Root, held, 0);
  // A boot file set since the open gives the old catalog and image up
  // during the run; the old boot record still points there.
  if (image.BootCatalogExtent)
    held.HoldUsed(image.BootCatalogExtent, 1);
  if (image.BootImageExtent)
    held.HoldUsed(image.BootImageExtent, uint32_t(SectorsFor(image.BootImageSize)));
}
