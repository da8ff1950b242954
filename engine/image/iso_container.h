#pragma once
// OrvekISOFile: a plain image file. The volume descriptor set may lie anywhere
// in the first MiB (images cut without their system area, or with a header of
// some other program in front); Open finds it and maps it to its standard
// place, so the stream always has its first descriptor at logical byte 32768.
#include <cstdint>

#include "engine/image/container_base.h"
#include "platform/sector_geometry.h"

class OrvekISOFile : public OrvekFile {
public:
  // Logical byte of the first volume descriptor: 16 sectors of system area.
  static constexpr int64_t kDescriptorStart = 16 * kSectorBytes;
  // Descriptors are looked for only in front of this file offset.
  static constexpr int64_t kSearchLimit = 1 << 20;

  OrvekISOFile() = default;
  ~OrvekISOFile() override;

  // Opens path and searches for the first volume descriptor. False, with the
  // file closed, when it cannot be opened or no usable descriptor is found.
  bool Open(const char *path, const char *mode) override;
  // Below logical byte 32768 of a mapped image reads give zeros and writes
  // are dropped (counted as done); the rest passes through to the file.
  size_t Read(void *buffer, size_t count) override;
  size_t Write(const void *buffer, size_t count) override;
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  void Close() override;
  // Creates path holding a zeroed system area, position 0, identity mapping.
  bool Create(const char *path) override;
  // Where `count` stream bytes from `offset` lie unchanged in the file, so
  // that they can be copied file to file inside the kernel: the file's
  // descriptor and the file offset of the first byte. False while closed,
  // when the range starts in the system area a mapped image does not hold,
  // or when the file now ends before the range does (reading it would fail).
  bool LocateRun(uint64_t offset, uint64_t count, int &descriptor, int64_t &fileOffset) const;

  int64_t HeaderOffset = 0; // file offset of the first descriptor; 32768 when plain
  uint32_t SectorSize = kSectorBytes;
  uint64_t LogicalPosition = 0; // stream position while mapped

private:
  bool Mapped() const { return HeaderOffset != kDescriptorStart; }
  // File offset of a logical position at or past the first descriptor.
  int64_t FileOffsetOf(int64_t logical) const { return logical - kDescriptorStart + HeaderOffset; }
  // File offset of the first volume descriptor, or -1 when none is found.
  int64_t FindDescriptorSet();
  // Physical size of the file now (it grows while an image is written).
  int64_t PhysicalSize();
  // Moves the file position to where LogicalPosition lies.
  void SyncPhysical();
};
