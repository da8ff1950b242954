// OrvekISOControl::SaveInPlace: the edited image written back into the file
// it was opened from. The image's own allocator is kept, so file data
// already in the image stays where it is and only what changed is written;
// the passes are those of SaveAs. The order protects the old volume: its
// directories, path tables and the places of moved files stay reserved
// until the new volume descriptors are on disc, so a save that fails before
// then leaves an image that opens with its old tree. A failed save is also
// undone: the journal (in_place_journal.h) writes back what the run wrote
// over and cuts the file to its old length.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/bin_container.h"
#include "engine/image/container_base.h"
#include "engine/image/iso_container.h"
#include "platform/file.h"
#include "platform/file_stamp.h"
#include "engine/image/property_options.h"
#include "engine/image/raw_file.h"
#include "engine/image/udf_tag.h"
#include "platform/byte_order.h"
#include "engine/writer/in_place_journal.h"
#include "engine/writer/run_placements.h"
#include "engine/writer/save_in_place.h"
#include "engine/writer/save_run.h"
#include "engine/writer/udf_pass.h"
#include "engine/image/volume_serial.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kDescriptorStart = 16;
constexpr uint32_t kXboxAreaStart = 32;
constexpr uint32_t kXboxAreaSectors = 232; // 32 to 263
constexpr uint32_t kUdfAnchor1 = 256;
constexpr uint32_t kUdfAnchor2 = 512;
// Slack the free-space check adds when the file has to grow.
constexpr uint64_t kGrowthSlack = 32768;
// What the directories of the trees (ISO 9660, Joliet, UDF) and the path
// tables take for one entry at most, counted together.
constexpr uint64_t kEntryRecordBytes = 1536;
// Sectors of a new UDF volume besides its entries: the descriptor block,
// the file set with its terminator, the anchors behind the end, and the
// partly used last sector of each structure written.
constexpr uint64_t kUdfVolumeSectors = kUdfDescriptorBlockSectors + 2 + kUdfEndAnchors + 64;

bool IsDrivePath(const std::string &path) { return path.compare(0, 3, "?*\\") == 0; }

// Sectors that a save in place of an image with UDF may add behind its end.
// The old volume stays whole until the new one is written, so nothing of
// the new volume can take the old one's sectors: the data of the files
// added, a file entry for every entry, their records in every tree, and the
// volume's own structures. The free sectors inside the image are not
// counted off (the old volume may hold them).
uint64_t UdfSaveGrowth(const OrvekISONodeObject *node, int depth) {
  if (depth > OrvekISONodeTree::kMaxDepth)
    return 0;
  uint64_t sectors = 1 + SectorsForWide(kEntryRecordBytes);
  if (!node->IsFolder())
    return sectors + ((node->State & (NODE_STATE_NEW | NODE_STATE_PROVIDER)) ? SectorsForWide(node->Size) : 0);
  for (const OrvekISONodeObject *child : static_cast<const OrvekISONodeTree *>(node)->Children)
    sectors += UdfSaveGrowth(child, depth + 1);
  return sectors;
}

// The free space a growing file needs: the used sectors beyond its length,
// or with UDF what the save may add behind the end, and some slack. A disc
// in a drive is not checked.
int CheckSpace(OrvekISOControl &image, const std::string &path) {
  if (IsDrivePath(path))
    return 0;
  uint64_t needed = uint64_t(image.UsedSectors.load()) * kSectorBytes;
  const int64_t length = platform::FileSize(path);
  if (length >= 0)
    needed = needed <= uint64_t(length) ? 0 : needed - uint64_t(length) + kGrowthSlack;
  if (image.Udf && image.Root)
    needed = std::max(needed, (UdfSaveGrowth(image.Root, 0) + kUdfVolumeSectors) * kSectorBytes + kGrowthSlack);
  return needed == 0 ? 0 : image.CheckFreeDiskSpace(path.c_str(), needed);
}

// Volume descriptor sectors the new layout needs from sector 16 on.
uint32_t NeededDescriptorSectors(const OrvekISOControl &image, bool joliet, bool boot) {
  if (image.Xbox)
    return 16;
  const uint32_t iso = image.Iso9660 ? 2 + (joliet ? 1 : 0) + (boot ? 1 : 0) : 0;
  return image.Udf ? iso + 4 : iso;
}

