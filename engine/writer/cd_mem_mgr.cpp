// The virtual disc image: its sectors, their sources and what it keeps.
#include <cstring>
#include <type_traits>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/iso_error.h"
#include "platform/sector_geometry.h"

namespace {

// Reports an extent through the optional out-parameters. Callers first pass null so every failure
// path leaves *extentOut null, and the start is written only when there is an extent.
void Hand(_CD_SECTOR_EXTENT **extentOut, uint32_t *startOut, _CD_SECTOR_EXTENT *extent) {
  if (extentOut)
    *extentOut = extent;
  if (startOut && extent)
    *startOut = extent->Start;
}

} // namespace

// A sector size of 0 falls back to kSectorBytes. The allocator covers endSector - firstSector
// sectors, or none when the end does not lie past the first. Reset runs at once so the flags start
// from first_sector_.
OrvekCDMemMgr::OrvekCDMemMgr(uint32_t sectorSize, const char *tempFolder, uint32_t firstSector, uint32_t endSector)
    : sector_size_(sectorSize == 0 ? kSectorBytes : sectorSize), first_sector_(firstSector), end_sector_(endSector),
      temp_folder_(tempFolder ? tempFolder : ""),
      sectors_(nullptr, endSector > firstSector ? endSector - firstSector : 0), temp_file_(temp_folder_) {
  Reset();
}

OrvekCDMemMgr::~OrvekCDMemMgr() { FreeAll(); }

// The writing side of the file interface does nothing: the image is filled through SetSource and
// fixed blocks. IsOpen always reports true, so a reader treats the image as open.
bool OrvekCDMemMgr::Open(const char *, const char *) { return false; }
size_t OrvekCDMemMgr::Write(const void *, size_t) { return 0; }
void OrvekCDMemMgr::Close() {}
bool OrvekCDMemMgr::IsOpen() const { return true; }
bool OrvekCDMemMgr::Create(const char *) { return false; }

void OrvekCDMemMgr::FreeAll() {
  platform::Lock hold(lock_);
  // The read file and current_ are cleared before records_ and the allocator's runs go, because
  // they point at an extent record and a run. Length drops to 0, so Read returns nothing until
  // runs are allocated again.
  CloseReadFile();
  read_folders_.Close();
  current_ = nullptr;
  records_.clear();
  sectors_.FreeAll();
  temp_file_.Discard();
  FixedBlocks.Clear();
  kept_.clear();
  Length = 0;
}

void OrvekCDMemMgr::Reset() {
  platform::Lock hold(lock_);
  FreeAll();
  sectors_.Reset();
  // A first sector other than 0 marks the image as following earlier sessions.
  AfterEarlierSessions = first_sector_ != 0 ? 1 : 0;
  OverwriteMode = 0;
  DescriptorSectors = 0;
  position_ = 0;
}

// The disc's record of a run the allocator just handed out: the existing one
// when the run was already in use (a further reference), else a new one.
_CD_SECTOR_EXTENT *OrvekCDMemMgr::RecordFor(_SECTOR_EXTENT *run) {
  // operator[] inserts a null slot for a run not seen before, which the check below fills. Start
  // is kept as the absolute sector, while the run's own Start is relative to first_sector_.
  auto &slot = records_[run];
  if (!slot) {
    slot = std::make_unique<_CD_SECTOR_EXTENT>();
    slot->Start = uint32_t(AbsoluteStart(run));
    slot->Length = run->Length;
    slot->Run = run;
  }
  // A new run may have been split off the free run the reader stood in.
  current_ = nullptr;
  UpdateLength();
  return slot.get();
}

void OrvekCDMemMgr::UpdateLength() {
  uint32_t end = 0;
  sectors_.GetEndSector(&end);
  // Length counts the sectors below first_sector_ too. With first_sector_ 100, a relative end of
  // 50 and 2048-byte sectors, it is (50 + 100) * 2048 = 307200. An empty allocator gives 0.
  Length = end == 0 ? 0 : (uint64_t(end) + first_sector_) * sector_size_;
}

int OrvekCDMemMgr::Allocate(_CD_SECTOR_EXTENT **extent, uint32_t *start, uint32_t count) {
  Hand(extent, nullptr, nullptr);
  platform::Lock hold(lock_);
  _SECTOR_EXTENT *run = nullptr;
  const int result = sectors_.Allocate(&run, nullptr, count);
  if (result != ISO_ERR_SUCCESS)
    return result;
  Hand(extent, start, RecordFor(run));
  return ISO_ERR_SUCCESS;
}

int OrvekCDMemMgr::AllocateBytes(_CD_SECTOR_EXTENT **extent, uint32_t *start, uint64_t bytes) {
  // Bytes round up to whole sectors, so 2049 bytes at 2048 per sector take 2. Zero bytes, or more
  // sectors than a uint32_t holds, fail without allocating.
  const uint64_t sectors = bytes / sector_size_ + (bytes % sector_size_ != 0);
  if (sectors == 0 || sectors > UINT32_MAX) {
    Hand(extent, nullptr, nullptr);
    return ISO_ERR_NO_SPACE;
  }
  return Allocate(extent, start, uint32_t(sectors));
}

int OrvekCDMemMgr::AllocateAt(_CD_SECTOR_EXTENT **extent, uint32_t start, uint32_t count, bool exact) {
  Hand(extent, nullptr, nullptr);
  // Sectors before the first one cannot be taken. The absolute start is turned into the
  // allocator's relative numbering.
  if (start < first_sector_)
    return ISO_ERR_NO_SPACE;
  platform::Lock hold(lock_);
  _SECTOR_EXTENT *run = nullptr;
  const int result = sectors_.AllocateAt(&run, start - first_sector_, count, exact);
  if (result != ISO_ERR_SUCCESS)
    return result;
  Hand(extent, nullptr, RecordFor(run));
  return ISO_ERR_SUCCESS;
}

