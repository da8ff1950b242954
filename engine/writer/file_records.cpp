// Writing one file: deciding where its data goes and getting it there (from
// its provider, its disk file or the opened image; identical disk files and
// shared image extents stored once), then filling its ISO 9660 and Joliet
// records into the slots of its folder's directories.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/container_base.h"
#include "engine/writer/directory_record.h"
#include "engine/image/raw_file.h"
#include "engine/writer/record_fill.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "engine/writer/udf_kept_run.h"
#include "engine/writer/xa_field.h"
#include "platform/sector_geometry.h"

namespace {

// Where a file's data ended up.
struct DataPlace {
  uint32_t start = 0;
  uint64_t size = 0;
  uint8_t extendedAttributeLength = 0;
  bool plainData = false; // Form 2 data written as the payloads of plain sectors
  PlacedSectors placed;   // taken in this call (released again on failure)
};

// The file's ISO 9660 identifier, as its record will carry it.
std::string FileIdentifier(RecordTarget &target, const OrvekISONodeFile *node, bool xa, bool rockRidge) {
  return MakeIsoIdentifier(target.Run, node, CarriesVersionSuffix(node), IsoIdentifierRoom(xa, rockRidge));
}

// Whether the file's Rock Ridge area will not fit its record, so that part
// of it goes to a continuation area.
bool NeedsContinuation(RecordTarget &target, OrvekISONodeFile *node) {
  const OrvekISOControl *image = node->Image;
  if (image->RockRidge == 0)
    return false;
  const bool xa = CarriesXaField(node);
  const uint32_t identifier = uint32_t(FileIdentifier(target, node, xa, true).size());
  const uint32_t offset = kRecordFixedBytes + identifier + (identifier % 2 == 0 ? 1 : 0) + (xa ? kXaFieldBytes : 0);
  _bufferPtr<char> area(0);
  uint32_t length = 0;
  return ::BuildSystemUse(node, nullptr, offset, area, length, 1, kSystemUseRecordLimit) == 0 &&
         offset + length > kMaxRecordLength;
}

// Where the data of a file with a continuation area must start: behind the
// run's continuation blocks, so that readers which stream the image meet
// the area before the data. 0 when it may go anywhere.
uint32_t DataMustFollow(RecordTarget &target, OrvekISONodeFile *node) {
  const PlacedSectors &reserve = target.Run.ContinuationReserve;
  if (target.Run.WriteAll || reserve.Count == 0 || !NeedsContinuation(target, node))
    return 0;
  return reserve.Start + reserve.Count;
}

// A client that places files itself is asked first; otherwise the run's
// allocator takes the sectors (behind the continuation blocks where the
// file has one). The question carries a 32-bit size: a file of 4 GiB or
// more, which no client's fixed places are made for, is placed here.
int PlaceData(RecordTarget &target, OrvekISONodeFile *node, uint64_t bytes, DataPlace &place) {
  OutputRunState &run = target.Run;
  if (run.ClientPlacesFiles && bytes <= UINT32_MAX) {
    _FILE_PLACEMENT question{node, uint32_t(bytes), nullptr, 0};
    if (run.Notify(SAVE_PLACE_FILE, uintptr_t(node), uintptr_t(&question)) == SAVE_HANDLED) {
      place.placed = PlacedSectors{question.Extent, question.StartSector, SectorsFor(bytes)};
      place.start = question.StartSector;
      return 0;
    }
  }
  const int taken = DataMustFollow(target, node) != 0 ? target.AllocateBehind(SectorsFor(bytes), place.placed)
                                                      : target.Allocate(SectorsFor(bytes), place.placed);
  if (taken == 0)
    place.start = place.placed.Start;
  return taken;
}

int StoreFromProvider(RecordTarget &target, OrvekISONodeFile *node, DataPlace &place) {
  if (!node->Provider)
    return 0;
  uint32_t size = 0;
  if (node->Provider(node, PROVIDER_OPEN, nullptr, 0, &size) != 0)
    return ISO_ERR_READ;
  int result = 0;
  if (size > 0 && (result = PlaceData(target, node, size, place)) == 0 &&
      (result = target.StoreProviderData(node, place.placed, size)) == 0)
    place.size = size;
  uint32_t ignored = 0;
  node->Provider(node, PROVIDER_CLOSE, nullptr, 0, &ignored);
  return result;
}

// A disk file that cannot be read fails the save: writing it as an empty
// file would lose its contents without a word.
int StoreFromDiskFile(RecordTarget &target, OrvekISONodeFile *node, DataPlace &place) {
  const char *path = node->SourcePath.GetData();
  OrvekRAWFile file;
  if (!path || !file.OpenForReading(target.Run.SourceFolders, path)) {
    // Named, so that the user knows which of the added files went missing.
    node->Image->LastErrorText = "Can't open '" + std::string(path ? path : "") + "' to write it into the image";
    return ISO_ERR_OPEN_FILE;
  }
  // The open has just measured the file.
  const int64_t length = file.SizeAtOpen();
  int result = 0;
  if (length < 0)
    result = ISO_ERR_READ;
  else if (length > int64_t(UINT32_MAX))
    result = ISO_ERR_FILE_TOO_LARGE;
  const bool shareSame = node->Image->ShareSameFiles != 0;
  if (result == 0 && shareSame) {
    if (const _SYMBOL_BLOCK *same = target.Run.FindSameFile(path)) {
      place.start = same->StartSector;
      place.size = uint32_t(length);
      return 0;
    }
  }
  if (result == 0 && length > 0 && (result = PlaceData(target, node, uint32_t(length), place)) == 0)
    result = target.StoreDiskFile(node, &file, place.placed, uint32_t(length));
  file.Close();
  if (result == ISO_ERR_READ)
    node->Image->LastErrorText = "'" + std::string(path) + "' could not be read whole to write it into the image";
  if (result == 0) {
    place.size = uint32_t(length);
    if (shareSame)
      target.Run.AddWrittenFile(_SYMBOL_BLOCK{path, place.start, 0, nullptr});
  }
  return result;
}

// Whether a file the image records in Mode 2 Form 2 sectors (a Video CD's
// MPEG file) goes into this output's 2048-byte sectors from sectors whose
// 2324-byte payloads the image's container holds whole: its record then
// says Form 1, and a target that takes them gets the payloads, as an
// extraction gives the file, rather than 2048 bytes of each. A container
// that keeps no whole sectors has only those 2048 bytes, copied as they
// stand under the record as it was; a Video CD layout writes its tracks
// itself.
bool CopiesWholeForm2(const OrvekISONodeFile *node, uint32_t first) {
  const OrvekISOControl *image = node->Image;
  if (node->RecordXaForm != 2 || node->XaForm != 0 || image->CdXa != 0 || node->SectorCount == 0 || !image->Reader)
    return false;
  std::vector<uint8_t> probe(kForm2SectorBytes);
  return image->Reader->ReadForm2Sectors(first, 1, probe.data());
}

int StoreFromImage(RecordTarget &target, OrvekISONodeFile *node, DataPlace &place) {
  const uint64_t size = node->Size;
  if (size == 0)
    return 0;
  int result = 0;
  // Data in several pieces (UDF extents, or the extents of a file stored in
  // several) is read through the node into one run.
  if (!node->UdfAllocation.Empty() || !node->Sections.Empty()) {
    if ((result = PlaceData(target, node, size, place)) == 0 &&
        (result = target.StoreNodeData(node, place.placed, size)) == 0)
      place.size = size;
    return result;
  }
  // The data follows its extended attribute record, which is not copied:
  // the new record says so with an extended attribute length of 0.
  const uint32_t first = node->StartSector + node->IsoRecord[1];
  place.plainData = CopiesWholeForm2(node, first);
  const bool payloads = place.plainData && target.TakesForm2Payloads();
  const uint64_t payloadBytes = uint64_t(node->SectorCount) * kForm2SectorBytes;
  if (payloads && payloadBytes > UINT32_MAX)
    return ISO_ERR_FILE_TOO_LARGE;
  // A file of 4 GiB or more goes into one run that its records name in
  // several extents (see FileRecordSections).
  const uint64_t bytes = payloads ? payloadBytes : size;
  // Nodes that shared one extent in the opened image share one copy.
  const bool shared = node->Extent && node->Extent->References >= 2;
  if (shared && target.Run.FindSharedExtent(node, &place.start)) {
    place.size = bytes;
    return 0;
  }
  if ((result = PlaceData(target, node, bytes, place)) != 0)
    return result;
  if (shared)
    target.Run.AddSharedExtent(node, place.start);
  result = payloads ? target.StoreForm2Payloads(node, place.placed, first, uint32_t(bytes))
                    : target.StoreImageSectors(node, place.placed, first, size);
  if (result == 0)
    place.size = bytes;
  return result;
}

// Whether the extents of a file stored in several follow each other, so
// that the UDF and Xbox trees, which name one run per file, can point at
// them where they lie.
bool SectionsFollowEachOther(const OrvekISONodeFile *node) {
  const std::vector<FileSection> &sections = node->Sections.List();
  for (size_t i = 1; i < sections.size(); ++i)
    if (sections[i].AttributeSectors != 0 ||
        sections[i].Start != uint64_t(sections[i - 1].DataSector()) + SectorsFor(sections[i - 1].Bytes))
      return false;
  return true;
}

int KeepInPlace(RecordTarget &target, OrvekISONodeFile *node, DataPlace &place) {
  const OrvekISOControl *owner = node->Image;
  const bool joinSections = (owner->Udf || owner->Xbox) && !SectionsFollowEachOther(node);
  // UDF extents that follow each other (a file past 1 GiB is stored so)
  // are one run already: the data stays where it lies.
  const int udfPieces = node->UdfAllocation.Empty() ? 1 : node->UdfAllocation->Extents.GetCount();
  const bool joinUdf = udfPieces != 1 && !(udfPieces >= 2 && UdfDataLiesInOneRun(node));
  if (joinUdf || joinSections) {
    const int joined = target.JoinKeptData(node);
    if (joined != 0)
      return joined;
  }
  if (const uint32_t follow = DataMustFollow(target, node); follow != 0) {
    const int moved = target.MoveKeptDataBehind(node, follow);
    if (moved != 0)
      return moved;
  }
  // UDF and Xbox blocks count from the end of the system area, so data a
  // (crafted) record put inside it cannot be pointed at from there.
  const OrvekISOControl *image = node->Image;
  if ((image->Udf || image->Xbox) && node->StartSector < OrvekISOControl::kSystemAreaSectors) {
    const int moved = target.MoveKeptDataBehind(node, OrvekISOControl::kSystemAreaSectors);
    if (moved != 0)
      return moved;
  }
  place.start = node->StartSector;
  place.size = node->Size;
  place.extendedAttributeLength = node->IsoRecord[1];
  target.Run.ReportProgress(SectorsFor(node->Size));
  return 0;
}

int PlaceFileData(RecordTarget &target, OrvekISONodeFile *node, DataPlace &place) {
  if (node->VcdTrack == 1)
    return 0; // the client places the track and patches the record itself
  const bool writes = (node->State & (NODE_STATE_NEW | NODE_STATE_PROVIDER)) != 0 || target.Run.WriteAll;
  if (!writes)
    return KeepInPlace(target, node, place);
  target.Run.ReportStage(node);
  if (node->State & NODE_STATE_PROVIDER)
    return StoreFromProvider(target, node, place);
  if (node->State & NODE_STATE_NEW)
    return StoreFromDiskFile(target, node, place);
  return StoreFromImage(target, node, place);
}

} // namespace