// The reservations that secure the fixed places of the new layout. Given
// back when the run fails, so that a later attempt can secure them again.
class FixedPlaces {
public:
  FixedPlaces(OrvekISOControl &image, OrvekOuputControl &control, HeldSectors &held, FileMoves &moves)
      : image_(image), control_(control), held_(held), moves_(moves) {}
  ~FixedPlaces() {
    if (!kept_)
      for (_SECTOR_EXTENT *extent : taken_)
        image_.Allocator.Release(extent);
  }
  // Reserves [start, start + count) exactly, moving the files there when it
  // is not free. 0 with *extent set, 16 when the place stays taken, or the
  // failure of a move.
  int Secure(uint32_t start, uint32_t count, _SECTOR_EXTENT **extent) {
    *extent = nullptr;
    if (image_.Allocator.AllocateAt(extent, start, count, true) != 0) {
      const int moved = image_.RelocateFiles(&control_, start, count, &held_, &moves_);
      if (moved != 0)
        return moved;
      if (image_.Allocator.AllocateAt(extent, start, count, true) != 0)
        return ISO_ERR_NO_SPACE;
    }
    taken_.push_back(*extent);
    return 0;
  }
  void Keep() { kept_ = true; }

private:
  OrvekISOControl &image_;
  OrvekOuputControl &control_;
  HeldSectors &held_;
  FileMoves &moves_;
  std::vector<_SECTOR_EXTENT *> taken_;
  bool kept_ = false;
};

// The fixed places of the new layout, in the order they are secured.
struct FixedPlace {
  uint32_t start, count;
  _SECTOR_EXTENT **slot; // UDF anchors: where the pass finds it; null for the others
};

std::vector<FixedPlace> FixedPlacesNeeded(SaveRun &run, bool boot, bool udfPartitionApart) {
  OrvekISOControl &image = run.Image;
  std::vector<FixedPlace> places;
  const uint32_t have = image.PrimarySector != 0 && image.TerminatorSector >= 15 ? image.TerminatorSector - 15 : 0;
  const uint32_t need = NeededDescriptorSectors(image, run.JolietWritten, boot);
  if (need > have)
    places.push_back(FixedPlace{kDescriptorStart + have, need - have, nullptr});
  if (image.Xbox)
    places.push_back(FixedPlace{kXboxAreaStart, kXboxAreaSectors, nullptr});
  if (image.Udf) {
    places.push_back(FixedPlace{kUdfAnchor1, 1, &run.Udf256});
    // Inside a partition of its own the sector is the partition's.
    if (!udfPartitionApart)
      places.push_back(FixedPlace{kUdfAnchor2, 1, &run.Udf512});
  }
  return places;
}

int SecureFixedPlaces(const std::vector<FixedPlace> &needed, FixedPlaces &places) {
  for (const FixedPlace &place : needed) {
    _SECTOR_EXTENT *extent = nullptr;
    const int result = places.Secure(place.start, place.count, &extent);
    if (place.slot)
      *place.slot = extent;
    // An anchor that cannot have its sector is left out; the ones behind
    // the end of the volume are always written.
    if (result != 0 && !(place.slot && result == ISO_ERR_NO_SPACE))
      return result;
  }
  return 0;
}

// Sectors whose old contents must not stay in the new layout: zeros, in
// one write. 0 or 1.
int WriteZeroSectors(SaveRun &run, uint32_t first, uint32_t last) {
  const std::vector<uint8_t> zeros(size_t(last - first + 1) * kSectorBytes, 0);
  return run.WriteSectors(first, zeros.data(), last - first + 1);
}

// The file entries of nodes read from UDF. A node keeps holding its old
// entry's sector after the new volume gave it a new one, so the sector
// counts as used until the image is opened again; the new volume has no
// use for it unless the node's data was embedded in the entry.
void CollectOldEntries(const OrvekISONodeObject *node, std::unordered_set<const _SECTOR_EXTENT *> &entries, int depth) {
  if (depth > OrvekISONodeTree::kMaxDepth)
    return;
  const _SECTOR_EXTENT *entry = node->Extent;
  if (!node->UdfAllocation.Empty() && entry &&
      (node->StartSector < entry->Start || node->StartSector - entry->Start >= entry->Length))
    entries.insert(entry);
  if (node->IsFolder())
    for (const OrvekISONodeObject *child : static_cast<const OrvekISONodeTree *>(node)->Children)
      CollectOldEntries(child, entries, depth + 1);
}

