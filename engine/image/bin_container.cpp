#include "engine/image/bin_container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/device/raw_burn_tracks.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sessions.h"
#include "engine/image/descriptor_scan.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_file.h"
#include "platform/byte_order.h"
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

// Sync and header of stored sector k, the subheader unless keepSubheader
// (a Form 1 sector the file held keeps the marks its writer gave it), then
// its EDC and ECC over the user data already in place.
void FrameSector(uint8_t *sector, uint64_t k, uint8_t mode, bool keepSubheader = false) {
  WriteSyncAndHeader(sector, int64_t((k + uint64_t(kLbaToMsfOffset)) % kMsfRange), mode, 0);
  if (mode == 2 && !keepSubheader)
    std::memcpy(sector + 16, kSubheader, sizeof kSubheader);
  if (mode == 2)
    EncodeMode2Form1Sector(sector);
  else
    EncodeMode1Sector(sector);
}

// True when the stored prefix is a data sector of the given mode (for Mode
// 2, a Form 1 one): the only kind this container may write into.
bool IsFramedDataSector(const uint8_t *prefix, uint8_t mode) {
  if (std::memcmp(prefix, kSectorSync, sizeof kSectorSync) != 0 || prefix[15] != mode)
    return false;
  return mode != 2 || ((prefix[18] | prefix[22]) & kForm2Bit) == 0;
}

// Descriptors of a volume of disc addresses served at logical sector 16 on
// (a set is a handful; its root lies behind them in any case).
constexpr uint64_t kMostMountedDescriptors = 64;

// The user data of the stored sector at offset, or false when it cannot be read.
bool ReadStoredUserData(OrvekRAWFile *file, uint64_t offset, uint8_t *out) {
  return SeekRawFile(file, int64_t(offset), 0) == 0 && ReadRawFile(out, 1, kSectorBytes, file) == kSectorBytes;
}

// How many descriptors to serve at logical sector 16 when the primary
// descriptor at offset (in stored sector `at`, past 16) heads a volume
// of disc addresses, as a later session's volume of a BIN that stores
// the whole disc does; 0 when it does not. Only a volume whose root the
// usual mapping would put past the file's end, while as a disc address
// the root lies behind the descriptor and inside the file, counts: a BIN
// that opens today opens as it did.
uint64_t DiscAddressedDescriptors(OrvekRAWFile *file, uint64_t offset, uint64_t sectors) {
  const uint64_t at = offset / kStored;
  uint8_t sector[kSectorBytes];
  if (at <= 16 || !ReadStoredUserData(file, offset, sector) || sector[0] != 1)
    return 0;
  const uint64_t root = get_le32(sector + kVolDescRootRecord + 2);
  if (root <= at || root >= sectors || at - 16 + root < sectors)
    return 0;
  uint64_t count = 1;
  while (count < kMostMountedDescriptors && at + count < root &&
         ReadStoredUserData(file, offset + count * kStored, sector) &&
         ProbeVolumeDescriptor(sector) != DescriptorProbe::None)
    ++count;
  return count;
}

// Whether a file whose first descriptor lies at byte found holds plain
// 2048-byte sectors (an ISO image named .bin): that descriptor in sector 16
// of such sectors, the next one 2048 bytes behind it. Read as raw sectors,
// its volume would be taken 2352 bytes a sector, every descriptor but the
// first missed. failed is set when the read of the next one failed.
bool HoldsPlainSectors(OrvekRAWFile *file, uint64_t found, bool &failed) {
  if (found != 16 * kSectorBytes)
    return false;
  uint8_t next[kDescriptorProbeBytes];
  if (SeekRawFile(file, int64_t(found + kSectorBytes), 0) != 0 ||
      ReadRawFile(next, 1, sizeof next, file) != sizeof next) {
    failed = StoredFileLength(file) >= found + kSectorBytes + sizeof next;
    return failed;
  }
  return ProbeVolumeDescriptor(next) != DescriptorProbe::None;
}

// Whether each later session of tracks starts where a recorder puts it: the
// standard run behind the lead-out its placement gives the session before.
// A sheet beside the BIN that puts a session elsewhere (a remark short of
// the run, sessions joined under a remark) says less than the sectors do,
// whose volumes tell where they lay: the BIN is then read as it always was.
bool SessionsLieWhereARecorderPutsThem(const OrvekCUEFile &tracks) {
  const int count = tracks.Tracks.GetCount();
  const std::vector<uint32_t> &leadOuts = tracks.SessionLeadOuts, &shifts = tracks.SessionShifts;
  for (int i = 1; i < count; ++i) {
    const int32_t before = tracks.Tracks[i - 1].Session, session = tracks.Tracks[i].Session;
    if (session == before)
      continue;
    const size_t k = size_t(before) - 1;
    if (before < 1 || size_t(session) > leadOuts.size() || size_t(session) > shifts.size() || leadOuts[k] == 0)
      return false;
    const uint64_t end = uint64_t(leadOuts[k]) + shifts[k] + SessionGapAfter(before);
    if (end != uint64_t(tracks.Tracks[i].StartSector) + shifts[k + 1])
      return false;
  }
  return true;
}

} // namespace

