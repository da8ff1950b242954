/*
 * Opens an image of unknown layout by finding its first two volume descriptors, then reads and
 * writes 2048-byte logical sectors through a block mapping made from the first one's offset and
 * their spacing. Position is the logical stream position, and every transfer and seek goes through
 * that mapping. Close and the destructor both go through Finish, which pads a written file.
 */
#include "engine/image/cif_container.h"

#include <vector>

#include "engine/image/descriptor_scan.h"
#include "engine/image/raw_file.h"

OrvekCIFFile::~OrvekCIFFile() {
  if (IsOpen())
    OrvekCIFFile::Close();
}

bool OrvekCIFFile::Open(const char *path, const char *mode) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  int64_t first = -1, second = -1;
  // The scan keeps the first hit only if it can open a set. It then records the next hit and stops
  // the scan by returning false.
  FindDescriptorPositions(File, kSearchLimit, [&](uint64_t offset, DescriptorProbe probe) {
    if (first < 0) {
      if (probe != DescriptorProbe::Opens)
        return false;
      first = int64_t(offset);
      return true;
    }
    second = int64_t(offset);
    return false;
  });
  // Example: a raw image with descriptors at 37648 and 40000 gives a spacing of 2352. A missing
  // descriptor leaves -1, which fails the check.
  const int64_t spacing = second - first;
  if (first < 0 || second < 0 || spacing < kMinBlockSize || spacing > kMaxBlockSize) {
    Close();
    return false;
  }
  DescriptorOffset = uint64_t(first);
  BlockSize = uint32_t(spacing);
  File->StoredSectorBytes = BlockSize;
  Position = 0;
  Written = 0;
  // Length is measured through this reader's own mapped Seek and Tell, not through the raw file.
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  return true;
}

size_t OrvekCIFFile::Read(void *buffer, size_t count) {
  if (!IsOpen() || !buffer)
    return 0;
  return ReadMapped(File, Mapping(), Position, buffer, count);
}

size_t OrvekCIFFile::Write(const void *buffer, size_t count) {
  if (!IsOpen() || !buffer)
    return 0;
  const bool plain = BlockSize == LogicalSectorSize;
  // The callback refuses every write into a raw layout. It sets Written only when it accepts a
  // write.
  return WriteMapped(File, Mapping(), Position, buffer, count, [this, plain](uint64_t) {
    Written |= uint8_t(plain);
    return plain;
  });
}

int OrvekCIFFile::Seek(int64_t offset, int whence) {
  return SeekMappedStream(File, Mapping(), Position, offset, whence);
}

uint64_t OrvekCIFFile::Tell() { return Position; }

bool OrvekCIFFile::Finish() {
  if (!IsOpen())
    return true;
  bool ok = true;
  const uint64_t length = StoredFileLength(File);
  // Example: 5000 stored bytes with 2048-byte blocks get 1144 zero bytes, which brings the file to
  // 6144.
  if (Written && BlockSize && length % BlockSize) {
    const std::vector<uint8_t> zeros(BlockSize - length % BlockSize);
    ok =
        SeekRawFile(File, int64_t(length), 0) == 0 && WriteRawFile(zeros.data(), 1, zeros.size(), File) == zeros.size();
  }
  // The base Close is called directly, because this class's Close would call Finish again.
  OrvekFile::Close();
  DescriptorOffset = 0;
  Position = 0;
  Written = 0;
  return ok;
}

void OrvekCIFFile::Close() { Finish(); }
