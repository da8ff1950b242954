// Writing the UDF file entries and directory streams of the tree. A folder
// is written after everything below it, so its unique id is the largest of
// its subtree; its child folders' parent entries are written by the folder
// once its own file entry has its place.
#include "engine/writer/udf_entries.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_file_time.h"
#include "engine/writer/udf_descriptors.h"
#include "engine/image/udf_tag.h"
#include "engine/writer/udf_xbox_nodes.h"
#include "platform/sector_geometry.h"

namespace {

// Logical blocks count from the run's partition start, which nothing the
// volume points to lies in front of.
uint32_t LogicalBlock(const OutputRunState &run, uint32_t sector) { return sector - run.UdfPartitionStart; }

// Writes a file entry into the sector at entry. Fills facts' unique id and
// takes it from the run when the write succeeded.
int StoreFileEntry(RecordTarget &target, const PlacedSectors &entry, UdfEntryFacts &facts) {
  uint8_t sector[kSectorBytes] = {};
  facts.UniqueId = target.Run.UdfUniqueId;
  FillUdfFileEntry(sector, facts, LogicalBlock(target.Run, entry.Start));
  const int stored = target.StoreDirectory(entry, sector);
  if (stored == 0)
    ++target.Run.UdfUniqueId;
  return stored;
}

// Fills the caller's slot with the entry naming node in its parent's stream.
void FillChildIdentifier(OutputRunState &run, const OrvekISONodeObject *node, uint8_t characteristics,
                         uint32_t entryBlock, uint8_t *slot) {
  if (slot)
    FillUdfFileIdentifier(slot, characteristics, entryBlock, UdfIdentifierName(run.UdfNames.Of(node).c_str()));
}

// The root ICB the caller puts into the file set descriptor: length, block
// and partition of the root's file entry; the rest of its record untouched.
void FillRootIcb(uint8_t *slot, uint32_t entryBlock) {
  put_le32(slot, kSectorBytes);
  put_le32(slot + 4, entryBlock);
  put_le16(slot + 8, 0);
}

// Writes the parent entries of the child folders (into the first 40 bytes
// their streams left free). Returns 0 or the first failure; linkCount grows
// by one per entry written.
int PatchChildParents(RecordTarget &target, const UdfFolderFrame &frame, uint32_t entryBlock, uint16_t &linkCount) {
  for (int i = 0; i < frame.Dir.UdfLinks.GetCount(); ++i) {
    uint8_t parent[kUdfParentEntryBytes];
    FillUdfFileIdentifier(parent, UDF_FID_DIRECTORY | UDF_FID_PARENT, entryBlock, std::string());
    TagUdfFileIdentifier(parent, frame.ChildStreamBlocks[size_t(i)]);
    const int patched = target.PatchLink(frame.Dir.UdfLinks[i], parent, kUdfParentEntryBytes);
    if (patched != 0)
      return patched;
    if (linkCount < UINT16_MAX)
      ++linkCount;
  }
  return 0;
}

bool HasName(const OrvekISONodeObject *node) { return node->Name.GetData() && node->Name[0]; }

// Places a folder's stream and stores it in whole sectors: every identifier
// tagged with the block in which it begins (one may run over a sector end),
// and, for the root (ownEntry set), its parent entry naming the root itself.
int StoreStream(RecordTarget &target, std::vector<uint8_t> &stream, const std::vector<uint32_t> &offsets,
                const uint32_t *ownEntry, PlacedSectors &run) {
  const int taken = target.Allocate(uint32_t((stream.size() + kSectorBytes - 1) / kSectorBytes), run);
  if (taken != 0)
    return taken;
  const uint32_t streamBlock = LogicalBlock(target.Run, run.Start);
  if (ownEntry) {
    FillUdfFileIdentifier(stream.data(), UDF_FID_DIRECTORY | UDF_FID_PARENT, *ownEntry, std::string());
    TagUdfFileIdentifier(stream.data(), streamBlock);
  }
  for (const uint32_t offset : offsets)
    TagUdfFileIdentifier(stream.data() + offset, streamBlock + offset / kSectorBytes);
  stream.resize(size_t(run.Count) * kSectorBytes, 0);
  return target.StoreDirectory(run, stream.data());
}

// The children's identifiers, packed back to back behind the parent entry;
// offsets gets where each begins.
int WriteChildren(OrvekISONodeTree *folder, RecordTarget &target, UdfFolderFrame &frame, std::vector<uint8_t> &stream,
                  std::vector<uint32_t> &offsets) {
  SortChildrenByName(folder, false);
  for (OrvekISONodeObject *child : folder->Children) {
    uint8_t slot[kUdfIdentifierSlotBytes] = {};
    const int written = WriteUdfNode(child, target, slot, &frame);
    if (written != 0)
      return written;
    offsets.push_back(uint32_t(stream.size()));
    stream.insert(stream.end(), slot, slot + UdfFileIdentifierLength(slot));
  }
  return 0;
}

} // namespace