OrvekBINFile::OrvekBINFile() = default;

OrvekBINFile::~OrvekBINFile() {
  if (IsOpen())
    OrvekBINFile::Close();
}

bool OrvekBINFile::Open(const char *path, const char *mode) {
  if (IsOpen())
    Close();
  ScanFailed = false;
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  File->StoredSectorBytes = kStoredSectorBytes;
  int64_t found = -1;
  ScanFailed = !FindDescriptorPositions(File, 0, [&](uint64_t offset, DescriptorProbe probe) {
    if (probe == DescriptorProbe::Opens)
      found = int64_t(offset);
    return false; // the first descriptor decides
  });
  if (found < 0 || (!ScanFailed && HoldsPlainSectors(File, uint64_t(found), ScanFailed))) {
    Close();
    return false;
  }
  DescriptorOffset = uint64_t(found);
  // A begun last sector is no sector yet: it is padded and framed as new.
  existing_ = StoredFileLength(File) / kStored;
  mounted_ = DiscAddressedDescriptors(File, DescriptorOffset, existing_);
  if (!OpenSessions(path)) {
    ScanFailed = true;
    Close();
    return false;
  }
  Written = 0;
  failed_ = false;
  created_ = false;
  Position = 0;
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  return true;
}

bool OrvekBINFile::OpenSessions(const char *path) {
  sessions_.reset();
  if (RawLayoutMode(*this) == 0)
    return true;
  // The one judgement of what a BIN holds, the burn's: the sheet beside it
  // that names it, else the tracks and sessions its sectors show.
  uint64_t failed = 0;
  std::unique_ptr<OrvekCUEFile> tracks = RawBinSessions(path, *this, &failed);
  if (!tracks) {
    if (RawReadRetry *retry = RawReadRetry::Active())
      retry->Note({path, int64_t(failed * kStored), uint32_t(kStored)});
    return false;
  }
  const int count = tracks->Tracks.GetCount();
  if (count == 0 || tracks->Tracks[count - 1].Session < 2)
    return true;
  // Tracks its sectors show (a table never opened) are opened as a sheet of
  // them would be, which places their sessions again from no remark. A
  // sheet whose sessions cannot be placed opens as it always did, numbering
  // the sectors as the file does: so does the BIN.
  if (tracks->File == nullptr && tracks->ErrorText.empty()) {
    tracks->SessionLeadOuts.assign(size_t(tracks->Tracks[count - 1].Session), 0);
    tracks->SessionShifts.clear();
    tracks->OpenTable();
  }
  if (tracks->File != nullptr && tracks->SessionLayoutError.empty() && SessionsLieWhereARecorderPutsThem(*tracks))
    sessions_ = std::move(tracks);
  return true;
}

size_t OrvekBINFile::Read(void *buffer, size_t count) {
  if (!IsOpen() || !buffer)
    return 0;
  if (sessions_) {
    // The system area reads as zeros, as every BIN's does; the sheet would
    // serve the sound stored there.
    auto *out = static_cast<uint8_t *>(buffer);
    const uint64_t at = sessions_->Tell();
    const size_t zeros = at < kSystemAreaBytes ? size_t(std::min<uint64_t>(count, kSystemAreaBytes - at)) : 0;
    std::memset(out, 0, zeros);
    if (zeros != 0 && sessions_->Seek(int64_t(at + zeros), 0) != 0)
      return 0;
    return zeros + sessions_->Read(out + zeros, count - zeros);
  }
  if (mounted_ == 0)
    return ReadMapped(File, Mapping(), Position, buffer, count);
  // The mounted descriptors come from where they are stored, every other
  // sector from the stored sector of its disc address; a piece never
  // crosses from one to the other.
  const uint64_t windowEnd = (16 + mounted_) * kSectorBytes;
  const BlockMapping descriptors{DescriptorOffset, kStored};
  auto *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  while (done < count) {
    const bool inWindow = Position >= kSystemAreaBytes && Position < windowEnd;
    const uint64_t bound = Position < kSystemAreaBytes ? kSystemAreaBytes : inWindow ? windowEnd : UINT64_MAX;
    const size_t piece = size_t(std::min<uint64_t>(count - done, bound - Position));
    const size_t moved = ReadMapped(File, inWindow ? descriptors : Mapping(), Position, out + done, piece);
    done += moved;
    if (moved < piece)
      break;
  }
  return done;
}