bool HoldsWholeForm2Files(const OrvekISONodeTree *folder) {
  if (folder == nullptr)
    return false;
  for (const OrvekISONodeObject *child : folder->Children) {
    if (child->IsFolder()) {
      if (HoldsWholeForm2Files(static_cast<const OrvekISONodeTree *>(child)))
        return true;
      continue;
    }
    const auto *file = static_cast<const OrvekISONodeFile *>(child);
    if (file->UdfAllocation.Empty() && file->Sections.Empty() &&
        CopiesWholeForm2(file, file->StartSector + file->IsoRecord[1]))
      return true;
  }
  return false;
}

int FillFileRecords(OrvekISONodeFile *node, RecordTarget &target, uint32_t start, uint32_t size,
                    uint8_t extendedAttributeLength, uint8_t *isoSlot, uint8_t *jolietSlot, bool plainData) {
  const OrvekISOControl *image = node->Image;
  const bool xa = CarriesXaField(node);
  const bool rockRidge = image->RockRidge != 0;
  const uint8_t flags = (node->Attributes & NODE_ATTR_HIDDEN) ? RECORD_FLAG_HIDDEN : 0;
  const RecordFields fields{start, size, node->Date, flags, extendedAttributeLength};
  if (isoSlot) {
    // Only CD-XA names carry the version suffix.
    FillDirectoryRecord(isoSlot, fields, FileIdentifier(target, node, xa, rockRidge));
    if (xa)
      AppendNodeXaField(isoSlot, node, plainData);
    if (rockRidge) {
      const int built = AppendNamedSystemUse(target, node, isoSlot);
      if (built != 0)
        return built;
    }
  }
  if (jolietSlot)
    FillDirectoryRecord(jolietSlot, fields, MakeJolietIdentifier(target.Run, node));
  return 0;
}