// A UDF partition kept apart from the volume's own structures, as the image
// has it: nothing new may land in front of it, where its blocks cannot
// reach, so every free sector there is reserved for the run; one run of
// them in front of the anchor at 256 takes the new descriptor block. The
// file set stays at the partition's start with its terminator behind it.
class PartitionApart {
public:
  explicit PartitionApart(OrvekISOControl &image) : image_(image) {}
  ~PartitionApart() {
    ReleaseFront();
    if (block_) // the run failed: a later one places its block anew
      image_.Allocator.Release(block_);
  }
  PartitionApart(const PartitionApart &) = delete;
  PartitionApart &operator=(const PartitionApart &) = delete;

  // Sets the partition at start apart for run; false (nothing reserved)
  // when it cannot be: a file of the image lies in front of the partition,
  // the sector behind the file set holds something else than its
  // terminator, or no free run in front of the anchor holds the block (one
  // that keeps the old block's place needs none).
  bool Reserve(SaveRun &run, uint32_t start) {
    OrvekISOMemMgr &allocator = image_.Allocator;
    if (!image_.Root || DataInFront(image_.Root, start + 2, 0))
      return false;
    std::vector<SectorSpan> free;
    allocator.ForEachExtent([&free, start](const _SECTOR_EXTENT &extent) {
      if (!extent.InUse && extent.Start < start)
        free.push_back(SectorSpan{extent.Start, std::min(extent.Length, start - extent.Start)});
    });
    // Best fit for the block among the runs in front of the anchor.
    const SectorSpan *block = nullptr;
    for (const SectorSpan &space : free) {
      const uint32_t usable = space.Start >= kUdfAnchor1 ? 0 : std::min(space.Count, kUdfAnchor1 - space.Start);
      if (usable >= kUdfDescriptorBlockSectors && (!block || space.Count < block->Count))
        block = &space;
    }
    if (run.UdfBlockInPlace)
      block = nullptr;
    // The terminator's place: free, or the old terminator that the old
    // volume's hold keeps.
    if ((!block && !run.UdfBlockInPlace) ||
        (allocator.AllocateAt(nullptr, start + 1, 1, true) != 0 && !TerminatorAt(start + 1)) ||
        (block && allocator.AllocateAt(&block_, block->Start, kUdfDescriptorBlockSectors, true) != 0))
      return false;
    run.UdfBlockApart = block_;
    for (const SectorSpan &space : free) {
      _SECTOR_EXTENT *kept = nullptr;
      const uint32_t from = &space == block ? space.Start + kUdfDescriptorBlockSectors : space.Start;
      const uint32_t end = space.Start + space.Count;
      if (from < end && allocator.AllocateAt(&kept, from, end - from, true) == 0)
        front_.push_back(kept);
    }
    run.UdfPartitionApart = start;
    return true;
  }

  // The file set and its terminator in use by the new volume once the old
  // volume's hold on them is gone; the front's free sectors free again.
  void Finish(uint32_t start) {
    ReleaseFront();
    block_ = nullptr; // the new volume's
    for (uint32_t sector : {start, start + 1})
      image_.Allocator.AllocateAt(nullptr, sector, 1, true); // fails harmlessly where already in use
  }

private:
  void ReleaseFront() {
    for (_SECTOR_EXTENT *extent : front_)
      image_.Allocator.Release(extent);
    front_.clear();
  }

  bool TerminatorAt(uint32_t sector) {
    uint8_t d[kSectorBytes];
    return image_.ReadSectors(sector, 1, d) == 0 && get_le16(d) == UDF_TAG_TERMINATING;
  }