bool OrvekBINFile::ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out) {
  if (sessions_)
    return IsOpen() && sessions_->ReadForm2Sectors(first, count, out);
  if (!IsOpen() || !out || FramedMode() != 2 || first < 16 + mounted_ || count == 0)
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

size_t OrvekBINFile::Write(const void *buffer, size_t count) {
  // Sessions served at their disc addresses take no writes, as a sheet's.
  if (!IsOpen() || !buffer || sessions_)
    return 0;
  const auto *in = static_cast<const uint8_t *>(buffer);
  size_t done = 0;
  if (Position < kSystemAreaBytes) {
    done = size_t(std::min<uint64_t>(count, kSystemAreaBytes - Position));
    Position += done;
  }
  // A volume of disc addresses is read only: its sectors are not where
  // the framing of a written one would put them.
  const uint8_t mode = mounted_ != 0 ? 0 : FramedMode();
  if (mode == 0)
    return done;
  while (done < count) {
    const size_t taken = WriteFramed(in + done, count - done, mode);
    if (taken == 0)
      break;
    done += taken;
  }
  SeekMapped(File, Mapping(), Position);
  return done;
}

size_t OrvekBINFile::WriteFramed(const uint8_t *bytes, size_t count, uint8_t mode) {
  const uint64_t first = MappedBlockIndex(Mapping(), Position);
  const uint64_t end = StoredFileLength(File) / kStored; // a begun last sector is rewritten whole
  // Sectors between the file's end and the write become framed empty ones
  // first, so that the file never holds a sector without its frame.
  if (first > end && !WriteEmptySectors(end, first, mode))
    return 0;
  const uint64_t userOffset = DescriptorOffset - 16 * kStored;
  const uint64_t skip = Position % kSectorBytes;
  const uint64_t wanted = std::min<uint64_t>((skip + count + kSectorBytes - 1) / kSectorBytes, kFrameBatch);
  std::vector<uint8_t> batch(size_t(wanted * kStored), 0);
  const uint64_t held = first < end ? std::min(end, first + wanted) - first : 0;
  if (held > 0 && (SeekRawFile(File, int64_t(first * kStored), 0) != 0 ||
                   ReadRawFile(batch.data(), 1, size_t(held * kStored), File) != held * kStored))
    return 0;
  // Only data sectors of the file's own layout take bytes: audio and Form 2
  // sectors it held from the start are never overwritten.
  uint64_t sectors = 0;
  while (sectors < wanted &&
         (first + sectors >= std::min(end, existing_) || IsFramedDataSector(batch.data() + sectors * kStored, mode)))
    ++sectors;
  if (sectors == 0)
    return 0;
  size_t taken = 0;
  uint64_t filled = 0;
  for (; filled < sectors && taken < count; ++filled) {
    uint8_t *sector = batch.data() + filled * kStored;
    const uint64_t at = filled == 0 ? skip : 0;
    const size_t piece = size_t(std::min<uint64_t>(kSectorBytes - at, count - taken));
    std::memcpy(sector + userOffset + at, bytes + taken, piece);
    FrameSector(sector, first + filled, mode, first + filled < end);
    taken += piece;
  }
  if (SeekRawFile(File, int64_t(first * kStored), 0) != 0 ||
      WriteRawFile(batch.data(), 1, size_t(filled * kStored), File) != filled * kStored) {
    failed_ = true;
    return 0;
  }
  Written = 1;
  Position += taken;
  return taken;
}

bool OrvekBINFile::WriteEmptySectors(uint64_t first, uint64_t end, uint8_t mode) {
  for (uint64_t k = first; k < end;) {
    const uint64_t n = std::min(end - k, kFrameBatch);
    std::vector<uint8_t> batch(size_t(n * kStored), 0);
    for (uint64_t i = 0; i < n; ++i)
      FrameSector(batch.data() + i * kStored, k + i, mode);
    if (SeekRawFile(File, int64_t(k * kStored), 0) != 0 ||
        WriteRawFile(batch.data(), 1, batch.size(), File) != batch.size()) {
      failed_ = true;
      return false;
    }
    Written = 1;
    k += n;
  }
  return true;
}

int OrvekBINFile::Seek(int64_t offset, int whence) {
  if (sessions_)
    return sessions_->Seek(offset, whence);
  return SeekMappedStream(File, Mapping(), Position, offset, whence);
}

uint64_t OrvekBINFile::Tell() { return sessions_ ? sessions_->Tell() : Position; }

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
  bool ok = !failed_;
  // Every write framed its sectors; only a begun last sector that the file
  // held from the start and no write reached is left to pad and frame.
  const uint64_t length = StoredFileLength(File);
  const uint8_t mode = FramedMode();
  if (ok && Written && mode != 0 && length % kStored != 0) {
    const std::vector<uint8_t> zeros(size_t(kStored - length % kStored));
    ok = SeekRawFile(File, int64_t(length), 0) == 0 &&
         WriteRawFile(zeros.data(), 1, zeros.size(), File) == zeros.size() &&
         FrameRun(length / kStored, length / kStored + 1, mode);
  }
  // A created file's system area went in empty; it is framed as the file closes.
  if (ok && created_)
    ok = FrameRun(0, std::min<uint64_t>(16, StoredFileLength(File) / kStored), mode);
  OrvekFile::Close();
  sessions_.reset();
  DescriptorOffset = 0;
  Position = 0;
  Written = 0;
  existing_ = 0;
  mounted_ = 0;
  failed_ = false;
  created_ = false;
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
  mounted_ = 0;
  failed_ = false;
  created_ = true;
  Length = 0;
  Position = 0;
  existing_ = 0;
  SeekRawFile(File, int64_t(0), 0);
  Written = 1;
  return true;
}
