// Writing the Xbox directories of the tree, children before their folder.
#include "engine/writer/xbox_entries.h"

#include <string>
#include <vector>

#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/writer/udf_xbox_nodes.h"
#include "engine/writer/xbox_layout.h"
#include "platform/sector_geometry.h"

namespace {

uint8_t EntryAttributes(const OrvekISONodeObject *node, uint8_t kind) {
  // kind is XBOX_ATTR_DIRECTORY for a folder or 0 for a file. The node's hidden attribute is
  // carried over as the entry's hidden bit.
  return uint8_t(kind | ((node->Attributes & NODE_ATTR_HIDDEN) ? XBOX_ATTR_HIDDEN : 0));
}

// A node with a null name gets an entry with an empty name.
std::string NameOf(const OrvekISONodeObject *node) { return node->Name.GetData() ? node->Name.GetData() : ""; }

int WriteXboxNode(OrvekISONodeObject *node, RecordTarget &target, uint8_t *slot) {
  if (node->IsFolder())
    return WriteXboxFolder(static_cast<OrvekISONodeTree *>(node), target, slot);
  return WriteXboxFile(static_cast<OrvekISONodeFile *>(node), target, slot);
}

} // namespace

int WriteXboxFolder(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *slot) {
  // The entries must come in name order, because LayOutXboxDirectory builds its search tree from
  // their indices.
  SortChildrenByName(folder, false);
  std::vector<std::string> entries;
  int result = 0;
  for (OrvekISONodeObject *child : folder->Children) {
    uint8_t entry[kXboxEntryMaxBytes];
    // Each child's subtree is written before this folder's stream. A failure stops the loop, and
    // this folder then reports it too.
    if ((result = WriteXboxNode(child, target, entry)) != 0)
      break;
    entries.emplace_back(reinterpret_cast<const char *>(entry), XboxEntryLength(entry));
  }
  std::vector<uint8_t> stream;
  uint32_t size = 0;
  // Subtree offsets reach 256 KiB into a stream; a larger directory cannot
  // be linked and does not fit the file system.
  if (result == 0 && !LayOutXboxDirectory(entries, stream, size))
    result = ISO_ERR_NO_SPACE;
  PlacedSectors run;
  // The stream is always a whole number of sectors, so the division is exact.
  if (result == 0)
    result = target.Allocate(uint32_t(stream.size() / kSectorBytes), run);
  if (result == 0)
    result = target.StoreDirectory(run, stream.data());
  if (result == 0) {
    // Size is the stream's used bytes, not its sector-rounded length. An empty folder gets one
    // full sector.
    folder->Size = size;
    FillXboxEntry(slot, run.Start, size, EntryAttributes(folder, XBOX_ATTR_DIRECTORY), NameOf(folder));
    return 0;
  }
  target.Run.ReportNodeError(folder, result);
  // Only a run that was actually allocated is released.
  if (run.Extent)
    target.Release(run);
  return result;
}

int WriteXboxFile(OrvekISONodeFile *file, RecordTarget &target, uint8_t *slot) {
  PlacedSectors empty;
  // A non-empty file needs its data placed by this run. An empty file instead gets a sector of its
  // own below, so its entry still points at a sector.
  int result = file->Size > 0 ? EnsureDataPlaced(file, target) : 0;
  if (result == 0 && file->Size == 0)
    result = PlaceEmptyFile(file, target, empty);
  if (result != 0) {
    target.Run.ReportNodeError(file, result);
    return result;
  }
  FillXboxEntry(slot, file->PlacedSector, file->Size, EntryAttributes(file, 0), NameOf(file));
  return 0;
}
