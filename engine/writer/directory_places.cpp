// Placing every directory of a tree before anything else of it: each folder's
// records are measured (the same code fills them as when they are written,
// only into scratch space), its directories sized by the rule of
// DirectoryFill, and the directories placed parents first, followed by the
// Rock Ridge continuation blocks the run will fill. So a directory always
// lies in front of what it lists, and a continuation block behind its
// directory and in front of the data of its file, which readers that stream
// an image from front to back rely on.
#include <vector>

#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/continuation_areas.h"
#include "engine/writer/directory_buffer.h"
#include "engine/writer/record_fill.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "engine/writer/system_use_entries.h"

namespace {

// Continuation blocks that keep nothing but are counted: laying every area
// out against them, in the order the writer builds the areas, shows how
// much of each stays in its record and how many blocks the run will use.
class CountingSink final : public ContinuationSink {
public:
  uint32_t &BlockSector() override { return sector_; }
  uint32_t &BlockFill() override { return fill_; }
  int NewBlock() override {
    sector_ = ++blocks_;
    fill_ = 0;
    return 0;
  }
  int WriteInBlock(uint32_t, uint32_t, const uint8_t *, uint32_t) override { return 0; }
  uint32_t Blocks() const { return blocks_; }

private:
  uint32_t sector_ = 0;
  uint32_t fill_ = 0;
  uint32_t blocks_ = 0;
};

// A target that only measures: record writers run against it fill their
// records with the lengths they will have; it places and writes nothing.
class MeasuringTarget final : public RecordTarget {
public:
  explicit MeasuringTarget(OutputRunState &run) : RecordTarget(run) {}

  int BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName, _bufferPtr<char> &area,
                     uint32_t &length) override {
    const int built = ::BuildSystemUse(node, nullptr, recordOffset, area, length, withName, kSystemUseRecordLimit);
    if (built != 0 || recordOffset + length <= kMaxRecordLength)
      return built;
    // The area opens with "RR"; the entries behind it are laid out again
    // as the writer will lay them.
    const auto *bytes = reinterpret_cast<const uint8_t *>(area.GetData());
    SystemUseEntries entries;
    entries.Flags() = bytes[4];
    for (uint32_t at = kRockRidgeRRBytes; at + 3 <= length && bytes[at + 2] != 0; at += bytes[at + 2])
      entries.Add(bytes + at, bytes[at + 2]);
    std::vector<uint8_t> record;
    const int split = SplitIntoContinuationAreas(entries, sink_, recordOffset, kSystemUseRecordLimit, record);
    if (split != 0)
      return split;
    length = uint32_t(record.size());
    return 0;
  }
  uint32_t ContinuationBlocks() const { return sink_.Blocks(); }

  int WriteChild(OrvekISONodeObject *, uint8_t *, uint8_t *) override { return ISO_ERR_FAILED; }
  int Allocate(uint32_t, PlacedSectors &) override { return ISO_ERR_FAILED; }
  void Release(const PlacedSectors &) override {}
  int StoreDirectory(const PlacedSectors &, const uint8_t *) override { return ISO_ERR_FAILED; }
  ParentLink LinkInto(const PlacedSectors &, uint32_t) override { return {}; }
  int PatchLink(const ParentLink &, const uint8_t *, uint32_t) override { return ISO_ERR_FAILED; }
  int StoreProviderData(OrvekISONodeFile *, const PlacedSectors &, uint32_t) override { return ISO_ERR_FAILED; }
  int StoreDiskFile(OrvekISONodeFile *, OrvekRAWFile *, const PlacedSectors &, uint32_t) override {
    return ISO_ERR_FAILED;
  }
  int StoreImageSectors(OrvekISONodeFile *, const PlacedSectors &, uint32_t, uint64_t) override {
    return ISO_ERR_FAILED;
  }
  int StoreNodeData(OrvekISONodeFile *, const PlacedSectors &, uint64_t) override { return ISO_ERR_FAILED; }
  int JoinKeptData(OrvekISONodeFile *) override { return ISO_ERR_FAILED; }

private:
  CountingSink sink_;
};

