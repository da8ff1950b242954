#pragma once
// OrvekCIFFile: the generic image reader. It finds the first two volume
// descriptors of a file of any layout, takes their distance as the spacing
// of the stored sectors and the first one's position as the start of
// logical sector 16, so plain, raw, headerless and prefixed images all read
// as 2048-byte logical sectors.
#include <cstdint>

#include "engine/image/block_mapping.h"
#include "engine/image/container_base.h"
#include "platform/sector_geometry.h"

class OrvekCIFFile : public OrvekFile {
public:
  // The two descriptors must both lie within this many bytes of the start.
  static constexpr uint64_t kSearchLimit = 4 << 20;
  // Spacings outside [2048, 2352] are refused: a stored sector cannot be
  // smaller than its user data, nor larger than a raw CD sector.
  static constexpr uint32_t kMinBlockSize = kSectorBytes;
  static constexpr uint32_t kMaxBlockSize = kRawSectorBytes;

  OrvekCIFFile() = default;
  ~OrvekCIFFile() override;

  // False, with the file closed, when the first descriptor cannot head a
  // set or no second one follows it at an acceptable spacing within the
  // first 4 MiB.
  bool Open(const char *path, const char *mode) override;
  // Zeros for the system area.
  size_t Read(void *buffer, size_t count) override;
  // Bytes for the system area are dropped (counted as taken). Only images of
  // plain 2048-byte sectors take writes: in a raw layout new user data
  // would sit under a stale EDC and ECC, which this reader cannot rebuild.
  size_t Write(const void *buffer, size_t count) override;
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  // Finish, ignoring its result.
  void Close() override;
  // Create stays the base's: "wb", nothing else set.

  // Pads a written file with zeros to a whole number of blocks and closes
  // it. False when padding failed; the file is closed anyway.
  bool Finish();

  uint64_t DescriptorOffset = 0; // 0 after Close
  uint32_t LogicalSectorSize = kSectorBytes;
  uint32_t BlockSize = kSectorBytes;
  uint64_t Position = 0;
  uint8_t Written = 0; // set by every Write that stores bytes: Close pads

private:
  BlockMapping Mapping() const { return {DescriptorOffset, BlockSize}; }
};
