// BuildSystemUse and BuildSystemUseForDisc: one way of making an area, two
// places for its continuation blocks (sectors of an image file written
// through the output control, or stored copies in the virtual disc).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisomemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/continuation_areas.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "engine/writer/system_use_entries.h"
#include "platform/sector_geometry.h"

namespace {

const uint8_t kZeroBlock[kSectorBytes] = {};

// Blocks are sectors of the output file. The run's reserve (set aside
// behind the directories) is used first, then the run's allocator.
class ImageFileContinuations final : public ContinuationSink {
public:
  explicit ImageFileContinuations(OrvekOuputControl &control) : control_(control) {}

  uint32_t &BlockSector() override { return control_.ContinuationSector; }
  uint32_t &BlockFill() override { return control_.ContinuationFill; }

  int NewBlock() override {
    uint32_t sector = control_.TakeContinuationBlock();
    if (sector == 0) {
      OrvekISOMemMgr *allocator = control_.RunAllocator();
      _SECTOR_EXTENT *extent = nullptr;
      if (!allocator || allocator->Allocate(&extent, &sector, 1) != 0)
        return ISO_ERR_NO_SPACE;
    }
    // The block starts zeroed: the areas packed into it need not fill it,
    // and a save in place must not leave what the sector held before.
    if (control_.WriteAt(kZeroBlock, uint64_t(sector) * kSectorBytes, kSectorBytes) != 0)
      return ISO_ERR_FAILED;
    control_.ContinuationSector = sector;
    control_.ContinuationFill = 0;
    return 0;
  }

  int WriteInBlock(uint32_t sector, uint32_t offset, const uint8_t *bytes, uint32_t length) override {
    return control_.WriteAt(bytes, uint64_t(sector) * kSectorBytes + offset, length) != 0 ? ISO_ERR_FAILED : 0;
  }

private:
  OrvekOuputControl &control_;
};

// Blocks are extents of the virtual disc holding a zeroed stored copy that
// the entries are patched into.
class DiscContinuations final : public ContinuationSink {
public:
  explicit DiscContinuations(OrvekCDOuputControl &control) : control_(control) {}

  uint32_t &BlockSector() override { return control_.ContinuationSector; }
  uint32_t &BlockFill() override { return control_.ContinuationFill; }

  int NewBlock() override {
    OrvekCDMemMgr *disc = control_.Disc;
    if (!disc)
      return ISO_ERR_FAILED;
    _CD_SECTOR_EXTENT *extent = nullptr;
    uint32_t sector = control_.TakeContinuationBlock();
    if (sector != 0) {
      extent = disc->FindExtent(sector);
    } else if (disc->Allocate(&extent, &sector, 1) != 0) {
      return ISO_ERR_NO_SPACE;
    }
    if (!extent)
      return ISO_ERR_FAILED;
    // A reserved run gets its stored copy at its first block; the later
    // blocks of the run patch into the same copy.
    if (!std::holds_alternative<TempBlockSource>(extent->Source)) {
      const std::vector<uint8_t> zeros(size_t(extent->Length) * kSectorBytes);
      if (disc->SetSource(extent, CopiedBlock{zeros.data(), uint32_t(zeros.size())}) != 0)
        return ISO_ERR_FAILED;
    }
    control_.ContinuationExtent = extent;
    control_.ContinuationSector = sector;
    control_.ContinuationFill = 0;
    return 0;
  }

