// Freeing a fixed place of the image for a save in place: the files whose
// data lies there are copied elsewhere in the same file and their nodes
// pointed at the copy.
#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/save_in_place.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kChunkSectors = 64;
constexpr uint32_t kChunkBytes = kChunkSectors * kSectorBytes;

// The last sector of [first, first + count), kept inside 32 bits.
uint32_t LastOf(uint32_t first, uint32_t count) {
  return uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, UINT32_MAX));
}

bool RunOverlaps(const _SECTOR_EXTENT *run, uint32_t first, uint32_t last) {
  return run && RangesOverlap(run->Start, LastOf(run->Start, run->Length), first, last);
}

bool InImage(const OrvekISONodeObject *node) { return (node->State & NODE_STATE_NEW) == 0; }

// Copies a UDF-read file's data through its own reader, then zeros to the
// end of its last sector. Read failures come back as they are; a failed
// write is ISO_ERR_FAILED.
int CopyUdfData(OrvekISONodeFile *file, OrvekOuputControl *control, uint32_t start, bool &writeFailed) {
  uint8_t *buffer = control->CopyBuffer();
  const uint64_t base = uint64_t(start) * kSectorBytes;
  for (uint64_t done = 0; done < file->Size;) {
    const uint32_t piece = uint32_t(std::min<uint64_t>(file->Size - done, kChunkBytes));
    const int read = file->ReadData(buffer, done, piece);
    if (read != 0)
      return read;
    const uint32_t padded = SectorsFor(piece) * kSectorBytes;
    std::memset(buffer + piece, 0, padded - piece);
    if (control->WriteAt(buffer, base + done, padded) != 0) {
      writeFailed = true;
      return ISO_ERR_FAILED;
    }
    done += piece;
  }
  return 0;
}

// Copies an ISO-read file's data sectors (behind its extended attribute
// record) 64 at a time; the last sector's tail past the size is zeroed.
int CopyImageData(OrvekISOControl &image, OrvekISONodeFile *file, OrvekOuputControl *control, uint32_t start,
                  uint32_t sectors, bool &writeFailed) {
  uint8_t *buffer = control->CopyBuffer();
  const uint32_t from = file->StartSector + file->IsoRecord[1];
  for (uint32_t done = 0; done < sectors;) {
    const uint32_t chunk = std::min(sectors - done, kChunkSectors);
    const int read = image.ReadSectors(from + done, chunk, buffer);
    if (read != 0)
      return read;
    const uint64_t end = uint64_t(done + chunk) * kSectorBytes;
    if (end > file->Size) {
      const uint64_t keep = file->Size > uint64_t(done) * kSectorBytes ? file->Size - uint64_t(done) * kSectorBytes : 0;
      std::memset(buffer + keep, 0, size_t(uint64_t(chunk) * kSectorBytes - keep));
    }
    if (control->WriteAt(buffer, uint64_t(start + done) * kSectorBytes, uint64_t(chunk) * kSectorBytes) != 0) {
      writeFailed = true;
      return ISO_ERR_FAILED;
    }
    done += chunk;
  }
  return 0;
}

// A new run of count sectors outside [first, last]; runs that fall inside
// are put into rejected (given back by the caller). Null when none is left.
_SECTOR_EXTENT *AllocateOutside(OrvekISOMemMgr &allocator, uint32_t count, uint32_t first, uint32_t last,
                                std::vector<_SECTOR_EXTENT *> &rejected) {
  for (;;) {
    _SECTOR_EXTENT *run = nullptr;
    uint32_t start = 0;
    if (allocator.Allocate(&run, &start, count) != 0)
      return nullptr;
    if (!RangesOverlap(start, LastOf(start, count), first, last))
      return run;
    rejected.push_back(run);
  }
}

// What a moved node held before, with the sectors its owner counted as used.
struct OldPlace {
  _SECTOR_EXTENT *extent;
  uint32_t usedSectors;
};

} // namespace

