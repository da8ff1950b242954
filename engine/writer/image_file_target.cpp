/*
 * ImageFileTarget writes an image's directories and file data into an output file through one
 * OrvekOuputControl. A folder's or file's WriteIsoRecords builds a target on the control and hands
 * over to WriteFolderRecords or WriteFileRecords, and WriteChild calls back into each child's
 * WriteIsoRecords with the same control, so the whole tree writes through it. Sectors come from
 * the control's run allocator. When that allocator is the image's own allocator, the save goes
 * into the image being read: directories adopt their new runs, old runs are released, and kept
 * file data can be moved. Every data copy goes through CopyChunks, which reads into the control's
 * copy buffer, zero-pads to whole sectors, skips all-zero chunks when the target starts empty, and
 * reports progress.
 */
#include "engine/writer/image_file_target.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "engine/image/container_base.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/raw_file.h"
#include "engine/image/unread_data.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "platform/sector_geometry.h"
#include "platform/zero_bytes.h"

namespace {

// The cast relies on Allocate and AllocateAt having stored a _SECTOR_EXTENT in the run, as they do
// in this file.
_SECTOR_EXTENT *ExtentOf(const PlacedSectors &run) { return static_cast<_SECTOR_EXTENT *>(run.Extent); }

} // namespace

int OrvekISONodeTree::WriteIsoRecords(OrvekOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) {
  ImageFileTarget target(control);
  return WriteFolderRecords(this, target, isoSlot, jolietSlot);
}

int OrvekISONodeFile::WriteIsoRecords(OrvekOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) {
  ImageFileTarget target(control);
  return WriteFileRecords(this, target, isoSlot, jolietSlot);
}

ImageFileTarget::ImageFileTarget(OrvekOuputControl *control) : RecordTarget(*control), control_(control) {
  PlacedFor = control;
}

int ImageFileTarget::WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) {
  return child->WriteIsoRecords(control_, isoSlot, jolietSlot);
}

int ImageFileTarget::BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName,
                                    _bufferPtr<char> &area, uint32_t &length) {
  return ::BuildSystemUse(node, control_, recordOffset, area, length, withName, kSystemUseRecordLimit);
}

// True only when the run allocator is the image's own allocator, so new sectors share one map with
// the extents the image already holds.
bool ImageFileTarget::InPlace() const {
  return control_->Image && control_->RunAllocator() == &control_->Image->Allocator;
}

int ImageFileTarget::Allocate(uint32_t sectors, PlacedSectors &out) {
  OrvekISOMemMgr *allocator = control_->RunAllocator();
  _SECTOR_EXTENT *extent = nullptr;
  uint32_t start = 0;
  if (!allocator)
    return ISO_ERR_NO_SPACE;
  const int taken = allocator->Allocate(&extent, &start, sectors);
  if (taken != 0)
    return taken;
  out = PlacedSectors{extent, start, sectors};
  return 0;
}

void ImageFileTarget::Release(const PlacedSectors &run) {
  if (OrvekISOMemMgr *allocator = control_->RunAllocator(); allocator && run.Extent)
    allocator->Release(ExtentOf(run));
}

void ImageFileTarget::ForgetOldDirectory(OrvekISONodeTree *folder) {
  if (!InPlace() || !folder->Extent)
    return;
  // The used-sector count drops only when the release succeeds; the fields are cleared either way,
  // so nothing later sees the old run.
  if (folder->Image->Allocator.Release(folder->Extent) == 0)
    folder->Image->AddUsedSectors(-int64_t(folder->SectorCount));
  folder->Extent = nullptr;
  folder->StartSector = folder->SectorCount = folder->Size = 0;
}

void ImageFileTarget::AdoptDirectory(OrvekISONodeTree *folder, const PlacedSectors &run) {
  if (!InPlace())
    return;
  folder->Extent = ExtentOf(run);
  folder->StartSector = run.Start;
  folder->SectorCount = run.Count;
  // Widened to 64 bits before narrowing, so Count * kSectorBytes is not cut short in 32 bits
  // during the multiply.
  folder->Size = uint32_t(uint64_t(run.Count) * kSectorBytes);
}

int ImageFileTarget::StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) {
  return control_->WriteAt(bytes, uint64_t(run.Start) * kSectorBytes, uint64_t(run.Count) * kSectorBytes);
}

ParentLink ImageFileTarget::LinkInto(const PlacedSectors &run, uint32_t offset) {
  // An absolute byte offset in the output: a ".." place at offset 68 of a directory at sector 20
  // becomes 20 * kSectorBytes + 68.
  return ParentLink{uint64_t(run.Start) * kSectorBytes + offset, nullptr};
}

int ImageFileTarget::PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) {
  return control_->WriteAt(record, link.Position, length);
}