  // True when a file's data from the image starts in front of first.
  static bool DataInFront(const OrvekISONodeObject *node, uint32_t first, int depth) {
    if (depth > OrvekISONodeTree::kMaxDepth)
      return true;
    if (!node->IsFolder()) {
      const std::vector<FileSection> &sections = node->Sections.List();
      return !(node->State & NODE_STATE_NEW) && node->Size > 0 &&
             (node->StartSector < first ||
              std::any_of(sections.begin(), sections.end(), [first](const FileSection &s) { return s.Start < first; }));
    }
    for (const OrvekISONodeObject *child : static_cast<const OrvekISONodeTree *>(node)->Children)
      if (DataInFront(child, first, depth + 1))
        return true;
    return false;
  }

  OrvekISOControl &image_;
  std::vector<_SECTOR_EXTENT *> front_;
  _SECTOR_EXTENT *block_ = nullptr;
};

// The old volume's UDF structures that the new volume did not take over
// (sectors now free in front of its end, and the old file entries), zeroed:
// a reader that follows a stale file set, descriptor sequence or anchor left
// behind, or that scans for file entries, would find a second volume whose
// entries point at reused sectors. So is whatever lies unused between the
// new volume's last sector and the anchors at the end (the fixed anchors at
// 256 and 512 left aside): the old volume's sectors held during the run put
// those anchors behind them, and some readers take the volume to end behind
// the last sector it refers to and refuse one with anything but zeros from
// there to the anchors. 0 or 1.
int ClearStaleStructures(SaveRun &run, std::vector<SectorSpan> structures) {
  constexpr uint32_t kChunk = 64;
  static const std::vector<uint8_t> zeros(size_t(kChunk) * kSectorBytes, 0);
  std::unordered_set<const _SECTOR_EXTENT *> oldEntries;
  if (run.Image.Root)
    CollectOldEntries(run.Image.Root, oldEntries, 0);
  std::vector<SectorSpan> unused; // in address order
  const uint32_t anchors = run.UdfEndAnchors;
  uint32_t lastUsed = 0; // behind the new volume's last sector in front of the end anchors
  run.Image.Allocator.ForEachExtent([&](const _SECTOR_EXTENT &extent) {
    if (!extent.InUse || oldEntries.count(&extent))
      unused.push_back(SectorSpan{extent.Start, extent.Length});
    else if (extent.Start < anchors && &extent != run.Udf256 && &extent != run.Udf512)
      lastUsed = extent.Start + extent.Length;
  });
  if (anchors > lastUsed)
    structures.push_back(SectorSpan{lastUsed, anchors - lastUsed});
  std::sort(structures.begin(), structures.end(),
            [](const SectorSpan &a, const SectorSpan &b) { return a.Start < b.Start; });
  auto space = unused.begin();
  uint64_t done = 0; // sectors in front of this are cleared or not to be
  for (const SectorSpan &structure : structures) {
    const uint64_t end = std::min<uint64_t>(uint64_t(structure.Start) + structure.Count, run.VolumeSize);
    for (uint64_t sector = std::max<uint64_t>(structure.Start, done); sector < end;) {
      while (space != unused.end() && uint64_t(space->Start) + space->Count <= sector)
        ++space;
      if (space == unused.end() || space->Start >= end)
        break;
      sector = std::max<uint64_t>(sector, space->Start);
      const uint64_t stop = std::min<uint64_t>({end, uint64_t(space->Start) + space->Count, sector + kChunk});
      if (const int result = run.WriteSectors(uint32_t(sector), zeros.data(), uint32_t(stop - sector)); result != 0)
        return result;
      sector = stop;
    }
    done = std::max(done, end);
  }
  return 0;
}

// The serial-number options of the image properties for one descriptor.
void ApplySerialOptions(const OrvekISOControl &image, uint8_t *descriptor, bool joliet) {
  const PropertyOptionSet &options = PropertyOptions;
  if (!(joliet ? options.CorrectSecondarySerial : options.CorrectPrimarySerial))
    return;
  if (joliet ? options.KeepSecondaryAsOpened : options.KeepPrimaryAsOpened) {
    const uint32_t opened = joliet ? image.JolietSerial : image.PrimarySerial;
    if (opened != 0)
      ForceVolumeSerial(descriptor, kSectorBytes, opened);
  } else {
    ForceVolumeSerial(descriptor, kSectorBytes, joliet ? options.SecondarySerial : options.PrimarySerial);
  }
}

