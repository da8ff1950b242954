#include "engine/image/unread_data.h"

#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "platform/sector_geometry.h"

namespace {

std::string UnreadText(const std::string &what, const std::string &where) {
  return "'" + what + "' could not be read whole: " + where + " of the image could not be read";
}

bool Holds(uint32_t start, uint64_t bytes, uint32_t sector) {
  return sector >= start && sector - start < SectorsForWide(bytes);
}

// The node of the opened image whose data (a file) or directory (a folder)
// holds sector; null when none does. Nodes added since the open hold no
// sector of the image. The walk keeps its own list of folders to visit, so
// no depth of tree can exhaust the stack.
const OrvekISONodeObject *NodeHoldingSector(const OrvekISONodeTree *root, uint32_t sector) {
  std::vector<const OrvekISONodeTree *> folders;
  if (root != nullptr)
    folders.push_back(root);
  while (!folders.empty()) {
    const OrvekISONodeTree *folder = folders.back();
    folders.pop_back();
    if (!(folder->State & NODE_STATE_NEW) && Holds(folder->StartSector, folder->Size, sector))
      return folder;
    for (const OrvekISONodeObject *child : folder->Children) {
      if (child->IsFolder()) {
        folders.push_back(static_cast<const OrvekISONodeTree *>(child));
        continue;
      }
      if (child->State & NODE_STATE_NEW)
        continue;
      for (const ImageDataRun &run : child->ImageDataRuns())
        if (Holds(run.Sector, run.Bytes, sector))
          return child;
    }
  }
  return nullptr;
}

} // namespace

int NoteUnreadData(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count) {
  std::string where = "sectors " + std::to_string(first) + "-" + std::to_string(uint64_t(first) + count - 1);
  std::vector<char> sector(image.SectorSize);
  for (uint32_t i = 0; i < count; ++i)
    if (image.ReadSectors(first + i, 1, sector.data()) != 0) {
      where = "sector " + std::to_string(first + i);
      break;
    }
  image.LastErrorText = UnreadText(GetNodePath(node, false), where);
  return ISO_ERR_READ;
}

std::string UnreadSectorText(const std::string &what, uint32_t sector) {
  return UnreadText(what, "sector " + std::to_string(sector));
}

std::string UnreadFileText(const std::string &what) { return "'" + what + "' could not be read whole"; }

std::string UnreadImageSectorText(const OrvekISOControl &image, uint32_t sector) {
  const OrvekISONodeObject *node = NodeHoldingSector(image.Root, sector);
  return UnreadSectorText(GetNodePath(node ? node : image.Root, false), sector);
}
