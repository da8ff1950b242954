#include "engine/image/iso_container.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

// A volume descriptor candidate is tested on 7 bytes: type, 5-byte
// identifier, version.
constexpr size_t kProbe = 7;

enum class Probe { None, Skip, Accept, Refuse };

// ISO 9660 and ECMA-167 volume structure identifiers that can open a set.
Probe ProbeAt(const uint8_t *p) {
  // Most positions hold none of the identifiers' first letters: they are
  // passed over without comparing five identifiers each.
  if (p[1] != 'C' && p[1] != 'B' && p[1] != 'T' && p[1] != 'N')
    return Probe::None;
  const char *id = reinterpret_cast<const char *>(p + 1);
  const bool cd001 = std::memcmp(id, "CD001", 5) == 0;
  const bool candidate = cd001 || std::memcmp(id, "BEA01", 5) == 0 || std::memcmp(id, "BOOT2", 5) == 0 ||
                         std::memcmp(id, "TEA01", 5) == 0 || std::memcmp(id, "NSR0", 4) == 0;
  if (!candidate)
    return Probe::None;
  if (p[6] != 1)
    return Probe::Skip;
  // A primary descriptor, or an ECMA-167 volume structure descriptor (type
  // 0), starts an image; a boot record, supplementary descriptor or
  // terminator met first means the set's head is missing.
  if (p[0] == 1 || (p[0] == 0 && !cd001))
    return Probe::Accept;
  return Probe::Refuse;
}

} // namespace

OrvekISOFile::~OrvekISOFile() {
  if (IsOpen())
    OrvekISOFile::Close();
}

int64_t OrvekISOFile::FindDescriptorSet() {
  uint8_t buffer[kSectorBytes];
  size_t have = ReadRawFile(buffer, 1, kSectorBytes, File); // bytes valid in buffer
  int64_t base = 0;                                         // file offset of buffer[0]
  int64_t readPosition = int64_t(have);
  for (;;) {
    // Only positions whose 7 probe bytes all lie in what was read are tested.
    const size_t positions = have >= kProbe ? have - kProbe + 1 : 0;
    for (size_t i = 0; i < positions; ++i) {
      switch (ProbeAt(buffer + i)) {
      case Probe::None:
      case Probe::Skip: continue;
      case Probe::Accept: return base + int64_t(i);
      case Probe::Refuse: return -1;
      }
    }
    if (have < kSectorBytes || readPosition >= kSearchLimit)
      return -1;
    // Keep the untested tail in front, so a signature across two chunks is
    // still seen, and read the next chunk behind it.
    const size_t keep = have - positions;
    std::memmove(buffer, buffer + positions, keep);
    base += int64_t(positions);
    const size_t got = ReadRawFile(buffer + keep, 1, kSectorBytes - keep, File);
    readPosition += int64_t(got);
    have = keep + got;
  }
}

bool OrvekISOFile::Open(const char *path, const char *mode) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  File->StoredSectorBytes = kSectorBytes;
  const int64_t found = FindDescriptorSet();
  if (found < 0) {
    Close();
    return false;
  }
  HeaderOffset = found;
  LogicalPosition = 0;
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  LogicalPosition = 0;
  return true;
}

int64_t OrvekISOFile::PhysicalSize() {
  if (!File)
    return 0;
  const int64_t keep = GetRawFilePos(File);
  SeekRawFile(File, int64_t(0), 2);
  const int64_t size = GetRawFilePos(File);
  SeekRawFile(File, keep < 0 ? 0 : keep, 0);
  return size < 0 ? 0 : size;
}

void OrvekISOFile::SyncPhysical() {
  const int64_t logical = int64_t(LogicalPosition);
  const int64_t physical = logical >= kDescriptorStart ? FileOffsetOf(logical) : 0;
  OrvekFile::Seek(physical, 0);
}

int OrvekISOFile::Seek(int64_t offset, int whence) {
  if (!Mapped())
    return OrvekFile::Seek(offset, whence);
  if (!IsOpen())
    return 1;
  int64_t base;
  switch (whence) {
  case 0: base = 0; break;
  case 1: base = int64_t(LogicalPosition); break;
  case 2: base = PhysicalSize() - HeaderOffset + kDescriptorStart; break;
  default: return 1;
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
    return 1;
  const int64_t target = base + offset;
  LogicalPosition = uint64_t(target);
  SyncPhysical();
  return 0;
}

uint64_t OrvekISOFile::Tell() { return Mapped() ? LogicalPosition : OrvekFile::Tell(); }

size_t OrvekISOFile::Read(void *buffer, size_t count) {
  if (!Mapped())
    return OrvekFile::Read(buffer, count);
  // Nothing asked (an empty directory's zero sectors) needs no buffer at all.
  if (!IsOpen() || !buffer || count == 0)
    return 0;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  if (LogicalPosition < uint64_t(kDescriptorStart)) {
    // The system area is not in the file: it reads as zeros.
    done = size_t(std::min<uint64_t>(count, uint64_t(kDescriptorStart) - LogicalPosition));
    std::memset(out, 0, done);
    LogicalPosition += done;
    SyncPhysical();
    if (done == count)
      return done;
  }
  const size_t got = OrvekFile::Read(out + done, count - done);
  LogicalPosition += got;
  SyncPhysical();
  return done + got;
}

size_t OrvekISOFile::Write(const void *buffer, size_t count) {
  if (!Mapped())
    return OrvekFile::Write(buffer, count);
  if (!IsOpen() || !buffer || count == 0)
    return 0;
  const uint8_t *in = static_cast<const uint8_t *>(buffer);
  size_t done = 0;
  if (LogicalPosition < uint64_t(kDescriptorStart)) {
    // The file holds no system area to write into; the bytes are dropped.
    done = size_t(std::min<uint64_t>(count, uint64_t(kDescriptorStart) - LogicalPosition));
    LogicalPosition += done;
    SyncPhysical();
    if (done == count)
      return done;
  }
  const size_t put = OrvekFile::Write(in + done, count - done);
  LogicalPosition += put;
  SyncPhysical();
  return done + put;
}

bool OrvekISOFile::LocateRun(uint64_t offset, uint64_t count, int &descriptor, int64_t &fileOffset) const {
  if (!File || File->Descriptor() < 0)
    return false;
  if (Mapped() && offset < uint64_t(kDescriptorStart))
    return false;
  // The header lies within the first MiB, so mapping moves an offset by less
  // than that; a range near the top of the 64-bit space is not a run.
  if (offset > uint64_t(INT64_MAX - kSearchLimit) || count > uint64_t(INT64_MAX - kSearchLimit) - offset)
    return false;
  const int64_t first = Mapped() ? FileOffsetOf(int64_t(offset)) : int64_t(offset);
  if (first + int64_t(count) > File->Size())
    return false;
  descriptor = File->Descriptor();
  fileOffset = first;
  return true;
}

void OrvekISOFile::Close() {
  OrvekFile::Close();
  HeaderOffset = 0;
  LogicalPosition = 0;
}

bool OrvekISOFile::Create(const char *path) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, "wb");
  if (!File)
    return false;
  static const uint8_t zeros[kDescriptorStart] = {};
  if (WriteRawFile(zeros, 1, sizeof zeros, File) != sizeof zeros) {
    Close();
    return false;
  }
  Length = 0;
  LogicalPosition = 0;
  HeaderOffset = kDescriptorStart;
  OrvekFile::Seek(0, 0);
  return true;
}
