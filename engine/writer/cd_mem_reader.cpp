// The virtual disc image read as a file: positioning, and the bytes each
// kind of source delivers.
#include <algorithm>
#include <cstring>

#include "engine/writer/Torvekcdmemmgr.h"

namespace {

bool Holds(const _SECTOR_EXTENT *run, uint64_t relativeSector) {
  return run->Start <= relativeSector && relativeSector < uint64_t(run->Start) + run->Length;
}

} // namespace

// The run holding an absolute sector, walking from `from` (or the first run)
// towards it; null below the first sector or past the last run.
const _SECTOR_EXTENT *OrvekCDMemMgr::Locate(uint64_t sector, const _SECTOR_EXTENT *from) {
  if (sector < first_sector_)
    return nullptr;
  const uint64_t relative = sector - first_sector_;
  const _SECTOR_EXTENT *run = from ? from : sectors_.FirstExtent();
  const bool forwards = !run || relative >= run->Start;
  while (run && !Holds(run, relative))
    run = forwards ? run->Next : run->Previous;
  return run;
}

int OrvekCDMemMgr::Seek(int64_t offset, int whence) {
  uint64_t base = 0;
  switch (whence) {
  case 0: break;
  case 1: base = position_; break;
  case 2: base = Length; break;
  default: return 1;
  }
  uint64_t target = 0;
  if (offset < 0) {
    const uint64_t back = uint64_t(0) - uint64_t(offset);
    if (back > base)
      return 1;
    target = base - back;
  } else {
    target = base + uint64_t(offset);
    if (target < base) // wrapped: far past the length anyway
      target = Length;
  }
  position_ = std::min(target, Length);
  // Walk from where the reader stood, so seeking near it costs little.
  const uint64_t sector = position_ / sector_size_;
  if (current_ && !Holds(current_, sector - first_sector_))
    current_ = sector < first_sector_ ? nullptr : Locate(sector, current_);
  return 0;
}

uint64_t OrvekCDMemMgr::Tell() { return position_; }

size_t OrvekCDMemMgr::Read(void *buffer, size_t count) {
  if (!buffer || position_ >= Length || position_ / sector_size_ < first_sector_)
    return 0;
  count = size_t(std::min<uint64_t>(count, Length - position_));
  auto *out = static_cast<uint8_t *>(buffer);
  size_t delivered = 0;
  while (delivered < count) {
    const uint64_t sector = position_ / sector_size_;
    if (!current_ || !Holds(current_, sector - first_sector_))
      current_ = Locate(sector, current_);
    if (!current_)
      break;
    const uint64_t runStart = AbsoluteStart(current_) * sector_size_;
    const uint64_t runEnd = runStart + uint64_t(current_->Length) * sector_size_;
    const size_t piece = size_t(std::min<uint64_t>(runEnd - position_, count - delivered));
    if (!ReadExtentData(current_, position_ - runStart, out + delivered, piece))
      break;
    delivered += piece;
    position_ += piece;
    if (position_ == runEnd)
      current_ = current_->Next;
  }
  return delivered;
}

// count bytes at offset of one run (offset + count inside it). False when its
// source could not deliver them all; nothing is promised about destination then.
bool OrvekCDMemMgr::ReadExtentData(const _SECTOR_EXTENT *run, uint64_t offset, uint8_t *destination, size_t count) {
  _CD_SECTOR_EXTENT *extent = nullptr;
  if (run->InUse) {
    const auto found = records_.find(run);
    if (found != records_.end())
      extent = found->second.get();
  }
  // The disk file of an extent the reader has left is not needed any more.
  if (read_file_owner_ && read_file_owner_ != extent)
    CloseReadFile();
  if (!extent) {
    std::memset(destination, 0, count);
    return true;
  }
  return std::visit(
      [&](const auto &source) -> bool {
        using Kind = std::decay_t<decltype(source)>;
        if constexpr (std::is_same_v<Kind, ZeroSource>) {
          std::memset(destination, 0, count);
          return true;
        } else if constexpr (std::is_same_v<Kind, FileSource>) {
          return ReadFileSource(extent, source, offset, destination, count);
        } else if constexpr (std::is_same_v<Kind, MemorySource>) {
          const size_t inside = offset < source.Length ? size_t(std::min<uint64_t>(count, source.Length - offset)) : 0;
          if (inside > 0)
            std::memcpy(destination, source.Data + offset, inside);
          std::memset(destination + inside, 0, count - inside);
          return true;
        } else if constexpr (std::is_same_v<Kind, GeneratorSource>) {
          return source.Callback(extent, source.Context, destination, offset, count) == 0;
        } else {
          return temp_file_.Read(source.Offset, source.Size, offset, destination, count);
        }
      },
      extent->Source);
}

// A disk file's bytes up to the size the layout was made for, then zeros.
// The handle stays open while the reader is in this extent, so the file is
// opened once however small the burn's reads are.
bool OrvekCDMemMgr::ReadFileSource(_CD_SECTOR_EXTENT *extent, const FileSource &source, uint64_t offset,
                                   uint8_t *destination, size_t count) {
  const size_t inside = offset < source.Size ? size_t(std::min<uint64_t>(count, source.Size - offset)) : 0;
  if (inside > 0) {
    if (read_file_owner_ != extent) {
      CloseReadFile();
      if (!read_folders_.OpenForReading(source.Path.c_str(), read_file_)) {
        ReadFailure = "Can't open '" + source.Path + "' to write it onto the disc";
        return false;
      }
      read_file_owner_ = extent;
    }
    // Short means the file shrank since the layout was made: the disc would
    // otherwise get zeros where the directory promises the file's bytes.
    if (read_file_.ReadAt(int64_t(offset), destination, inside) != inside) {
      ReadFailure = "'" + source.Path + "' could not be read whole to write it onto the disc";
      return false;
    }
  }
  std::memset(destination + inside, 0, count - inside);
  return true;
}

void OrvekCDMemMgr::CloseReadFile() {
  read_file_.Close();
  read_file_owner_ = nullptr;
}