bool RangesOverlap(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
  return first1 <= last2 && last1 >= first2;
}

void OrvekISOControl::CollectFilesInRange(OrvekISONodeTree *folder, _Array<OrvekISONodeObject *> &list, uint32_t first,
                                          uint32_t count) {
  if (!folder || count == 0)
    return;
  const uint32_t last = LastOf(first, count);
  for (OrvekISONodeObject *child : folder->Children) {
    if (child->IsFolder()) {
      CollectFilesInRange(static_cast<OrvekISONodeTree *>(child), list, first, count);
      continue;
    }
    if (!InImage(child))
      continue;
    bool inside = false;
    if (!child->Sections.Empty()) {
      const std::vector<FileSection> &sections = child->Sections.List();
      inside = RunOverlaps(child->Extent, first, last) ||
               std::any_of(sections.begin(), sections.end(),
                           [&](const FileSection &section) { return RunOverlaps(section.Extent, first, last); });
    } else if (!child->UdfAllocation.Empty()) {
      inside = RunOverlaps(child->Extent, first, last) ||
               std::any_of(child->UdfAllocation->Extents.begin(), child->UdfAllocation->Extents.end(),
                           [&](const _SECTOR_EXTENT *piece) { return RunOverlaps(piece, first, last); });
    } else if (child->Extent) {
      // One sector more than the data: the sector behind a file is taken as
      // part of it. The run itself counts too (extended attribute sectors
      // make it longer than the data).
      inside = RangesOverlap(child->StartSector, child->StartSector + SectorsFor(child->Size), first, last) ||
               RunOverlaps(child->Extent, first, last);
    }
    if (inside)
      list.Add(child);
  }
}

namespace {

SectorSpan SpanOf(const _SECTOR_EXTENT *run) { return run ? SectorSpan{run->Start, run->Length} : SectorSpan{}; }

} // namespace

void FileMoves::Note(const OrvekISONodeFile *file) {
  Move move{const_cast<OrvekISONodeFile *>(file),
            file->StartSector,
            file->SectorCount,
            file->IsoRecord[1],
            SpanOf(file->Extent),
            {},
            !file->UdfAllocation.Empty(),
            0,
            0,
            0,
            {}};
  for (const FileSection &section : file->Sections.List())
    move.Sections.push_back(Section{section.Start, section.Bytes, section.AttributeSectors, SpanOf(section.Extent)});
  if (move.Udf) {
    move.EntryLength = file->UdfAllocation->EntryLength;
    move.EntryBlock = file->UdfAllocation->EntryBlock;
    move.PartitionRef = file->UdfAllocation->PartitionRef;
    for (const _SECTOR_EXTENT *piece : file->UdfAllocation->Extents)
      move.Pieces.push_back(SpanOf(piece));
  }
  moves_.push_back(std::move(move));
}

_SECTOR_EXTENT *FileMoves::Retake(const SectorSpan &span) {
  if (span.Count == 0)
    return nullptr;
  _SECTOR_EXTENT *run = nullptr;
  if (image_.Allocator.AllocateAt(&run, span.Start, span.Count, true) == 0) {
    image_.AddUsedSectors(span.Count);
    return run;
  }
  return image_.Allocator.AllocateAt(&run, span.Start, span.Count, false) == 0 ? run : nullptr;
}

void FileMoves::Undo() {
  for (auto move = moves_.rbegin(); move != moves_.rend(); ++move) {
    OrvekISONodeFile *file = move->File;
    // The copy: the file's run since the move, its only one.
    if (file->Extent && image_.Allocator.Release(file->Extent) == 0)
      image_.AddUsedSectors(-int64_t(file->SectorCount));
    file->Extent = Retake(move->Run);
    file->StartSector = move->StartSector;
    file->SectorCount = move->SectorCount;
    file->IsoRecord[1] = move->AttributeSectors;
    if (!move->Sections.empty()) {
      std::vector<FileSection> &sections = file->Sections.Make();
      sections.clear();
      for (const Section &section : move->Sections)
        sections.push_back(FileSection{section.Start, section.Bytes, section.AttributeSectors, Retake(section.Run)});
    }
    if (move->Udf) {
      UdfAllocationRecord &record = file->UdfAllocation.Make();
      record.Present = true;
      record.EntryLength = move->EntryLength;
      record.EntryBlock = move->EntryBlock;
      record.PartitionRef = move->PartitionRef;
      for (const SectorSpan &piece : move->Pieces)
        if (_SECTOR_EXTENT *run = Retake(piece))
          record.Extents.Add(run);
    }
  }
  moves_.clear();
}