void NodeUdfTimestamp(const OrvekISONodeObject *node, uint8_t *out) {
  uint8_t date[7] = {};
  std::memcpy(date, node->Date, sizeof node->Date);
  platform::FileTime time;
  ConvertIsoDateToFileTime(date, &time);
  const std::time_t seconds = std::time_t(time.seconds);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  MakeUdfTimestamp(out, utc);
}

int WriteUdfNode(OrvekISONodeObject *node, RecordTarget &target, uint8_t *slot, UdfFolderFrame *parent) {
  if (node->IsFolder())
    return WriteUdfFolder(static_cast<OrvekISONodeTree *>(node), target, slot, parent);
  return WriteUdfFile(static_cast<OrvekISONodeFile *>(node), target, slot);
}

int WriteUdfFolder(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *slot, UdfFolderFrame *parent) {
  OutputRunState &run = target.Run;
  PlacedSectors entry, streamRun;
  int result = !parent || HasName(folder) ? target.Allocate(1, entry) : run.RefuseNameless(folder);
  if (result == 0) {
    const uint32_t entryBlock = LogicalBlock(run, entry.Start);
    UdfFolderFrame frame;
    const _PARENT_DIR_CONTROL *above = run.TopParentDir();
    frame.Dir.Level = above ? above->Level + 1 : 0;
    run.PushParentDir(&frame.Dir);
    // The parent entry's 40 bytes stay zero until it is known (the root
    // fills its own; any other folder's parent patches it later).
    std::vector<uint8_t> stream(kUdfParentEntryBytes, 0);
    std::vector<uint32_t> offsets;
    result = WriteChildren(folder, target, frame, stream, offsets);
    run.PopParentDir();

    const uint32_t length = uint32_t(stream.size());
    if (result == 0 && (result = StoreStream(target, stream, offsets, parent ? 0 : &entryBlock, streamRun)) == 0)
      folder->Size = length;
    uint16_t linkCount = 1;
    if (result == 0)
      result = PatchChildParents(target, frame, entryBlock, linkCount);
    if (result == 0) {
      UdfEntryFacts facts;
      facts.FileType = UDF_FILE_TYPE_DIRECTORY;
      facts.LinkCount = linkCount;
      facts.Length = length;
      facts.FirstBlock = LogicalBlock(run, streamRun.Start);
      NodeUdfTimestamp(folder, facts.Timestamp);
      result = StoreFileEntry(target, entry, facts);
    }
    if (result == 0) {
      ++run.UdfDirectoryCount;
      if (parent) {
        parent->Dir.UdfLinks.Add(target.LinkInto(streamRun, 0));
        parent->ChildStreamBlocks.push_back(LogicalBlock(run, streamRun.Start));
        FillChildIdentifier(run, folder, UDF_FID_DIRECTORY, entryBlock, slot);
      } else if (slot) {
        FillRootIcb(slot, entryBlock);
      }
      return 0;
    }
  }
  run.ReportNodeError(folder, result);
  if (entry.Extent)
    target.Release(entry);
  if (streamRun.Extent)
    target.Release(streamRun);
  return result;
}

int WriteUdfFile(OrvekISONodeFile *file, RecordTarget &target, uint8_t *slot) {
  OutputRunState &run = target.Run;
  PlacedSectors entry, empty;
  int result = HasName(file) ? target.Allocate(1, entry) : run.RefuseNameless(file);
  if (result == 0 && file->Size > 0)
    result = EnsureDataPlaced(file, target);
  if (result == 0 && file->Size == 0)
    result = PlaceEmptyFile(file, target, empty);
  if (result == 0) {
    UdfEntryFacts facts;
    facts.FileType = UDF_FILE_TYPE_FILE;
    facts.Length = file->Size;
    facts.FirstBlock = LogicalBlock(run, file->PlacedSector);
    NodeUdfTimestamp(file, facts.Timestamp);
    result = StoreFileEntry(target, entry, facts);
  }
  if (result == 0) {
    ++run.UdfFileCount;
    FillChildIdentifier(run, file, 0, LogicalBlock(run, entry.Start), slot);
    return 0;
  }
  run.ReportNodeError(file, result);
  if (entry.Extent)
    target.Release(entry);
  return result;
}