  int WriteInBlock(uint32_t sector, uint32_t offset, const uint8_t *bytes, uint32_t length) override {
    _CD_SECTOR_EXTENT *extent = control_.Disc ? control_.Disc->FindExtent(sector) : nullptr;
    if (!extent)
      return ISO_ERR_FAILED;
    const uint32_t within = (sector - extent->Start) * kSectorBytes + offset;
    return control_.Disc->PatchExtent(extent, within, bytes, length) != 0 ? ISO_ERR_FAILED : 0;
  }

private:
  OrvekCDOuputControl &control_;
};

// A folder's area is built twice in a run ("." first, its record in its
// parent last) and a file's once; the root has no record in a parent.
bool LastBuildOfRun(const OrvekISONodeObject *node, int withName) {
  return withName != 0 || node->GetParent() == nullptr;
}

void Deliver(const uint8_t *bytes, size_t length, _bufferPtr<char> &out, uint32_t &outLength) {
  out = _bufferPtr<char>(int(std::max<size_t>(length, 1)));
  std::copy(bytes, bytes + length, out.GetData());
  outLength = uint32_t(length);
}

// The name in "NM" entries: a name longer than one entry holds goes on in a
// second, so every name a Linux file system holds comes back whole. Pieces
// are cut on character boundaries.
void AddRockRidgeName(SystemUseEntries &entries, const char *name) {
  const size_t whole = name ? std::strlen(name) : 0;
  size_t left = CutUtf8(name ? name : "", whole, kRockRidgeLongestName);
  do {
    uint8_t nm[kRockRidgeNMHeaderBytes + kRockRidgeNameBytes];
    size_t piece = CutUtf8(name, left, kRockRidgeNameBytes);
    if (piece == 0) // no character boundary in reach: bytes that are no UTF-8
      piece = std::min<size_t>(left, kRockRidgeNameBytes);
    entries.Add(nm, FillRockRidgeNMPiece(nm, name, piece, piece < left));
    name += piece;
    left -= piece;
  } while (left > 0);
}

// The area of node; sink null: whole. releaseOld: saving in place. run,
// when there is one, numbers new "PX" entries that carry a serial number.
int BuildArea(OrvekISONodeObject *node, OutputRunState *run, ContinuationSink *sink, bool releaseOld,
              uint32_t recordOffset, _bufferPtr<char> &out, uint32_t &outLength, int withName, uint32_t recordLimit) {
  outLength = 0;
  if (!node)
    return ISO_ERR_FAILED;
  const bool serials = node->Image->RockRidgeSerials != 0;
  SystemUseEntries entries;
  if (withName) {
    AddRockRidgeName(entries, node->Name.GetData());
    entries.Flags() |= RR_HAS_NM;
  } else if (node->GetParent() == nullptr) {
    uint8_t er[kSuspERBytes];
    entries.Add(er, FillSuspER(er, node->Image->RockRidgeExtensionId));
  }
  const int readCode = GatherSourceEntries(node, entries);

  // The new areas replace the old continuation sectors. They go back only
  // at the node's last build, since an earlier one reads them again and the
  // run may reuse a freed sector at once.
  if (releaseOld && node->SystemUse.GetSize() > 0 && LastBuildOfRun(node, withName)) {
    for (_SECTOR_EXTENT *extent : node->ExtraExtents)
      node->Image->Allocator.Release(extent);
    node->ExtraExtents.Clear();
  }

  if (!(entries.Flags() & RR_HAS_PX)) {
    uint8_t px[kRockRidgeSerialPXBytes];
    const uint32_t serial = run && serials ? run->RockRidgeSerial(node) : 0;
    entries.Add(px, FillRockRidgePX(px, node->Kind == NODE_KIND_FOLDER, (node->Attributes & NODE_ATTR_EXECUTABLE) != 0,
                                    serials, serial));
    entries.Flags() |= RR_HAS_PX;
  }
  if (!(entries.Flags() & RR_HAS_TF)) {
    uint8_t tf[kRockRidgeTFBytes];
    FillRockRidgeTF(tf, node->Date);
    entries.Add(tf, sizeof tf);
    entries.Flags() |= RR_HAS_TF;
  }

  const std::vector<uint8_t> &area = entries.Bytes();
  if (!sink || recordOffset + area.size() <= kMaxRecordLength) {
    Deliver(area.data(), area.size(), out, outLength);
    return readCode;
  }
  std::vector<uint8_t> record;
  const int split = SplitIntoContinuationAreas(entries, *sink, recordOffset,
                                               recordLimit ? recordLimit : kSystemUseRecordLimit, record);
  if (split != 0)
    return readCode ? readCode : split;
  Deliver(record.data(), record.size(), out, outLength);
  return readCode;
}

} // namespace

int BuildSystemUse(OrvekISONodeObject *node, OrvekOuputControl *control, uint32_t recordOffset, _bufferPtr<char> &out,
                   uint32_t &outLength, int withName, uint32_t recordLimit) {
  if (!control)
    return BuildArea(node, nullptr, nullptr, false, recordOffset, out, outLength, withName, recordLimit);
  ImageFileContinuations sink(*control);
  return BuildArea(node, control, &sink, !control->WriteAll, recordOffset, out, outLength, withName, recordLimit);
}

int BuildSystemUseForDisc(OrvekISONodeObject *node, OrvekCDOuputControl *control, uint32_t recordOffset,
                          _bufferPtr<char> &out, uint32_t &outLength, int withName, uint32_t recordLimit) {
  if (!control)
    return BuildArea(node, nullptr, nullptr, false, recordOffset, out, outLength, withName, recordLimit);
  DiscContinuations sink(*control);
  return BuildArea(node, control, &sink, false, recordOffset, out, outLength, withName, recordLimit);
}
