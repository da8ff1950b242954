#pragma once
// Raw access to the floppy disk in the first drive, sector by sector: the
// Linux floppy device (/dev/fd0) with the geometry its driver reports, or,
// for machines without a drive and for tests, a floppy image file named by
// ORVEK_FLOPPY, whose size is the size of the disk in it.
#include <cstdint>
#include <string>

namespace platform {

// Media types as a drive-geometry query names them.
enum : uint32_t {
  kFloppyMediaUnknown = 0,
  kFloppyMedia525_1Pt2 = 1, // 5.25-inch 1.2 MB
  kFloppyMedia35_1Pt44 = 2, // 3.5-inch 1.44 MB
  kFloppyMedia35_2Pt88 = 3, // 3.5-inch 2.88 MB
  kFloppyMedia35_720 = 5,   // 3.5-inch 720 KB
  kFloppyMedia525_360 = 6,  // 5.25-inch 360 KB
  kFloppyMedia35_1Pt2 = 17, // 3.5-inch 1.2 MB
};

// Drive types as the BIOS drive-parameter call returns them.
enum : uint32_t {
  kFloppyDrive360 = 1,
  kFloppyDrive1Pt2 = 2,
  kFloppyDrive720 = 3,
  kFloppyDrive1Pt44 = 4,
  kFloppyDrive2Pt88 = 5,
  kFloppyDrive2Pt88Also = 6, // some BIOSes name a 2.88 MB drive so
};

constexpr uint32_t kFloppySectorBytes = 512;

// The size in bytes of a disk of the given media type, or of the disks the
// given drive type takes; 0 for a type not known.
int64_t FloppyBytesOfMedia(uint32_t media);
int64_t FloppyBytesOfDriveType(uint32_t type);

// The device that stands for drive A:: ORVEK_FLOPPY when set, else /dev/fd0.
std::string FloppyDevicePath();

class FloppyDrive {
public:
  FloppyDrive() = default;
  ~FloppyDrive();
  FloppyDrive(const FloppyDrive &) = delete;
  FloppyDrive &operator=(const FloppyDrive &) = delete;

  // Opens the device for reading and writing (a write-protected disk is
  // opened for reading only). False when there is no such device.
  bool Open();
  void Close();
  // The media type of the disk in the drive; false when there is no disk
  // (or the drive cannot tell).
  bool QueryMediaType(uint32_t &media);
  // The drive's type; false when the drive cannot tell.
  bool QueryDriveType(uint32_t &type);
  // One 512-byte sector; false on a failed or short transfer.
  bool ReadSector(uint32_t sector, void *buffer);
  bool WriteSector(uint32_t sector, const void *buffer);

private:
  // One sector in either direction (the buffer is only read for a write).
  bool Transfer(uint32_t sector, char *buffer, bool write);
  int fd_ = -1;
  bool isFile_ = false;
};

} // namespace platform
