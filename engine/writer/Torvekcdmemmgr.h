#pragma once
// OrvekCDMemMgr: the virtual disc image. A burn reads it front to back like
// an image file, but nothing of it is stored whole: it is a sector map whose
// used extents each name where their bytes come from (zeros, a disk file, a
// memory buffer, a generator, a block of its temporary file). The disc
// layout writer allocates the extents and attaches the sources; the burn
// thread then reads, and file data is fetched from its origin only when the
// drive needs it.
//
// The sectors are managed by an OrvekISOMemMgr (the same best-fit and
// fixed-place rules as an image's allocator), over the disc's range
// [first sector, end sector) shifted down to start at 0; this class keeps
// the source of each used run beside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "engine/writer/burn_temp_file.h"
#include "engine/image/container_base.h"
#include "engine/writer/extent_source.h"
#include "engine/image/growable_array.h"
#include "platform/critical_section.h"
#include "platform/file.h"

class OrvekCDMemMgr : public OrvekFile {
public:
  // The capacity every burn passes as the end sector.
  static constexpr uint32_t kDiscEndSector = 52429500;

  // An empty disc (one free run [firstSector, endSector)). The temporary
  // file, when one is needed, is made in tempFolder.
  OrvekCDMemMgr(uint32_t sectorSize, const char *tempFolder, uint32_t firstSector, uint32_t endSector);
  // Frees everything as FreeAll does, deleting the temporary file.
  ~OrvekCDMemMgr() override;

  // The file interface: the disc is read only and always "open".
  bool Open(const char *path, const char *mode) override; // false: a path cannot be opened
  // Bytes read at the position (short at the length, 0 below the first
  // sector); fewer than asked also when a source fails: a disk file that
  // shrank or vanished, a failing generator, an unreadable temporary block.
  size_t Read(void *buffer, size_t count) override;
  size_t Write(const void *buffer, size_t count) override; // 0: nothing is written this way
  // whence 0 begin, 1 current, 2 length; a position past the length becomes
  // the length. 0, or 1 (position unchanged) for another whence or a
  // position that would be negative.
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  void Close() override;                  // nothing
  bool IsOpen() const override;           // true
  bool Create(const char *path) override; // false

  // FreeAll, then one free run over the whole range; every flag, count,
  // fixed row and the position are cleared.
  void Reset();
  // Deletes every extent with its source, the temporary file, every kept
  // buffer and every fixed row. Nothing is free or used until Reset.
  void FreeAll();

  // Best-fit allocation of count sectors: 0 with the extent and its first
  // sector, or 16 (count 0, no room). Either out pointer may be null.
  int Allocate(_CD_SECTOR_EXTENT **extent, uint32_t *start, uint32_t count);
  // Allocate of ceil(bytes / sector size) sectors (0 bytes: 16).
  int AllocateBytes(_CD_SECTOR_EXTENT **extent, uint32_t *start, uint64_t bytes);
  // Allocation at start, with the image allocator's rules: a free run that
  // ends sooner cuts the request (exact: 16); a start inside a used extent
  // returns that whole extent with one more reference (exact: 16). 16 as
  // well when count is 0 or start lies below the first sector.
  int AllocateAt(_CD_SECTOR_EXTENT **extent, uint32_t start, uint32_t count, bool exact);
  // Drops one reference: 0 when the extent became free (its source is
  // dropped and the pointer becomes invalid), 25 while others hold it, 1 for null.
  int Release(_CD_SECTOR_EXTENT *extent);
  // The sector after the last used extent (absolute), 0 when none. Returns 0.
  int GetEndSector(uint32_t *sector);
  uint32_t GetUsedSectors();
  uint32_t GetFreeSectors();