std::vector<FileSection> FileRecordSections(const OrvekISONodeFile *file, const OutputRunState &run) {
  std::vector<FileSection> sections;
  const bool kept = !(file->State & (NODE_STATE_NEW | NODE_STATE_PROVIDER)) && !run.WriteAll && file->VcdTrack != 1;
  if (kept && file->Sections.List().size() >= 2)
    return file->Sections.List();
  // Data of 4 GiB or more in one run (written anew, or kept where a UDF
  // tree alone named all of it) is named piece by piece.
  if (file->Size <= 0xFFFFFFFFu)
    return sections;
  uint32_t start = file->PlacedSector;
  for (uint64_t done = 0; done < file->Size;) {
    const uint32_t bytes = uint32_t(std::min<uint64_t>(file->Size - done, kMaxSectionBytes));
    FileSection section;
    section.Start = start;
    section.Bytes = bytes;
    sections.push_back(section);
    start += SectorsFor(bytes);
    done += bytes;
  }
  return sections;
}

std::string TooLargeForLevelText(const OrvekISONodeObject *file) {
  return "'" + GetNodePath(file, false) +
         "' is 4 GiB or larger: only an ISO 9660:1999 image (-l3) can hold it in several extents.";
}

int RefuseFilesPastLevel(OrvekISOControl &image) {
  if (!image.Iso9660 || image.IsoLevel >= 2 || !image.Root)
    return 0;
  std::vector<std::pair<const OrvekISONodeTree *, int>> folders{{image.Root, 0}};
  while (!folders.empty()) {
    const auto [folder, depth] = folders.back();
    folders.pop_back();
    for (const OrvekISONodeObject *child : folder->Children) {
      if (child->IsFolder()) {
        if (depth < OrvekISONodeTree::kMaxDepth)
          folders.emplace_back(static_cast<const OrvekISONodeTree *>(child), depth + 1);
      } else if (child->Size > 0xFFFFFFFFu) {
        image.LastErrorText = TooLargeForLevelText(child);
        return ISO_ERR_FILE_TOO_LARGE;
      }
    }
  }
  return 0;
}

