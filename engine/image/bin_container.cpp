#include "engine/image/bin_container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/descriptor_scan.h"
#include "engine/image/raw_file.h"
#include "platform/sector_encoding.h"

namespace {

constexpr uint64_t kStored = OrvekBINFile::kStoredSectorBytes;
// Sectors framed per read and write while a file is closed.
constexpr uint64_t kFrameBatch = 256;
// Disc addresses run from 00:00:00 to 99:59:74 and then wrap.
constexpr uint64_t kMsfRange = 100 * 60 * 75;
// Form 1 data, as CD-ROM XA writes it for a plain data sector (twice).
constexpr uint8_t kSubheader[8] = {0, 0, 8, 0, 0, 0, 8, 0};
// Subheader submode bit that marks a Form 2 sector.
constexpr uint8_t kForm2Bit = 0x20;

// Sync, header and subheader of stored sector k, then its EDC and ECC over
// the user data already in place.
void FrameSector(uint8_t *sector, uint64_t k, uint8_t mode) {
  WriteSyncAndHeader(sector, int64_t((k + uint64_t(kLbaToMsfOffset)) % kMsfRange), mode, 0);
  if (mode == 2) {
    std::memcpy(sector + 16, kSubheader, sizeof kSubheader);
    EncodeMode2Form1Sector(sector);
  } else {
    EncodeMode1Sector(sector);
  }
}

// True when the stored prefix is a data sector of the given mode (for Mode
// 2, a Form 1 one): the only kind this container may write into.
bool IsFramedDataSector(const uint8_t *prefix, uint8_t mode) {
  if (std::memcmp(prefix, kSectorSync, sizeof kSectorSync) != 0 || prefix[15] != mode)
    return false;
  return mode != 2 || ((prefix[18] | prefix[22]) & kForm2Bit) == 0;
}

} // namespace

OrvekBINFile::~OrvekBINFile() {
  if (IsOpen())
    OrvekBINFile::Close();
}

bool OrvekBINFile::Open(const char *path, const char *mode) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  int64_t found = -1;
  FindDescriptorPositions(File, 0, [&](uint64_t offset, DescriptorProbe probe) {
    if (probe == DescriptorProbe::Opens)
      found = int64_t(offset);
    return false; // the first descriptor decides
  });
  if (found < 0) {
    Close();
    return false;
  }
  DescriptorOffset = uint64_t(found);
  // A begun last sector is no sector yet: it is padded and framed as new.
  existing_ = StoredFileLength(File) / kStored;
  written_.Clear();
  Written = 0;
  Position = 0;
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  return true;
}

size_t OrvekBINFile::Read(void *buffer, size_t count) {
  if (!IsOpen() || !buffer)
    return 0;
  return ReadMapped(File, Mapping(), Position, buffer, count);
}

bool OrvekBINFile::ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out) {
  if (!IsOpen() || !out || FramedMode() != 2 || first < 16 || count == 0)
    return false;
  // Form 2 user data begins where Form 1's does, behind the subheader; the
  // last sector's EDC and the bytes after it are not needed.
  const uint64_t start = MappedFileOffset(Mapping(), uint64_t(first) * kSectorBytes);
  std::vector<uint8_t> stored(size_t(count - 1) * kStoredSectorBytes + kForm2SectorBytes);
  if (SeekRawFile(File, int64_t(start), 0) != 0 || ReadRawFile(stored.data(), 1, stored.size(), File) != stored.size())
    return false;
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(out + size_t(i) * kForm2SectorBytes, stored.data() + size_t(i) * kStoredSectorBytes, kForm2SectorBytes);
  return true;
}

uint8_t OrvekBINFile::FramedMode() const {
  if (DescriptorOffset == kMode2Form1Offset)
    return 2;
  if (DescriptorOffset == kMode1Offset)
    return 1;
  return 0;
}

bool OrvekBINFile::AdmitWrite(uint64_t stored) {
  const uint8_t mode = FramedMode();
  if (mode == 0)
    return false;
  if (stored >= existing_ || written_.Contains(stored)) {
    written_.Add(stored);
    Written = 1;
    return true;
  }
  // A sector the file held before: look at what it is first.
  uint8_t prefix[24] = {};
  SeekRawFile(File, int64_t(stored * kStored), 0);
  if (ReadRawFile(prefix, 1, sizeof prefix, File) != sizeof prefix || !IsFramedDataSector(prefix, mode))
    return false;
  written_.Add(stored);
  Written = 1;
  return true;
}

size_t OrvekBINFile::Write(const void *buffer, size_t count) {
  if (!IsOpen() || !buffer)
    return 0;
  return WriteMapped(File, Mapping(), Position, buffer, count, [this](uint64_t stored) { return AdmitWrite(stored); });
}

int OrvekBINFile::Seek(int64_t offset, int whence) {
  return SeekMappedStream(File, Mapping(), Position, offset, whence);
}

uint64_t OrvekBINFile::Tell() { return Position; }

bool OrvekBINFile::FrameRun(uint64_t first, uint64_t end, uint8_t mode) {
  std::vector<uint8_t> batch(size_t(std::min(end - first, kFrameBatch) * kStored));
  for (uint64_t k = first; k < end;) {
    const uint64_t n = std::min(end - k, kFrameBatch);
    const size_t bytes = size_t(n * kStored);
    if (SeekRawFile(File, int64_t(k * kStored), 0) != 0 || ReadRawFile(batch.data(), 1, bytes, File) != bytes)
      return false;
    for (uint64_t i = 0; i < n; ++i)
      FrameSector(batch.data() + i * kStored, k + i, mode);
    if (SeekRawFile(File, int64_t(k * kStored), 0) != 0 || WriteRawFile(batch.data(), 1, bytes, File) != bytes)
      return false;
    k += n;
  }
  return true;
}

bool OrvekBINFile::Finish() {
  if (!IsOpen())
    return true;
  bool ok = true;
  if (Written) {
    uint64_t length = StoredFileLength(File);
    if (length % kStored) {
      const std::vector<uint8_t> zeros(size_t(kStored - length % kStored));
      ok = SeekRawFile(File, int64_t(length), 0) == 0 &&
           WriteRawFile(zeros.data(), 1, zeros.size(), File) == zeros.size();
      length = StoredFileLength(File);
    }
    const uint8_t mode = FramedMode();
    const uint64_t sectors = length / kStored;
    if (ok && mode != 0) {
      // Only what this container wrote is framed: sectors it took bytes for
      // and every sector past the file's old end (gaps included). Sectors it
      // never touched keep whatever they were, audio or Form 2 alike.
      SectorRanges frame = written_;
      if (existing_ < sectors)
        frame.Add(existing_, sectors - existing_);
      frame.ForEach([&](uint64_t first, uint64_t end) {
        if (ok && first < sectors)
          ok = FrameRun(first, std::min(end, sectors), mode);
      });
    }
  }
  OrvekFile::Close();
  DescriptorOffset = 0;
  Position = 0;
  Written = 0;
  existing_ = 0;
  written_.Clear();
  return ok;
}

void OrvekBINFile::Close() { Finish(); }

bool OrvekBINFile::Create(const char *path) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, "wb");
  if (!File)
    return false;
  const std::vector<uint8_t> zeros(size_t(16 * kStored));
  if (WriteRawFile(zeros.data(), 1, zeros.size(), File) != zeros.size()) {
    OrvekFile::Close();
    return false;
  }
  DescriptorOffset = kMode2Form1Offset;
  Length = 0;
  Position = 0;
  existing_ = 0;
  written_.Clear();
  SeekRawFile(File, int64_t(0), 0);
  Written = 1;
  return true;
}
