// OrvekISOControl::WriteDiscLayout: the image laid out into a virtual disc
// image for a burn. The layout is SaveAs's, shifted to the disc's first
// sector F: the same places are taken in the same order, so from F = 0 the
// disc reads exactly as the saved file. Nothing is copied: each area becomes
// an extent whose source makes its bytes when the burn reads them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/disc_layout.h"
#include "engine/writer/psp_layout.h"
#include "engine/writer/run_placements.h"
#include "engine/writer/save_run.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kSystemArea = 16;
constexpr uint32_t kXboxHeader = 32;
constexpr uint32_t kUdfAnchors[2] = {256, 512};

bool Occupied(OrvekISOControl &image, uint32_t first, uint32_t count) {
  _Array<OrvekISONodeObject *> list(512);
  image.CollectFilesInRange(image.Root, list, first, count);
  return std::any_of(list.begin(), list.end(), [](const OrvekISONodeObject *node) { return node->Extent != nullptr; });
}

// Reserves exactly; null when the place is taken.
_CD_SECTOR_EXTENT *ReserveExactly(OrvekCDMemMgr &disc, uint32_t start, uint32_t count) {
  _CD_SECTOR_EXTENT *extent = nullptr;
  return disc.AllocateAt(&extent, start, count, true) == 0 ? extent : nullptr;
}

} // namespace

DiscRun::DiscRun(OrvekISOControl &image, OrvekCDMemMgr &disc, SaveCallback callback, uintptr_t user)
    : Facts(image, callback, user), Control(&image, callback, user), Disc(disc), F(disc.GetFirstSector()) {
  Control.Disc = &disc;
  // A disc with earlier sessions already holds the data of the image it
  // continues; only what is not there yet is written.
  Control.WriteAll = disc.AfterEarlierSessions ? 0 : 1;
}

int DiscRun::AttachBlock(_CD_SECTOR_EXTENT *extent, const void *bytes, uint32_t size) {
  return extent ? Disc.SetSource(extent, CopiedBlock{bytes, size}) : ISO_ERR_FAILED;
}

int DiscRun::PlaceBlock(const void *bytes, uint32_t size, uint32_t *sector) {
  _CD_SECTOR_EXTENT *extent = nullptr;
  const int placed = Disc.AllocateBytes(&extent, sector, size);
  return placed != 0 ? placed : AttachBlock(extent, bytes, size);
}

