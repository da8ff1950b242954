// Opening a FAT image: the boot-sector and FAT-copy checks, the geometry,
// the label, the in-memory FAT and the folder tree.
#include "Torvekfatimage.h"

#include <cstring>
#include <memory>

#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/byte_order.h"

namespace {

// Largest cluster count a 16-bit FAT can address; more means FAT32.
constexpr uint32_t kMaxFat16Clusters = 65524;
// Fewest clusters of a FAT16 volume.
constexpr uint32_t kMinFat16Clusters = 4085;

bool IsPowerOfTwoIn(uint32_t value, uint32_t low, uint32_t high) {
  return value >= low && value <= high && (value & (value - 1)) == 0;
}

uint8_t Log2(uint32_t value) {
  uint8_t shift = 0;
  for (; value > 1; value >>= 1)
    ++shift;
  return shift;
}

} // namespace

OrvekFATControl::OrvekFATControl() { OrvekFATControl::Clear(); }

OrvekFATControl::~OrvekFATControl() { OrvekFATControl::Clear(); }

void OrvekFATControl::Clear() {
  OrvekDIControl::Clear();
  SectorBytes = 512;
  ClusterCount = 1;
  FatBits = 12;
  ClusterBytes = 512;
  RootOffset = 0;
  RootBytes = 0;
  FatType = 0;
  SectorShift = 0;
  ClusterShift = 0;
  LabelSlot = uint32_t(-1);
  EndMark = 4080;
  delete FatTable;
  FatTable = nullptr;
  Claimed.clear();
  Claimed.shrink_to_fit();
  OpenFailure = 0;
}

int OrvekFATControl::GetSpace(uint64_t &used, uint64_t &total) {
  if (!FatTable) {
    used = total = 0;
    return 1;
  }
  total = uint64_t(FatTable->EntryCount) * uint32_t(ClusterBytes);
  used = uint64_t(FatTable->EntryCount - uint32_t(FatTable->FreeCount)) * uint32_t(ClusterBytes);
  return 0;
}

bool OrvekFATControl::IsValidBootSector(const uint8_t *b) {
  if (b[0] != 0xE9 && b[0] != 0xEB && b[0] != 0x49)
    return false;
  if (!IsPowerOfTwoIn(get_le16(b + 11), 128, 4096) || !IsPowerOfTwoIn(b[13], 1, 128))
    return false;
  if (get_le16(b + 14) == 0 || b[16] == 0 || get_le16(b + 17) == 0 || get_le16(b + 22) == 0)
    return false;
  if (get_le16(b + 19) == 0 && get_le32(b + 32) == 0)
    return false;
  const uint8_t media = b[21];
  return media == 0xF0 || (media >= 0xF8 && media != 0xFA);
}

int OrvekFATControl::Open(const char *path) {
  int result = OrvekDIControl::Open(path);
  if (result != 0)
    return result;
  // Each read of the open (the boot sector, the FAT copies, the root
  // folder, the FAT, the folders) is tried once more, as an image's open
  // tries them: a flaky disk fails a read now and then, and one failure
  // is no reason to refuse a floppy image.
  {
    const RawReadRetry retry;
    result = OpenChecked();
  }
  if (result != 0)
    Close();
  return result;
}

int OrvekFATControl::ReadFailureAt(uint64_t offset, uint64_t count, const std::string &what) {
  if (!ImageFile || offset + count > ImageFile->Length)
    return 0;
  LastErrorText = "'" + std::string(ImagePath.GetData()) + "' could not be read: " + what;
  return ISO_ERR_READ;
}