uint32_t FileRecordCount(const OrvekISONodeFile *file, const OutputRunState &run) {
  const size_t count = FileRecordSections(file, run).size();
  return count >= 2 ? uint32_t(count) : 1;
}

namespace {

// Whether the records of a file fit the image's ISO level: a file of 4 GiB
// or more written anew needs records for several extents, which only
// ISO 9660:1999 allows; kept where it lies it keeps the records it had.
bool FitsIsoLevel(const OrvekISONodeFile *node, const OutputRunState &run) {
  if (node->Size <= 0xFFFFFFFFu || node->Image->IsoLevel >= 2)
    return true;
  const bool kept = !(node->State & (NODE_STATE_NEW | NODE_STATE_PROVIDER)) && !run.WriteAll;
  return kept && !node->Sections.Empty();
}

} // namespace

int WriteFileRecords(OrvekISONodeFile *node, RecordTarget &target, uint8_t *isoSlot, uint8_t *jolietSlot) {
  int result = 0;
  DataPlace place;
  if (!node->Name.GetData() || !node->Name[0]) {
    result = target.Run.RefuseNameless(node);
  } else if ((isoSlot || jolietSlot) && node->Image->Iso9660 && !FitsIsoLevel(node, target.Run)) {
    result = ISO_ERR_FILE_TOO_LARGE;
    if (target.Run.Image)
      target.Run.Image->LastErrorText = TooLargeForLevelText(node);
  } else {
    result = PlaceFileData(target, node, place);
    if (result == 0) {
      node->PlacedSector = place.start;
      node->Size = place.size;
      node->PlacedFor = target.PlacedFor;
      result = FillFileRecords(node, target, place.start, uint32_t(std::min<uint64_t>(place.size, UINT32_MAX)),
                               place.extendedAttributeLength, isoSlot, jolietSlot, place.plainData);
    }
  }
  if (result != 0) {
    target.Run.ReportNodeError(node, result);
    if (place.placed.Extent)
      target.Release(place.placed);
  }
  return result;
}