namespace {

// A blank disc's UDF partition is set apart as a saved image's is (see
// ReserveFixedAreas): the free sectors in front of the anchor at 256, and
// the file set with its terminator at the partition's start. Later
// sessions keep the space from sector 16, which the files of earlier
// sessions lie in.
void ReserveSeparatePartition(DiscRun &run) {
  OrvekCDMemMgr &disc = run.Disc;
  if (run.F != 0 || disc.OverwriteMode || !run.UdfAnchors[0])
    return;
  uint32_t front = kUdfAnchors[0];
  while (front > kSystemArea && !disc.FindExtent(front - 1))
    --front;
  if (kUdfAnchors[0] - front < kUdfDescriptorBlockSectors)
    return;
  run.UdfFront = ReserveExactly(disc, front, kUdfAnchors[0] - front);
  run.UdfFileSet = run.UdfFront ? ReserveExactly(disc, kUdfSeparatePartitionStart, 2) : nullptr;
  if (run.UdfFront && !run.UdfFileSet) {
    disc.Release(run.UdfFront);
    run.UdfFront = nullptr;
  }
}

// The system area, the client's chance to reserve, and the places every
// file system needs at fixed sectors.
int ReserveFixedPlaces(DiscRun &run, bool boot) {
  OrvekISOControl &image = run.Facts.Image;
  OrvekCDMemMgr &disc = run.Disc;
  const uint32_t F = run.F;
  if (image.Psp) {
    disc.AllocateAt(nullptr, F, kPspSpaceSector, false);
    disc.AllocateAt(&run.PspSpaces, F + kPspSpaceSector, kSystemArea - kPspSpaceSector, false);
  } else {
    disc.AllocateAt(nullptr, F, kSystemArea, false);
  }
  if (run.Control.Notify(SAVE_RESERVE_FIXED, 0, 0) == SAVE_HANDLED)
    run.Control.ClientPlacesFiles = 1;

  const uint32_t area = DescriptorAreaSectors(image, run.Facts.JolietWritten, boot);
  const uint32_t iso = image.Iso9660 ? 2 + (run.Facts.JolietWritten ? 1 : 0) + (boot ? 1 : 0) : 0;
  if (image.Xbox) {
    run.Descriptors = ReserveExactly(disc, F + kSystemArea, 2);
    disc.AllocateAt(nullptr, F + kSystemArea + 2, kXboxHeader - kSystemArea - 2, true);
  } else if (image.Udf) {
    // The recognition sequence follows the ISO 9660 descriptors directly.
    if (iso > 0)
      disc.AllocateAt(&run.Descriptors, F + kSystemArea, iso, false);
    run.Recognition = ReserveExactly(disc, F + kSystemArea + iso, 4);
    if (iso == 0 && !disc.OverwriteMode)
      disc.AllocateAt(nullptr, F + kSystemArea + 4, area - 4, true);
  } else {
    disc.AllocateAt(&run.Descriptors, F + kSystemArea, area, false);
  }
  run.DescriptorArea = area;
  if (image.Xbox) {
    run.XboxHeader = ReserveExactly(disc, F + kXboxHeader, 2);
    if (!run.XboxHeader || !ReserveExactly(disc, F + kXboxHeader + 2, 230))
      return ISO_ERR_NO_SPACE;
  }
  if (image.Udf) {
    run.UdfAnchors[0] = ReserveExactly(disc, F + kUdfAnchors[0], 1);
    ReserveSeparatePartition(run);
    // Inside a partition of its own the sector is the partition's.
    if (!run.UdfFileSet)
      run.UdfAnchors[1] = ReserveExactly(disc, F + kUdfAnchors[1], 1);
  }
  return 0;
}

// Continuing the volume of an overwritable disc: the new descriptors (and
// the Xbox header) are rewritten in place over the old volume, so they must
// not land on its file data; other fixed sectors become fixed rows.
int PlanContinuedVolume(DiscRun &run) {
  OrvekISOControl &image = run.Facts.Image;
  OrvekCDMemMgr &disc = run.Disc;
  const uint32_t had = image.PrimarySector != 0 && image.TerminatorSector >= 15 ? image.TerminatorSector - 15 : 0;
  disc.DescriptorSectors = run.DescriptorArea;
  if (run.DescriptorArea > had && Occupied(image, kSystemArea + had, run.DescriptorArea - had))
    return ISO_ERR_CANNOT_EXPAND_VOLUME;
  if (image.Psp)
    run.PspRow = disc.AddFixedBlock(kPspSpaceSector, kSystemArea - kPspSpaceSector);
  if (image.Xbox) {
    if (Occupied(image, kXboxHeader, 2))
      return ISO_ERR_CANNOT_EXPAND_VOLUME;
    run.XboxHeaderRow = disc.AddFixedBlock(kXboxHeader, 2);
  }
  if (image.Udf)
    for (int k = 0; k < 2; ++k)
      if (!Occupied(image, kUdfAnchors[k], 1))
        run.UdfAnchorRows[k] = disc.AddFixedBlock(kUdfAnchors[k], 1);
  return 0;
}

// The ISO 9660 tree, its path tables and the El Torito records.
int WriteIsoTree(DiscRun &run, bool boot) {
  SaveRun &facts = run.Facts;
  OrvekCDOuputControl &control = run.Control;
  int result = facts.Image.Root->WriteIsoRecordsToDisc(&control, facts.PrimaryRoot,
                                                       facts.JolietWritten ? facts.JolietRoot : nullptr);
  if (result != 0)
    return result;
  control.ReportStage(nullptr);
  const struct {
    const PathLevels *levels;
    PathTablePlace *place;
    bool wanted;
  } tables[] = {{&control.PrimaryPathLevels, &facts.PrimaryTables, true},
                {&control.JolietPathLevels, &facts.JolietTables, facts.JolietWritten}};
  for (const auto &table : tables) {
    if (!table.wanted)
      continue;
    for (int type = 0; type < 2; ++type) {
      _bufferPtr<char> bytes(0);
      uint32_t size = 0;
      if ((result = facts.Image.BuildPathTable(*table.levels, bytes, size, type)) != 0 ||
          (result = run.PlaceBlock(bytes.GetData(), size, type == 0 ? &table.place->LSector : &table.place->MSector)) !=
              0)
        return result;
      table.place->Size = size;
    }
    control.ReportProgress((table.place->Size + kSectorBytes - 1) / kSectorBytes);
  }
  if (boot) {
    if ((result = facts.Image.WriteBootCatalogToDisc(&control, facts.BootRecord)) != 0)
      return result;
    facts.BootWritten = true;
  }
  return 0;
}

// The ISO 9660 descriptor set as one block at F + 16, and the PSP spaces.
int WriteIsoDescriptorBlock(DiscRun &run) {
  SaveRun &facts = run.Facts;
  const std::vector<uint8_t> set = BuildIsoDescriptorSet(facts);
  if (facts.Image.Psp) {
    std::vector<uint8_t> spaces(kPspSpaceBytes, ' ');
    if (run.AttachBlock(run.PspSpaces, spaces.data(), kPspSpaceBytes) != 0)
      return ISO_ERR_FAILED;
    if (run.PspRow)
      std::memcpy(run.PspRow, spaces.data(), kPspSpaceBytes);
  }
  return run.AttachBlock(run.Descriptors, set.data(), uint32_t(set.size()));
}

int RunLayout(DiscRun &run) {
  OrvekISOControl &image = run.Facts.Image;
  const bool boot = image.Iso9660 && WantsBootRecord(image);
  int result = ReserveFixedPlaces(run, boot);
  if (result == 0 && run.Disc.OverwriteMode)
    result = PlanContinuedVolume(run);
  if (result == 0 && image.Iso9660)
    result = WriteIsoTree(run, boot);
  if (result == 0 && image.Xbox)
    result = WriteXboxPassToDisc(run);
  if (result == 0 && image.Udf) {
    // The UDF writers keep a directory stack of their own.
    while (run.Control.PopParentDir()) {
    }
    result = WriteUdfPassToDisc(run);
  }
  if (result != 0)
    return result;
  run.Disc.GetEndSector(&run.Facts.VolumeSize);
  if (image.Iso9660 && (result = WriteIsoDescriptorBlock(run)) != 0)
    return result;
  if (image.Xbox)
    result = WriteXboxDescriptorsToDisc(run);
  return result;
}

} // namespace

int OrvekISOControl::WriteDiscLayout(OrvekCDMemMgr *disc, SaveCallback callback, uintptr_t user) {
  LastErrorText.clear();
  if (!IsOpen() || !disc)
    return ISO_ERR_NOT_OPENED;
  JolietPresent = Joliet;
  SettleOptions(*this);
  ForgetPlacements(Root);
  DiscRun run(*this, *disc, callback, user);
  run.Facts.JolietWritten = Iso9660 && JolietPresent;
  const int result = RunLayout(run);
  if (result != 0)
    return result; // the extents placed so far stay; the caller resets the disc
  run.Control.ReportFinished();
  if (run.Control.ClientPlacesFiles)
    run.Control.Notify(SAVE_LAYOUT_END, 0, 0);
  return 0;
}