// The written primary and Joliet descriptors with the serial-number
// options applied, written again. 0 or the failing read's or write's code.
int RewriteSerials(SaveRun &run) {
  const PropertyOptionSet &options = PropertyOptions;
  const uint32_t primary = kDescriptorStart;
  const uint32_t joliet = kDescriptorStart + 1 + (run.BootWritten ? 1 : 0);
  for (const auto &[sector, isJoliet] : {std::pair{primary, false}, std::pair{joliet, true}}) {
    if (!(isJoliet ? options.CorrectSecondarySerial && run.JolietWritten : options.CorrectPrimarySerial))
      continue;
    uint8_t descriptor[kSectorBytes];
    int result = run.Image.ReadSectors(sector, 1, descriptor);
    if (result != 0)
      return result;
    ApplySerialOptions(run.Image, descriptor, isJoliet);
    if ((result = run.WriteSectors(sector, descriptor, 1)) != 0)
      return result;
  }
  return 0;
}

// The image object learns where the new descriptors are, so that a second
// save without reopening counts the descriptor area right.
void NoteNewDescriptors(SaveRun &run) {
  OrvekISOControl &image = run.Image;
  if (!image.Iso9660 || run.IsoDescriptorCount < 2)
    return;
  uint32_t sector = kDescriptorStart;
  image.PrimarySector = sector++;
  image.BootRecordSector = run.BootWritten ? sector++ : 0;
  image.SupplementarySector = run.JolietWritten ? sector++ : 0;
  image.TerminatorSector = sector;
}

int RunPasses(SaveRun &run, HeldSectors &held, FileMoves &moves) {
  OrvekISOControl &image = run.Image;
  OrvekOuputControl &control = run.Control;
  const bool boot = image.Iso9660 && WantsBootRecord(image);

  // A UDF partition that lies apart from the volume's structures stays so.
  const uint32_t partition = image.Udf ? SeparateUdfPartition(image) : 0;
  // The old volume is held first, so that files moved out of the fixed
  // places do not land on it; the fixed places themselves are left out.
  const std::vector<FixedPlace> needed = FixedPlacesNeeded(run, boot, partition != 0);
  for (const FixedPlace &place : needed)
    held.Exclude(place.start, place.count);
  std::vector<SectorSpan> oldUdf;
  HoldOldVolume(image, held, &oldUdf);
  // The new descriptor block takes the old one's place when that has the
  // shape a save writes and lies clear of the fixed places (and in front of
  // a partition kept apart): the whole block stays held until the end.
  const uint32_t block = image.Udf ? UdfDescriptorBlockInPlace(image) : 0;
  const bool blockClear = std::none_of(needed.begin(), needed.end(), [block](const FixedPlace &place) {
    return RangesOverlap(block, block + kUdfDescriptorBlockSectors - 1, place.start, place.start + place.count - 1);
  });
  if (block != 0 && blockClear && (partition == 0 || block + kUdfDescriptorBlockSectors <= partition)) {
    held.Hold(block, kUdfDescriptorBlockSectors);
    run.UdfBlockInPlace = block;
  }
  FixedPlaces places(image, control, held, moves);
  int result = SecureFixedPlaces(needed, places);
  if (result != 0)
    return result;
  PartitionApart apart(image);
  if (partition != 0)
    apart.Reserve(run, partition);

  if (image.Iso9660) {
    control.ReportProgress(kDescriptorStart);
    if ((result = WriteIsoPass(run)) != 0 || (boot && (result = WriteBootPass(run)) != 0))
      return result;
  }
  if (image.Xbox) {
    if ((result = WriteXboxPass(run)) != 0 || (result = WriteZeroSectors(run, 34, 231)) != 0)
      return result;
  }
  if (image.Udf) {
    while (control.PopParentDir()) {
    }
    if ((result = WriteUdfPass(run)) != 0)
      return result;
  }
  // The descriptors that put the new volume in force follow.
  if (control.Journal)
    control.Journal->KeepEverything(true);
  image.Allocator.GetEndSector(&run.VolumeSize);
  // A save in place leaves the size SaveAs last wrote alone.
  const uint32_t written = image.WrittenSectors;
  if (image.Iso9660) {
    result = WriteIsoDescriptors(run);
    image.WrittenSectors = written;
    if (result != 0 || (result = RewriteSerials(run)) != 0)
      return result;
  }
  if (image.Xbox) {
    if ((result = WriteXboxDescriptors(run)) != 0 || (result = WriteZeroSectors(run, 18, 31)) != 0)
      return result;
  }
  if ((result = run.WriteDeferred()) != 0)
    return result;
  places.Keep();
  // The new volume is complete on disc and in force: a later failure leaves
  // it, and the old one's sectors may go.
  if (control.Journal)
    control.Journal->Commit();
  held.ReleaseAll();
  if (run.UdfPartitionApart != 0)
    apart.Finish(run.UdfPartitionApart);
  if (run.UdfBlockInPlace != 0)
    image.Allocator.AllocateAt(nullptr, run.UdfBlockInPlace, kUdfDescriptorBlockSectors, true);
  NoteNewDescriptors(run);
  // The new block lies where the old one's sequences did: never cleared.
  if (const uint32_t first = run.UdfBlockInPlace; first != 0)
    std::erase_if(oldUdf, [first](const SectorSpan &span) {
      return span.Count > 0 &&
             RangesOverlap(span.Start, span.Start + span.Count - 1, first, first + kUdfDescriptorBlockSectors - 1);
    });
  return ClearStaleStructures(run, oldUdf);
}