// from resumes after bytes a caller has already written, and quiet suppresses progress, for copies
// the caller counts itself.
template <typename Read>
int ImageFileTarget::CopyChunks(const PlacedSectors &run, uint64_t size, Read read, bool quiet, uint64_t from) {
  uint8_t *buffer = control_->CopyBuffer();
  const uint64_t base = uint64_t(run.Start) * kSectorBytes;
  for (uint64_t done = from; done < size;) {
    const uint32_t chunk = uint32_t(std::min<uint64_t>(size - done, OrvekOuputControl::kCopyBytes));
    const int got = read(buffer, done, chunk);
    if (got != 0)
      return got;
    // The sector's tail is zeroed so the image holds no stale bytes.
    const uint32_t padded = SectorsFor(chunk) * kSectorBytes;
    std::memset(buffer + chunk, 0, padded - chunk);
    // A file that starts empty reads as zeros wherever nothing is written:
    // the holes of a sparse source stay holes, and a large file's zeros
    // cost no disk space.
    const bool hole = control_->TargetStartsEmpty && AllZeroBytes(buffer, padded);
    if (!hole && control_->WriteAt(buffer, base + done, padded) != 0)
      return ISO_ERR_FAILED;
    done += chunk;
    if (!quiet)
      control_->ReportProgress(padded / kSectorBytes);
  }
  return 0;
}

int ImageFileTarget::StoreProviderData(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t size) {
  return CopyChunks(run, size, [node](uint8_t *buffer, uint32_t offset, uint32_t count) {
    uint32_t delivered = 0;
    const int read = node->Provider(node, offset, buffer, count, &delivered);
    // A provider that delivers fewer bytes than asked counts as a read failure, even when it
    // returns success.
    return read != 0 || delivered < count ? int(ISO_ERR_READ) : 0;
  });
}

int ImageFileTarget::StoreDiskFile(OrvekISONodeFile *, OrvekRAWFile *file, const PlacedSectors &run, uint32_t size) {
  // Whole chunks of a plain disk file go file to file inside the kernel
  // where the target allows it; the last chunk with its zero padding, and
  // everything from the first chunk the kernel does not finish, take the
  // buffered way, which also reports a file that came out short.
  uint64_t done = 0;
  const int64_t start = GetRawFilePos(file);
  // Only an object whose exact type is OrvekRAWFile offers its descriptor; any subclass takes the
  // buffered path.
  const int fd = typeid(*file) == typeid(OrvekRAWFile) ? file->Descriptor() : -1;
  const uint64_t base = uint64_t(run.Start) * kSectorBytes;
  // The strict comparison always leaves the last chunk, even one of exactly kCopyBytes, to the
  // buffered path, which pads it and notices a short file.
  while (fd >= 0 && start >= 0 && size - done > OrvekOuputControl::kCopyBytes) {
    const uint64_t chunk = OrvekOuputControl::kCopyBytes;
    const int64_t copied = control_->CopyFromDescriptor(fd, start + int64_t(done), base + done, chunk);
    if (copied < 0)
      return ISO_ERR_FAILED;
    // After a partial copy the loop stops, and the buffered path rewrites that whole chunk from
    // done.
    if (uint64_t(copied) != chunk)
      break;
    done += chunk;
    control_->ReportProgress(uint32_t(chunk / kSectorBytes));
  }
  // The buffered reads follow the file position and not an offset, so the position is moved to
  // where the kernel copy left off.
  if (done > 0 && SeekRawFile(file, start + int64_t(done), 0) != 0)
    return ISO_ERR_READ;
  return CopyChunks(
      run, size,
      [file](uint8_t *buffer, uint32_t, uint32_t count) {
        return ReadRawFile(buffer, 1, count, file) == count ? 0 : int(ISO_ERR_READ);
      },
      false, done);
}

int ImageFileTarget::StoreImageSectors(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first,
                                       uint64_t size) {
  OrvekISOControl *image = node->Image;
  return CopyChunks(run, size, [image, node, first](uint8_t *buffer, uint64_t offset, uint32_t count) {
    const uint32_t sectors = SectorsFor(count);
    // Output offsets map one to one onto image sectors counted from first, since the chunks are
    // read whole-sector from the image.
    const uint32_t from = first + uint32_t(offset / kSectorBytes);
    const int read = image->ReadSectors(from, sectors, buffer);
    // The save fails naming the file it could not copy whole.
    return read == ISO_ERR_READ ? NoteUnreadData(*image, node, from, sectors) : read;
  });
}

int ImageFileTarget::StoreForm2Payloads(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first,
                                        uint32_t size) {
  OrvekISOControl *image = node->Image;
  OrvekFile *reader = image->Reader;
  std::vector<uint8_t> payloads;
  auto copy = [image, node, reader, first, &payloads](uint8_t *buffer, uint32_t offset, uint32_t count) {
    // The chunks are cut in 2048-byte sectors of the output: the payloads
    // that hold [offset, offset + count) are read and the range taken out.
    const uint32_t sector = offset / kForm2SectorBytes;
    const uint32_t within = offset % kForm2SectorBytes;
    // For example, offset = 2 * kForm2SectorBytes + 100 gives sector 2 and within 100, and sectors
    // is the ceiling of (100 + count) / kForm2SectorBytes.
    const uint32_t sectors = (within + count + kForm2SectorBytes - 1) / kForm2SectorBytes;
    payloads.resize(size_t(sectors) * kForm2SectorBytes);
    // Refuses a range whose last sector would pass the 32-bit sector numbers the reader takes.
    if (!reader || uint64_t(first) + sector + sectors > UINT32_MAX)
      return int(ISO_ERR_READ);
    // The save fails naming the file it could not copy whole, as for Form 1
    // data.
    if (!reader->ReadForm2Sectors(first + sector, sectors, payloads.data()))
      return NoteUnreadForm2Data(*image, node, first + sector, sectors);
    std::memcpy(buffer, payloads.data() + within, count);
    return 0;
  };
  return CopyChunks(run, size, copy);
}