int OrvekCDMemMgr::Release(_CD_SECTOR_EXTENT *extent) {
  if (!extent)
    return ISO_ERR_FAILED;
  platform::Lock hold(lock_);
  const _SECTOR_EXTENT *run = extent->Run;
  const auto found = records_.find(run);
  // Only the record this manager holds for the run is released; any other pointer fails without
  // touching the allocator.
  if (found == records_.end() || found->second.get() != extent)
    return ISO_ERR_FAILED;
  const int result = sectors_.Release(const_cast<_SECTOR_EXTENT *>(run));
  if (result != ISO_ERR_SUCCESS)
    return result;
  // The source is dropped before the record is erased, so a read file opened for this extent is
  // closed while its owner pointer still matches.
  DropSource(extent);
  records_.erase(found);
  // The run may have been merged into its free neighbours and deleted.
  current_ = nullptr;
  UpdateLength();
  return ISO_ERR_SUCCESS;
}

int OrvekCDMemMgr::GetEndSector(uint32_t *sector) {
  platform::Lock hold(lock_);
  uint32_t end = 0;
  sectors_.GetEndSector(&end);
  if (sector)
    *sector = end == 0 ? 0 : end + first_sector_;
  return ISO_ERR_SUCCESS;
}

uint32_t OrvekCDMemMgr::GetUsedSectors() { return sectors_.GetUsedSectors(); }
uint32_t OrvekCDMemMgr::GetFreeSectors() { return sectors_.GetFreeSectors(); }

_CD_SECTOR_EXTENT *OrvekCDMemMgr::FindExtent(uint32_t sector) {
  if (sector < first_sector_)
    return nullptr;
  platform::Lock hold(lock_);
  const _SECTOR_EXTENT *run = Locate(sector, nullptr);
  // Free runs have no record, so a sector inside one reports no extent.
  if (!run || !run->InUse)
    return nullptr;
  const auto found = records_.find(run);
  return found == records_.end() ? nullptr : found->second.get();
}

void OrvekCDMemMgr::DropSource(_CD_SECTOR_EXTENT *extent) {
  if (read_file_owner_ == extent)
    CloseReadFile();
  extent->Source = ZeroSource{};
}

int OrvekCDMemMgr::SetSource(_CD_SECTOR_EXTENT *extent, SourceRequest source) {
  if (!extent)
    return ISO_ERR_FAILED;
  DropSource(extent);
  // Each kind of request is checked before it becomes the source. When a check fails, the extent
  // keeps the zero source set by DropSource.
  return std::visit(
      [&](auto &request) -> int {
        using Kind = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Kind, FileSource>) {
          if (request.Path.empty())
            return ISO_ERR_FAILED;
          extent->Source = std::move(request);
        } else if constexpr (std::is_same_v<Kind, MemorySource>) {
          if (!request.Data && request.Length != 0)
            return ISO_ERR_FAILED;
          extent->Source = request;
        } else if constexpr (std::is_same_v<Kind, GeneratorSource>) {
          if (!request.Callback)
            return ISO_ERR_FAILED;
          extent->Source = request;
        } else if constexpr (std::is_same_v<Kind, CopiedBlock>) {
          // The block's bytes are written to the temp file now, so the caller's buffer need not
          // outlive the call. Reads later fetch them by offset and size.
          uint64_t offset = 0;
          if (temp_file_.Append(request.Data, request.Size, offset) != 0)
            return ISO_ERR_FAILED;
          extent->Source = TempBlockSource{offset, request.Size};
        }
        return ISO_ERR_SUCCESS;
      },
      source);
}

int OrvekCDMemMgr::PatchExtent(_CD_SECTOR_EXTENT *extent, uint32_t offset, const void *data, uint32_t count) {
  if (!extent || (!data && count != 0))
    return ISO_ERR_FAILED;
  if (auto *memory = std::get_if<MemorySource>(&extent->Source)) {
    if (offset >= memory->Length)
      return ISO_ERR_FAILED;
    // A patch running past the source's end is cut off: 10 bytes at offset 95 of a 100-byte source
    // copy 5. Zero, file and generator sources cannot be patched.
    std::memcpy(memory->Data + offset, data, std::min(count, memory->Length - offset));
    return ISO_ERR_SUCCESS;
  }
  if (auto *block = std::get_if<TempBlockSource>(&extent->Source)) {
    if (offset >= block->Size)
      return ISO_ERR_FAILED;
    return temp_file_.Patch(block->Offset, offset, data, std::min(count, block->Size - offset)) ? ISO_ERR_SUCCESS
                                                                                                : ISO_ERR_FAILED;
  }
  return ISO_ERR_FAILED;
}

// A request for 0 bytes still yields a one-byte buffer. Ownership goes to KeepBuffer, and callers
// write through the returned pointer.
uint8_t *OrvekCDMemMgr::NewKeptBuffer(size_t bytes) {
  // Value-initialised: no stale memory reaches a disc.
  return KeepBuffer(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
}

uint8_t *OrvekCDMemMgr::AddFixedBlock(uint32_t first, uint32_t count) {
  // The buffer spans count whole sectors; for example, 16 sectors of 2048 bytes take 32768 bytes.
  // It is recorded in FixedBlocks with its first sector and count.
  uint8_t *buffer = NewKeptBuffer(size_t(count) * sector_size_);
  FixedBlocks.Add(_CD_FIXED_BLOCK{first, count, buffer});
  return buffer;
}