// File offset of logical byte 0 of the stream: an ISO file whose descriptor
// set does not start 32768 bytes in has leading bytes of its own, or lacks
// part of its system area.
int64_t LeadingBytes(const OrvekFile *reader) {
  const auto *iso = dynamic_cast<const OrvekISOFile *>(reader);
  return iso ? iso->HeaderOffset - OrvekISOFile::kDescriptorStart : 0;
}

// After the image's container failed to open its file again with mode:
// the file is the one whose volume descriptors the image was read from, so
// when it opens as a plain file, finding them again failed for a read.
bool FailedForARead(const char *openPath, const char *mode) {
  OrvekRAWFile file;
  return file.Open(openPath, mode);
}

// Pads the file to whole sectors, closes it, cuts a plain ISO file to the
// new layout's end and opens it for reading again.
int FinishFile(SaveRun &run, platform::File &target, const char *openPath) {
  OrvekISOControl &image = run.Image;
  OrvekFile *reader = image.Reader;
  if (reader->Seek(0, 2) == 0) {
    const uint64_t length = reader->Tell();
    if (const uint64_t tail = length % kSectorBytes; tail != 0) {
      static const uint8_t zeros[kSectorBytes] = {};
      if (reader->Write(zeros, size_t(kSectorBytes - tail)) != kSectorBytes - tail)
        return ISO_ERR_FAILED;
    }
  }
  reader->Seek(0, 0);
  run.Control.ReportOutputDone();
  run.Control.ReportFinished();
  const bool plainIso = dynamic_cast<OrvekISOFile *>(reader) != nullptr;
  const int64_t leading = LeadingBytes(reader);
  // A raw image pads a begun last sector as it closes: a failure there is the save's.
  bool closed = true;
  if (auto *raw = dynamic_cast<OrvekBINFile *>(reader))
    closed = raw->Finish();
  else
    reader->Close();
  if (!closed) {
    image.LastErrorText = "The last sector of the image could not be written";
    reader->Open(openPath, "rb");
    image.StampOpenedFile();
    return ISO_ERR_WRITE_IMAGE;
  }
  if (plainIso && target.IsOpen()) {
    const int64_t end = int64_t(run.VolumeSize) * kSectorBytes + leading;
    if (end > 0)
      target.Truncate(end);
  }
  if (!reader->Open(openPath, "rb")) {
    if (FailedForARead(openPath, "rb")) {
      image.LastErrorText = "'" + std::string(image.ImagePath.GetData()) +
                            "' was saved but could not be read again: its volume descriptors";
      return ISO_ERR_READ;
    }
    image.LastErrorText = "The image was saved but could not be opened again";
    return ISO_ERR_OPEN_FILE;
  }
  image.StampOpenedFile();
  return 0;
}

} // namespace