int ImageFileTarget::StoreNodeData(OrvekISONodeFile *node, const PlacedSectors &run, uint64_t size) {
  return CopyChunks(run, size, [node](uint8_t *buffer, uint64_t offset, uint32_t count) {
    return node->ReadData(buffer, offset, count);
  });
}

int ImageFileTarget::JoinKeptData(OrvekISONodeFile *node) {
  PlacedSectors joined;
  // Gathers the file's data into one run sized for its whole length, then moves it there.
  const int result = Allocate(SectorsFor(node->Size), joined);
  return result != 0 ? result : MoveKeptData(node, joined);
}

int ImageFileTarget::AllocateBehind(uint32_t sectors, PlacedSectors &out) {
  OrvekISOMemMgr *allocator = control_->RunAllocator();
  if (!InPlace() || !allocator)
    return Allocate(sectors, out);
  uint32_t end = 0;
  _SECTOR_EXTENT *extent = nullptr;
  allocator->GetEndSector(&end);
  if (allocator->AllocateAt(&extent, end, sectors, true) != 0 || !extent)
    return ISO_ERR_NO_SPACE;
  out = PlacedSectors{extent, end, sectors};
  return 0;
}

int ImageFileTarget::AllocateSeries(const std::vector<uint32_t> &counts, std::vector<PlacedSectors> &out) {
  OrvekISOMemMgr *allocator = control_->RunAllocator();
  if (!InPlace() || !allocator)
    return RecordTarget::AllocateSeries(counts, out);
  // The best free run for them all, taken again piece by piece.
  uint64_t total = 0;
  for (const uint32_t count : counts)
    total += count;
  out.clear();
  // With nothing to place, each count gets an empty PlacedSectors and no allocation is made.
  if (total == 0) {
    out.resize(counts.size());
    return 0;
  }
  PlacedSectors whole;
  if (total > UINT32_MAX || Allocate(uint32_t(total), whole) != 0)
    return ISO_ERR_NO_SPACE;
  // The whole allocation only finds a free run large enough; it is given back, then each piece is
  // taken at its fixed start. Counts {2, 0, 3} at start s give runs at s and s + 2, with an empty
  // entry between them.
  Release(whole);
  uint32_t start = whole.Start;
  for (const uint32_t count : counts) {
    _SECTOR_EXTENT *extent = nullptr;
    if (count > 0 && (allocator->AllocateAt(&extent, start, count, true) != 0 || !extent)) {
      // On failure every piece taken so far is given back, and Release skips the empty entries
      // because they have no extent.
      for (const PlacedSectors &held : out)
        Release(held);
      out.clear();
      return ISO_ERR_NO_SPACE;
    }
    out.push_back(count > 0 ? PlacedSectors{extent, start, count} : PlacedSectors{});
    start += count;
  }
  return 0;
}

int ImageFileTarget::MoveKeptDataBehind(OrvekISONodeFile *node, uint32_t sector) {
  // Nothing moves when the save is not in place, when the file is empty, or when its data already
  // starts at or behind sector.
  if (!InPlace() || node->Size == 0 || node->StartSector >= sector)
    return 0;
  PlacedSectors moved;
  const int result = AllocateBehind(SectorsFor(node->Size), moved);
  return result != 0 ? result : MoveKeptData(node, moved);
}

int ImageFileTarget::MoveKeptData(OrvekISONodeFile *node, PlacedSectors &joined) {
  OrvekISOControl *image = node->Image;
  // Progress is counted once by the caller for a file kept in place.
  const int result = CopyChunks(
      joined, node->Size,
      [node](uint8_t *buffer, uint64_t offset, uint32_t count) { return node->ReadData(buffer, offset, count); }, true);
  // After a failed copy only the new run is given back; the node keeps its old extents and
  // sectors.
  if (result != 0) {
    Release(joined);
    return result;
  }
  // The old extent, UDF pieces and sections are released only after the copy succeeds, because the
  // copy reads through them.
  if (node->Extent)
    image->Allocator.Release(node->Extent);
  for (_SECTOR_EXTENT *piece : node->UdfAllocation->Extents)
    image->Allocator.Release(piece);
  node->UdfAllocation.Clear();
  for (const FileSection &section : node->Sections.List())
    if (section.Extent)
      image->Allocator.Release(section.Extent);
  // From here the node names only the joined run: its sections are moved there and Extent and
  // StartSector follow.
  node->SectionsMovedTo(joined.Start);
  node->Extent = ExtentOf(joined);
  node->StartSector = joined.Start;
  // The copy holds the data alone, without an extended attribute record.
  node->IsoRecord[1] = 0;
  return 0;
}
