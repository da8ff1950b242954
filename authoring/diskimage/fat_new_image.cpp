// New empty floppy images in the five sizes, made from built-in boot
// sectors whose code (assembled at build time) tells that the disk is not a
// system disk.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Torvekfatimage.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_times.h"
#include "resources/resource_lookup.h"

namespace {

struct FloppyKind {
  uint32_t bytes;
  uint8_t sectorsPerCluster;
  uint16_t rootEntries;
  uint16_t totalSectors;
  uint8_t media;
  uint16_t sectorsPerFat;
  uint16_t sectorsPerTrack;
};

// 1.44 MB, 2.88 MB, 1.2 MB, 720 KB, 360 KB.
const FloppyKind kKinds[5] = {
    {1474560, 1, 224, 2880, 0xF0, 9, 18}, {2949120, 2, 240, 5760, 0xF0, 9, 36}, {1228800, 1, 224, 2400, 0xF9, 7, 15},
    {737280, 2, 112, 1440, 0xF9, 3, 9},   {368640, 2, 112, 720, 0xFD, 2, 9},
};

_bufferPtr<char> &FloppyTempFolder() {
  static _bufferPtr<char> folder(1);
  return folder;
}

void BuildBootSector(const FloppyKind &kind, uint32_t serial, uint8_t *b) {
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "OrvekISO", 8);
  put_le16(b + 11, 512);
  b[13] = kind.sectorsPerCluster;
  put_le16(b + 14, 1);
  b[16] = 2;
  put_le16(b + 17, kind.rootEntries);
  put_le16(b + 19, kind.totalSectors);
  b[21] = kind.media;
  put_le16(b + 22, kind.sectorsPerFat);
  put_le16(b + 24, kind.sectorsPerTrack);
  put_le16(b + 26, 2);
  put_le32(b + 28, 0);
  put_le32(b + 32, 0);
  b[36] = 0x00;
  b[38] = 0x29;
  put_le32(b + 39, serial);
  // The checker refuses a label field of blanks alone; this is the text
  // that marks a volume without a label.
  std::memcpy(b + 43, "NO NAME    ", 11);
  std::memcpy(b + 54, "FAT12   ", 8);
  const ResourceBytes code = LookupResource(nullptr, "FAT_BOOT", 1);
  if (code.data)
    std::memcpy(b + 62, code.data, code.size < 448 ? code.size : 448);
  b[510] = 0x55;
  b[511] = 0xAA;
}

} // namespace

void SetFloppyTempFolder(const char *path) {
  _bufferPtr<char> folder(1024);
  std::snprintf(folder.GetData(), 1024, "%s", path ? path : "");
  FloppyTempFolder() = folder;
}

int OrvekFATControl::NewImage(unsigned type) {
  if (type > 4)
    return 1;
  // Without a temp folder the file would land at the file-system root.
  const std::string folder = FloppyTempFolder().GetData();
  if (folder.empty())
    return 1;
  const FloppyKind &kind = kKinds[type];
  const uint32_t dataStart = 512 + 2u * kind.sectorsPerFat * 512 + uint32_t(kind.rootEntries) * 32;
  std::vector<uint8_t> image(kind.bytes, 0);
  std::memset(image.data() + dataStart, 0xF6, kind.bytes - dataStart);
  // The serial number tells disks apart, so each image gets its own, taken
  // from the moment it is made (seconds in the high bits, microseconds low);
  // under SOURCE_DATE_EPOCH that moment is fixed, as every other time is.
  const std::timespec precise = platform::NowPrecise();
  const uint32_t serial = uint32_t(uint64_t(precise.tv_sec) << 20) ^ uint32_t(precise.tv_nsec / 1000);
  BuildBootSector(kind, serial, image.data());
  for (int copy = 0; copy < 2; ++copy) {
    uint8_t *fat = image.data() + 512 + size_t(copy) * kind.sectorsPerFat * 512;
    fat[0] = kind.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }

  // Named after the clock; a name already taken moves on to the next tick,
  // and an existing file is never emptied or followed.
  platform::FileTime now;
  now.seconds = platform::NowSeconds();
  const uint64_t ticks = uint64_t(platform::ToWindowsTicks(now));
  platform::File file;
  std::string path;
  for (uint32_t attempt = 0; attempt < 16 && !file.IsOpen(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x%08x.ima", uint32_t(ticks >> 32), uint32_t(ticks) + attempt);
    path = folder + (folder.back() == '/' ? "" : "/") + name;
    file.Open(path, platform::OpenMode::CreateNew);
  }
  if (!file.IsOpen())
    return 1;
  if (file.Write(image.data(), image.size()) != image.size()) {
    file.Close();
    platform::RemoveFile(path);
    return 1;
  }
  file.Close();
  Untitled = 1;
  TempImagePath.Assign(path.c_str());
  return Open(path.c_str());
}