struct SizedFolder {
  OrvekISONodeTree *folder;
  uint32_t isoSectors;
  uint32_t jolietSectors;
};

// Record lengths of one node, from the first byte of each scratch record.
struct RecordLengths {
  uint8_t iso[2 * kMaxRecordLength] = {};
  uint8_t joliet[2 * kMaxRecordLength] = {};
};

// Sizes folder's directories and those below it, building every record's
// Rock Ridge area in the order the writer will: the folder's ".", its
// children in order (a child folder with everything below it, ending with
// that folder's own record), and last the folder's own record, whose
// lengths are handed back. sized lists the folders in pre-order.
int SizeFolders(OrvekISONodeTree *folder, MeasuringTarget &measure, uint32_t parentLinkSystemUse,
                std::vector<SizedFolder> &sized, RecordLengths &own) {
  FolderPlan plan;
  int result = PlanFolderDots(folder, measure, parentLinkSystemUse, plan);
  if (result != 0)
    return result;
  const size_t slot = sized.size();
  sized.push_back(SizedFolder{folder, 0, 0});
  SortChildren(folder);
  DirectoryFill iso(plan.dotLength + plan.dotDotLength);
  DirectoryFill joliet(2 * 34);
  for (OrvekISONodeObject *child : folder->Children) {
    RecordLengths lengths;
    if (child->IsFolder())
      result = SizeFolders(static_cast<OrvekISONodeTree *>(child), measure, plan.linkSystemUse, sized, lengths);
    else
      result = FillFileRecords(static_cast<OrvekISONodeFile *>(child), measure, 0, 0, 0, lengths.iso, lengths.joliet);
    if (result != 0)
      return result;
    // A file whose records name several extents has one record for each.
    const uint32_t records =
        child->IsFolder() ? 1 : FileRecordCount(static_cast<OrvekISONodeFile *>(child), measure.Run);
    for (uint32_t i = 0; i < records; ++i) {
      iso.Place(lengths.iso[0]);
      if (plan.joliet)
        joliet.Place(lengths.joliet[0]);
    }
  }
  sized[slot].isoSectors = iso.Sectors();
  sized[slot].jolietSectors = plan.joliet ? joliet.Sectors() : 0;
  return FillFolderRecords(folder, measure, plan, DirectoryPlacement{}, own.iso, own.joliet);
}

} // namespace

int PlaceDirectories(OrvekISONodeTree *root, RecordTarget &target) {
  MeasuringTarget measure(target.Run);
  std::vector<SizedFolder> sized;
  RecordLengths rootRecords;
  int result = SizeFolders(root, measure, 0, sized, rootRecords);
  if (result != 0)
    return result;
  auto &places = target.Run.DirectoryPlaces;
  places.clear();
  for (const SizedFolder &entry : sized)
    target.ForgetOldDirectory(entry.folder);
  // The directories one behind the other, parents first, and behind them
  // the continuation blocks: in front of all new file data, behind every
  // directory that leads to them.
  std::vector<uint32_t> counts;
  for (const SizedFolder &entry : sized)
    counts.push_back(entry.isoSectors);
  counts.push_back(measure.ContinuationBlocks());
  std::vector<PlacedSectors> runs;
  if ((result = target.AllocateSeries(counts, runs)) != 0)
    return result;
  for (size_t i = 0; i < sized.size(); ++i)
    places[sized[i].folder].Iso = runs[i];
  target.Run.ContinuationReserve = runs.back();
  target.Run.ContinuationReserveUsed = 0;
  counts.clear();
  for (const SizedFolder &entry : sized)
    counts.push_back(entry.jolietSectors);
  if ((result = target.AllocateSeries(counts, runs)) != 0)
    return result;
  for (size_t i = 0; i < sized.size(); ++i)
    if (sized[i].jolietSectors)
      places[sized[i].folder].Joliet = runs[i];
  for (const SizedFolder &entry : sized) {
    const DirectoryPlacement &placed = places[entry.folder];
    target.AdoptDirectory(entry.folder, entry.jolietSectors ? placed.Joliet : placed.Iso);
  }
  return 0;
}
