/*
 * Opens expanded sectors behind a zeroed 32 KB system area as an ISO image, then walks the tree as
 * extraction does, naming each folder's children, reading Rock Ridge POSIX fields and reading file
 * data under byte budgets; OpenAndSaveInPlace instead marks the image modified and saves it in
 * place.
 */
#include "fuzz/tree_walk.h"

#include <algorithm>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_container.h"
#include "engine/image/open_image.h"
#include "engine/image/rock_ridge_posix.h"
#include "fuzz/memory_file.h"

namespace {

// A crafted entry may claim 4 GiB of holes that read as zeros: reading is
// bounded so that one input stays quick.
constexpr uint64_t kMaxBytesPerFile = 256u << 10;
// At 256 KiB per file, this 2 MiB budget covers the full data of eight files; later files get less
// or nothing.
constexpr uint64_t kMaxBytesPerImage = 2u << 20;

struct Walk {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(OrvekISONodeFile::kChunkBytes);
  uint64_t budget = kMaxBytesPerImage;

  void ReadFile(OrvekISONodeFile *file) {
    // The budget is charged before the reads, so a file whose read fails still uses up its share.
    const uint64_t size = std::min<uint64_t>({file->Size, kMaxBytesPerFile, budget});
    budget -= size;
    for (uint64_t at = 0; at < size;) {
      const uint32_t count = uint32_t(std::min<uint64_t>(size - at, buffer.size()));
      if (file->ReadData(buffer.data(), at, count) != 0)
        return; // as extraction does: the file fails, the walk goes on
      at += count;
    }
  }

  void Folder(OrvekISONodeTree *folder, int depth) {
    // Going one level past kMaxDepth lets the tree's own depth limit be reached, while any deeper
    // chain still stops here.
    if (depth > OrvekISONodeTree::kMaxDepth + 1)
      return;
    folder->NameChildren();
    for (OrvekISONodeObject *child : folder->Children) {
      // What extraction reads of a Rock Ridge record besides its data.
      (void)ReadRockRidgePosix(*child);
      if (child->IsFolder())
        Folder(static_cast<OrvekISONodeTree *>(child), depth + 1);
      else
        ReadFile(static_cast<OrvekISONodeFile *>(child));
    }
  }
};

} // namespace

void WalkAndExtract(OrvekISOControl &image) {
  if (!image.Root)
    return;
  Walk walk;
  walk.Folder(image.Root, 0);
}

int OpenAndWalk(const uint8_t *data, size_t size) { return OpenAndWalkSectors(ExpandSectors(data, size)); }

int OpenAndWalkSectors(const std::vector<uint8_t> &sectors) {
  // The 16 zeroed sectors in front move input sector 0 to sector 16, where ISO 9660 volume
  // descriptors begin.
  std::string path = FillMemoryFile(sectors.data(), sectors.size(), 16 * 2048);
  OrvekISOControl image;
  const int opened = OpenImageFromReader(image, new OrvekISOFile(), path.c_str(), nullptr, nullptr);
  if (opened == 0)
    WalkAndExtract(image);
  return opened;
}

void OpenAndSaveInPlace(const std::vector<uint8_t> &sectors) {
  std::string path = FillMemoryFile(sectors.data(), sectors.size(), 16 * 2048);
  OrvekISOControl image;
  if (OpenImageFromReader(image, new OrvekISOFile(), path.c_str(), nullptr, nullptr) != 0)
    return;
  image.SetModified(1);
  image.SaveInPlace(nullptr, 0);
}
