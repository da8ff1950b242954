#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_container.h"
#include "engine/image/open_image.h"
#include "fuzz/memory_file.h"

namespace {

// Reads the first bytes of every file of the tree, as extraction would,
// after giving each folder's children their 8.3 names.
void ReadFiles(OrvekISONodeTree *folder, int depth) {
  if (depth > OrvekISONodeTree::kMaxDepth + 1)
    return;
  std::vector<uint8_t> buffer(4096);
  folder->NameChildren(); // 8.3 names of hostile names, made as a save or a view would
  for (OrvekISONodeObject *child : folder->Children) {
    if (child->IsFolder())
      ReadFiles(static_cast<OrvekISONodeTree *>(child), depth + 1);
    else
      static_cast<OrvekISONodeFile *>(child)->ReadData(buffer.data(), 0, std::min<uint32_t>(child->Size, 4096));
  }
}

} // namespace

int FuzzIsoImage(const uint8_t *data, size_t size) {
  std::string path = FillMemoryFile(data, size, 16 * 2048);
  OrvekISOControl image;
  if (OpenImageFromReader(image, new OrvekISOFile(), path.c_str(), nullptr, nullptr) == 0 && image.Root)
    ReadFiles(image.Root, 0);
  return 0;
}
