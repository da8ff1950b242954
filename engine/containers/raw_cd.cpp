#include "engine/containers/raw_cd.h"

#include <algorithm>
#include <cstring>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_configuration.h"
#include "engine/device/mmc_performance.h"
#include "engine/device/mmc_read.h"
#include "engine/device/mmc_write.h"
#include "engine/containers/flat_sectors.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace {

// A maximum transfer below one sector would move nothing per command; one
// sector per command is the least that makes progress.
uint32_t SectorsPerCommand(uint32_t maxTransfer, uint32_t unit) { return std::max<uint32_t>(1, maxTransfer / unit); }

} // namespace

OrvekRAWCD::~OrvekRAWCD() {
  if (IsOpen())
    Close();
}

bool OrvekRAWCD::Open(const char *, const char *) { return false; }

void OrvekRAWCD::Close() {
  if (!Drive)
    return;
  Drive = nullptr;
  RandomWritable = 0;
  ReleaseDrives();
}

bool OrvekRAWCD::IsOpen() const { return Drive != nullptr; }
size_t OrvekRAWCD::Write(const void *, size_t, size_t) { return 0; }
int64_t OrvekRAWCD::Tell() { return Position; }
int OrvekRAWCD::Printf(const char *, ...) { return 0; }
int OrvekRAWCD::VPrintf(const char *, va_list) { return 0; }

bool OrvekRAWCD::Attach(_CDC_HANDLE1 *drive, uint32_t maxTransfer) {
  if (!drive)
    return false;
  ScanDrives();
  uint32_t last = 0, blockLength = 0;
  // The view holds every block up to and including the last address.
  Size = ReadCapacity(drive, last, blockLength) ? (int64_t(last) + 1) * kRawSectorBytes : 0;
  Position = 0;
  ReadCdSupported = SupportsReadCd(drive) ? 1 : 0;
  MaxTransfer = maxTransfer;
  Drive = drive;
  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t current = 0;
  RandomWritable = 0;
  if (GetProfiles(drive, profiles, &current) && current == kProfileDvdPlusRw)
    RandomWritable = HasFeature(drive, kFeatureRandomWritable) ? 1 : 0;
  return true;
}

int OrvekRAWCD::Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) {
  Position = ClampedSeek(Position, Size, offsetLow, offsetHigh, whence);
  return 0;
}

size_t OrvekRAWCD::Read(void *buffer, size_t size, size_t count) {
  if (!Drive)
    return 0;
  const size_t done = ReadFlatSectors(
      Position, Size, buffer, size, count, SectorsPerCommand(MaxTransfer, kRawSectorBytes),
      [this](uint64_t lba, uint32_t n, uint8_t *out) {
        UnreadableSectors unreadable;
        if (ReadRawSectors(Drive, uint32_t(lba), n, out, n * kRawSectorBytes, ReadCdSupported, unreadable))
          return n;
        return uint32_t(unreadable.ranges.front().first - lba);
      });
  Position += int64_t(done);
  return done;
}

namespace {

// READ(10) of each block into bytes 16 on of its raw sector, which becomes
// a Mode 1 frame around it; false when a block does not read.
bool ReadBuiltFrames(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t) {
  uint8_t *sectors = static_cast<uint8_t *>(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t *sector = sectors + size_t(i) * kRawSectorBytes;
    std::memset(sector, 0, kRawSectorBytes);
    if (!ReadBlocks(drive, lba + i, 1, sector + 16, kSectorBytes))
      return false;
    WriteSyncAndHeader(sector, int64_t(lba) + i, 1);
    EncodeMode1Sector(sector);
  }
  return true;
}

// The drive's own raw sectors, or frames built around their user data
// where READ CD refuses them.
bool ReadRawOrBuiltFrames(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t bytes) {
  return ReadCDRaw(drive, lba, count, buffer, bytes) || ReadBuiltFrames(drive, lba, count, buffer, bytes);
}

} // namespace

bool ReadRawSectors(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length, bool readCd,
                    UnreadableSectors &unreadable) {
  count = std::min(count, length / kRawSectorBytes);
  // A disc opened as an image is read as a whole: no track bounds to keep.
  const TrackExtents anywhere;
  ReadSectorsRetrying(drive, anywhere, lba, count, kRawSectorBytes, static_cast<uint8_t *>(buffer),
                      readCd ? ReadRawOrBuiltFrames : ReadBuiltFrames, unreadable);
  return unreadable.count == 0;
}

uint32_t WriteRandomSectors(OrvekRAWCD *disc, uint32_t lba, uint32_t count, const void *data, int streaming) {
  if (!disc || !disc->RandomWritable || count == 0 || !disc->Drive)
    return 0;
  const uint32_t chunk = SectorsPerCommand(disc->MaxTransfer, kSectorBytes);
  _CDC_PERFORMANCE performance;
  if (streaming == 1 && GetPerformance(disc->Drive, performance)) {
    _CDC_STREAMING_DESC desc;
    desc.end_lba = performance.end_lba;
    desc.read_size = performance.read_speed;
    desc.read_time = 1000;
    desc.write_size = std::min<uint32_t>(performance.write_speed, 1500);
    desc.write_time = 1000;
    SetStreaming(disc->Drive, desc);
  }
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(chunk, count - done);
    // A refused write ends the run: the caller learns how much went to the disc.
    if (!WriteBlocks(disc->Drive, int32_t(lba + done), n, bytes + size_t(done) * kSectorBytes, n * kSectorBytes))
      return done;
    done += n;
  }
  return count;
}