int OrvekISOControl::RelocateFiles(OrvekOuputControl *control, uint32_t first, uint32_t count, HeldSectors *held,
                                   FileMoves *moves) {
  if (!control || count == 0)
    return 0;
  OrvekISOControl &image = *this;
  const uint32_t last = LastOf(first, count);
  _Array<OrvekISONodeObject *> list(512);
  image.CollectFilesInRange(image.Root, list, first, count);

  std::vector<_SECTOR_EXTENT *> rejected;
  std::vector<OldPlace> old;
  int result = 0;
  for (OrvekISONodeObject *node : list) {
    const bool sections = !node->Sections.Empty();
    if (node->IsFolder() || !InImage(node) || (!node->Extent && !sections))
      continue;
    auto *file = static_cast<OrvekISONodeFile *>(node);
    // A file stored in several extents is read through its node as well.
    const bool udf = !file->UdfAllocation.Empty() || sections;
    uint32_t sectors = SectorsFor(file->Size);
    if (!udf && sectors == 0)
      sectors = 1;
    _SECTOR_EXTENT *moved = AllocateOutside(image.Allocator, sectors, first, last, rejected);
    if (!moved)
      break; // no room: the others stay, the caller's reservation tells
    bool writeFailed = false;
    const int copied = udf ? CopyUdfData(file, control, moved->Start, writeFailed)
                           : CopyImageData(image, file, control, moved->Start, sectors, writeFailed);
    if (copied != 0) {
      // The node keeps its old place; the copy's sectors are given back.
      rejected.push_back(moved);
      // A write that failed leaves the file half-copied: the save must fail.
      if (writeFailed) {
        result = copied;
        break;
      }
      if (udf)
        continue; // this file cannot be read; the next one may move
      break;
    }
    if (moves)
      moves->Note(file);
    if (sections) {
      for (const FileSection &section : file->Sections.List())
        if (section.Extent)
          old.push_back(OldPlace{section.Extent, SectorsFor(section.Bytes) + section.AttributeSectors});
      if (file->Extent) // moved once before in this save
        old.push_back(OldPlace{file->Extent, file->SectorCount});
      file->SectionsMovedTo(moved->Start);
    } else {
      old.push_back(OldPlace{file->Extent, udf ? file->SectorCount : file->SectorCount + file->IsoRecord[1]});
    }
    if (!file->UdfAllocation.Empty()) {
      for (_SECTOR_EXTENT *piece : file->UdfAllocation->Extents)
        old.push_back(OldPlace{piece, 0});
      file->UdfAllocation.Clear();
    }
    file->Extent = moved;
    file->StartSector = moved->Start;
    file->SectorCount = sectors;
    // The copy holds the data alone: its record must not skip an extended
    // attribute record any more.
    file->IsoRecord[1] = 0;
    image.AddUsedSectors(sectors);
  }

  for (_SECTOR_EXTENT *run : rejected)
    image.Allocator.Release(run);
  for (const OldPlace &place : old) {
    const uint32_t start = place.extent->Start;
    const uint32_t length = place.extent->Length;
    if (image.Allocator.Release(place.extent) != 0)
      continue; // still held by another node
    image.AddUsedSectors(-int64_t(place.usedSectors));
    if (held)
      held->HoldOutside(start, length, first, last);
  }
  return result;
}