int OrvekISOControl::SaveInPlace(SaveCallback callback, uintptr_t user) {
  LastErrorText.clear();
  if (IsNewImage())
    return ISO_ERR_FAILED;
  if (!Modified)
    return 0;
  if (!IsOpen() || !ImagePath.GetData() || !ImagePath[0])
    return ISO_ERR_NOT_OPENED;
  // Entries the loaders skipped are not in the tree: a save would write a
  // volume without them and they would be gone.
  if (const int refused = RefuseSaveOfSkipped(); refused != 0)
    return refused;
  const std::string path = ImagePath.GetData();
  if (const int space = CheckSpace(*this, path); space != 0)
    return space;
  JolietPresent = Joliet;
  // A container marked read-only (a disc, a track-table image) is never written.
  if (Reader->ReadOnly)
    return ISO_ERR_WRITE_IMAGE;
  // The save writes through a descriptor of its own, opened by the name and
  // then compared with the file the image was opened from: another file
  // that has the name now (a conversion's output, a copy moved in place by
  // another program) or the same file changed by another program is left
  // as it is, and the reader keeps the file it opened. The container then
  // opens that very file through the descriptor, never by the name again.
  platform::File target;
  if (!IsDrivePath(path)) {
    const bool opened = target.Open(path, platform::OpenMode::ReadWrite);
    if (!((opened ? platform::StampOfDescriptor(target.Descriptor()) : platform::StampOf(path)) == OpenedFile)) {
      LastErrorText = "'" + path + "' is no longer the file the image was opened from: it was replaced or changed " +
                      "since, and nothing was written into it";
      return ISO_ERR_IMAGE_REPLACED;
    }
    if (!opened) {
      LastErrorText = "Can't open '" + path + "' for writing";
      return ISO_ERR_WRITE_IMAGE;
    }
  }
  // A disc in a drive is named by its whole record, not by the text it starts with.
  const std::string targetPath = "/proc/self/fd/" + std::to_string(target.Descriptor());
  const char *openPath = IsDrivePath(path) ? ImagePath.GetData() : targetPath.c_str();
  if (!Reader->Open(openPath, "rb+")) {
    const bool read = FailedForARead(openPath, "rb+");
    LastErrorText =
        read ? "'" + path + "' could not be read: its volume descriptors" : "Can't open '" + path + "' for writing";
    Reader->Open(openPath, "rb");
    return read ? ISO_ERR_READ : ISO_ERR_WRITE_IMAGE;
  }
  SettleOptions(*this);

  ForgetPlacements(Root);
  SaveRun run(*this, callback, user);
  run.Control.Allocator = nullptr; // the image's own
  run.Control.Target = nullptr;    // the opened file
  run.Control.WriteAll = 0;
  run.JolietWritten = Iso9660 && JolietPresent;
  run.DeferSwitchWrites = true;
  HeldSectors held(*this);
  FileMoves moves(*this);
  // A disc in a drive is written as it always was; an image file is
  // watched write by write, so that a failure can be undone.
  std::unique_ptr<InPlaceJournal> journal;
  if (!IsDrivePath(path)) {
    journal = std::make_unique<InPlaceJournal>(*Reader, Reader->Length, openPath, target.Size());
    uint8_t anchor[kSectorBytes];
    if (ReadSectors(kUdfAnchor1, 1, anchor) == 0 && get_le16(anchor) == UDF_TAG_ANCHOR &&
        get_le32(anchor + 12) == kUdfAnchor1 && UdfTagChecksum(anchor) == anchor[4])
      journal->SetAnchor(anchor);
    run.Control.Journal = journal.get();
  }
  int result = RunPasses(run, held, moves);
  if (result != 0) {
    // The file stays open for update. With every write put back the old
    // volume is whole again, the files moved out of the fixed places lie
    // where they lay (their copies are gone), and nothing needs holding;
    // otherwise the old volume's sectors stay held.
    if (journal && journal->Restore()) {
      held.ReleaseAll();
      moves.Undo();
    }
    // What this save wrote changed the file's size and time: it is still
    // the one the image reads.
    StampOpenedFile();
    const int error = run.Control.WriteErrno;
    return error == ENOSPC || error == EDQUOT ? ISO_ERR_DISK_FULL : result;
  }
  return FinishFile(run, target, openPath);
}