  // Attaches a source, dropping the old one. 1 for a null extent, a file
  // source without a path, a generator without a callback, a memory source
  // without data but with a length, a copied block without data or bytes,
  // and when the temporary file cannot be made or written; else 0.
  int SetSource(_CD_SECTOR_EXTENT *extent, SourceRequest source);
  // Overwrites bytes of a memory or temporary-file source from offset on
  // (cut at the source's length). 0, or 1 for a null extent, another kind of
  // source or an offset outside the source.
  int PatchExtent(_CD_SECTOR_EXTENT *extent, uint32_t offset, const void *data, uint32_t count);

  // Takes a block the disc deletes when it is reset or destroyed (generator
  // contexts, fixed-row buffers, memory sources); returns its pointer.
  template <typename T> auto KeepBuffer(std::unique_ptr<T> block) {
    auto *raw = block.get();
    kept_.emplace_back(std::move(block));
    return raw;
  }
  // A zeroed kept buffer of bytes.
  uint8_t *NewKeptBuffer(size_t bytes);
  // Adds a fixed row for count sectors from first (absolute) with a zeroed
  // kept buffer for their new content, which is returned.
  uint8_t *AddFixedBlock(uint32_t first, uint32_t count);
  // The disc's extent of a sector (absolute), or null when it is free or
  // outside the disc.
  _CD_SECTOR_EXTENT *FindExtent(uint32_t sector);

  uint32_t GetFirstSector() const { return first_sector_; }
  // Where the temporary file is (made or not).
  std::string GetTempFilePath() const { return temp_file_.Path(); }

  uint8_t AfterEarlierSessions = 0; // 1 when the first sector is not 0; set by every reset
  uint8_t OverwriteMode = 0;        // set by a burn that continues the volume of an overwritable disc
  uint32_t DescriptorSectors = 0;   // continue-volume mode: descriptor sectors of the new layout (from first + 16)
  _Array<_CD_FIXED_BLOCK> FixedBlocks{170}; // continue-volume mode: sectors to rewrite in place
  // After a read that came short because a disk file of the layout could
  // not be opened or read whole: that file, named for the user; empty
  // otherwise. Written by the reading thread.
  std::string ReadFailure;

private:
  // Reading (cd_mem_reader.cpp).
  const _SECTOR_EXTENT *Locate(uint64_t sector, const _SECTOR_EXTENT *from);
  bool ReadExtentData(const _SECTOR_EXTENT *run, uint64_t offset, uint8_t *destination, size_t count);
  bool ReadFileSource(_CD_SECTOR_EXTENT *extent, const FileSource &source, uint64_t offset, uint8_t *destination,
                      size_t count);
  void CloseReadFile();

  // Allocation bookkeeping (cd_mem_mgr.cpp).
  _CD_SECTOR_EXTENT *RecordFor(_SECTOR_EXTENT *run);
  void DropSource(_CD_SECTOR_EXTENT *extent);
  void UpdateLength();
  uint64_t AbsoluteStart(const _SECTOR_EXTENT *run) const { return uint64_t(run->Start) + first_sector_; }

  uint32_t sector_size_;
  uint32_t first_sector_;
  uint32_t end_sector_;
  std::string temp_folder_;

  platform::CriticalSection lock_; // guards sectors_ changes and records_
  OrvekISOMemMgr sectors_;         // relative to first_sector_
  std::unordered_map<const _SECTOR_EXTENT *, std::unique_ptr<_CD_SECTOR_EXTENT>> records_;

  BurnTempFile temp_file_;
  std::vector<std::shared_ptr<void>> kept_; // deleted with their own deleters

  // The sequential reader (one thread, no lock: the layout is complete
  // before reading starts).
  const _SECTOR_EXTENT *current_ = nullptr; // run holding position_, or null
  uint64_t position_ = 0;
  // The disk file of the extent being read, kept open across reads.
  const _CD_SECTOR_EXTENT *read_file_owner_ = nullptr;
  platform::File read_file_;
  platform::FolderOpener read_folders_; // the folder of the disk files read one after another
};