int OrvekFATControl::OpenChecked() {
  LastErrorText.clear();
  if (ImageFile->Seek(0, 0, 0) != 0 || ImageFile->Read(BootBytes, 62) != 62) {
    const int failed = ReadFailureAt(0, 62, "the boot sector");
    return failed ? failed : DI_ERR_NOT_FAT;
  }
  if (!IsValidBootSector(BootBytes))
    return DI_ERR_NOT_FAT;
  const uint8_t *b = BootBytes;
  BytesPerSector = get_le16(b + 11);
  SectorsPerCluster = b[13];
  ReservedSectors = get_le16(b + 14);
  NumberOfFats = b[16];
  RootEntries = get_le16(b + 17);
  TotalSectors16 = get_le16(b + 19);
  MediaByte = b[21];
  SectorsPerFat = get_le16(b + 22);
  SectorsPerTrack = get_le16(b + 24);
  Heads = get_le16(b + 26);
  HiddenSectors = get_le32(b + 28);
  TotalSectors32 = TotalSectors16 != 0 ? 0 : get_le32(b + 32);
  SectorBytes = BytesPerSector;

  const uint32_t fatBytes = uint32_t(SectorsPerFat) * BytesPerSector;
  for (uint32_t i = 0; i < NumberOfFats; ++i) {
    uint8_t head[4] = {};
    const uint64_t at = (uint64_t(ReservedSectors) + uint64_t(i) * SectorsPerFat) * BytesPerSector;
    if (ImageFile->Seek(uint32_t(at), int32_t(at >> 32), 0) != 0 || ImageFile->Read(head, 4) != 4) {
      const int failed = ReadFailureAt(at, 4, "a FAT copy");
      return failed ? failed : DI_ERR_NOT_FAT;
    }
    if ((get_le32(head) & 0xFFFFF0) != 0xFFFFF0)
      return DI_ERR_NOT_FAT;
  }

  const uint64_t total = TotalSectors16 != 0 ? TotalSectors16 : TotalSectors32;
  const uint64_t overhead =
      uint64_t(RootEntries) * 32 / BytesPerSector + uint64_t(NumberOfFats) * SectorsPerFat + ReservedSectors;
  // A geometry whose tables and root alone outgrow the volume has no data
  // area; its cluster count would wrap around.
  if (overhead >= total)
    return DI_ERR_NOT_FAT;
  ClusterCount = uint32_t((total - overhead) / SectorsPerCluster);
  if (ClusterCount == 0 || ClusterCount > kMaxFat16Clusters)
    return DI_ERR_NOT_FAT;
  // Below 4085 clusters the table is 12 bits wide, from 4085 on 16, as
  // every other reader and checker decides it.
  FatBits = ClusterCount >= kMinFat16Clusters ? 16 : 12;
  FatType = uint8_t(FatBits);
  EndMark = FatBits == 12 ? 4080 : 65520;

  const uint64_t rootOffset = uint64_t(BytesPerSector) * (uint64_t(NumberOfFats) * SectorsPerFat + ReservedSectors);
  const uint64_t dataOffset = rootOffset + uint64_t(RootEntries) * 32;
  if (dataOffset > uint64_t(INT32_MAX) || uint64_t(BytesPerSector) * SectorsPerCluster > 65536)
    return DI_ERR_NOT_FAT;
  RootOffset = int32_t(rootOffset);
  RootBytes = int32_t(RootEntries) * 32;
  DataOffset = int32_t(dataOffset);
  ClusterBytes = int32_t(BytesPerSector) * SectorsPerCluster;
  UnitSize = ClusterBytes;
  UnitMask = ClusterBytes - 1;
  SectorShift = Log2(uint32_t(SectorBytes));
  ClusterShift = Log2(uint32_t(ClusterBytes));

  if (const int failed = FindLabelEntry())
    return failed;

  // The table covers cluster numbers 0 .. ClusterCount + 1, and only as far
  // as one FAT copy holds bytes: nothing is taken from beyond what was read.
  const uint64_t wanted = (uint64_t(ClusterCount) + 2) * FatBits / 8 + (FatBits == 12 ? 1 : 0);
  const uint32_t tableLength = uint32_t(wanted < fatBytes ? wanted : fatBytes);
  const uint64_t fatAt = uint64_t(ReservedSectors) * BytesPerSector;
  if (fatAt + tableLength > ImageFile->Length)
    return DI_ERR_NOT_FAT;
  std::unique_ptr<uint8_t[]> fat(new uint8_t[tableLength]);
  if (ImageFile->Seek(uint32_t(fatAt), 0, 0) != 0 || ImageFile->Read(fat.get(), tableLength) != tableLength) {
    const int failed = ReadFailureAt(fatAt, tableLength, "the FAT");
    return failed ? failed : DI_ERR_NOT_FAT;
  }
  FatTable = new OrvekFATMemMgr(fat.get(), int32_t(tableLength), FatBits, ClusterBytes);
  if (FatTable->EntryCount > ClusterCount + 2)
    FatTable->EntryCount = ClusterCount + 2;

  uint8_t entry[32] = {};
  const char *label = VolumeLabel.GetData()[0] ? VolumeLabel.GetData() : "NO NAME";
  for (int k = 0; k < 11 && label[k]; ++k)
    entry[k] = uint8_t(label[k]);
  entry[11] = 0x10;
  put_le32(entry + 28, uint32_t(RootBytes));
  Claimed.assign(size_t(ClusterCount) + 2, 0);
  OpenFailure = 0;
  auto *root = new OrvekFATTreeObject(this, nullptr, "");
  int result = root->LoadFromEntry(entry, nullptr);
  if (result == 0)
    result = OpenFailure;
  Claimed.clear();
  Claimed.shrink_to_fit();
  if (result != 0) {
    delete root;
    return result;
  }
  Root = root;
  return 0;
}

int OrvekFATControl::FindLabelEntry() {
  LabelSlot = uint32_t(-1);
  LabelEntryKnown = false;
  VolumeLabel.Assign("");
  uint8_t entry[32];
  for (int32_t at = 0; at + 32 <= RootBytes; at += 32) {
    // A label that could not be read would be saved as none.
    if (ImageFile->Seek(uint32_t(RootOffset + at), 0, 0) != 0 || ImageFile->Read(entry, 32) != 32)
      return ReadFailureAt(uint64_t(RootOffset) + uint64_t(at), 32, "the root folder");
    if (entry[0] == 0)
      return 0;
    if (entry[0] == 0xE5 || (entry[11] & ~0x20) != 0x08)
      continue;
    char text[12] = {};
    for (int k = 0; k < 11; ++k)
      text[k] = char(entry[k]);
    int length = 11;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0))
      text[--length] = 0;
    LabelSlot = uint32_t(at / 32);
    VolumeLabel.Assign(text);
    std::memcpy(LabelEntryBytes, entry, 32);
    LabelEntryText = text;
    LabelEntryKnown = true;
    return 0;
  }
  return 0;
}

int OrvekFATControl::ClaimChain(uint32_t first) {
  if (Claimed.empty())
    return 0;
  uint32_t at = first;
  for (uint32_t steps = 0; steps <= ClusterCount; ++steps) {
    if (!IsDataCluster(at))
      return DI_ERR_BAD_CLUSTER;
    if (Claimed[at])
      return DI_ERR_CHAIN_END; // a loop, or a cluster that another chain owns
    Claimed[at] = 1;
    const uint32_t next = GetEntry(nullptr, at);
    if (next >= EndMark)
      return 0;
    if (next < 2)
      return DI_ERR_CHAIN_ZERO;
    at = next;
  }
  return DI_ERR_CHAIN_END;
}
