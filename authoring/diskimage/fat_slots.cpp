// Directory slots: which entries of a folder each child holds, finding and
// growing free runs, attaching and removing children, and the entries a
// node writes.
#include <cstring>

#include "Torvekfatimage.h"
#include "platform/byte_order.h"
#include "platform/text.h"

namespace {

// A directory never holds more entries than a 16-bit index counts.
constexpr uint32_t kMaxDirectorySlots = 65536;

} // namespace

OrvekFATFileObject::OrvekFATFileObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name)
    : OrvekFATDIObject(control, parent, name) {
  Kind = 2;
}

OrvekFATTreeObject::OrvekFATTreeObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name)
    : OrvekFATDIObject(control, parent, name) {
  Kind = 1;
  Flags = DI_FOLDER;
}

uint32_t OrvekFATTreeObject::SlotsPerCluster() const { return uint32_t(Fat()->ClusterBytes) / 32; }

int32_t OrvekFATTreeObject::FindFreeSlots(uint32_t n) {
  if (n == 0)
    return -1;
  int32_t found = -1;
  if (n <= SlotCount) {
    uint32_t run = 0;
    // A directory whose slots are all used needs no closing entry: a run
    // may end in the very last slot.
    for (uint32_t i = 0; i < SlotCount && found < 0; ++i) {
      run = SlotMap[int(i)] ? 0 : run + 1;
      if (run == n)
        found = int32_t(i + 1 - n);
    }
  }
  if (found < 0) {
    if (FirstCluster == 0)
      return -1;
    const uint32_t perCluster = SlotsPerCluster();
    const uint32_t extra = n + (perCluster - n % perCluster);
    if (SlotCount + extra > kMaxDirectorySlots ||
        Fat()->FatTable->ExtendBytes(uint32_t(FirstCluster), uint64_t(extra) * 32) < 0)
      return -1;
    found = int32_t(SlotCount);
    for (uint32_t k = 0; k < extra; ++k)
      SlotMap.Add(0);
    SlotCount += extra;
  }
  for (uint32_t k = 0; k < n; ++k)
    SlotMap[int(uint32_t(found) + k)] = 1;
  return found;
}

void OrvekFATTreeObject::ReleaseSlots(OrvekFATDIObject *child) {
  if (child->LastSlot == uint32_t(-1))
    return;
  const uint32_t first = child->FirstSlot >= 0 ? uint32_t(child->FirstSlot) : child->LastSlot;
  for (uint32_t i = first; i <= child->LastSlot && i < uint32_t(SlotMap.GetCount()); ++i)
    SlotMap[int(i)] = 0;
  child->FirstSlot = -1;
  child->LastSlot = uint32_t(-1);
}

bool WritesLongName(const char *longName, const char *shortName) {
  return NeedsLongName(longName) || !platform::AsciiEqualNoCase(shortName, longName);
}

int OrvekFATTreeObject::AttachChild(OrvekFATDIObject *node) {
  MakeShortName(node->LongName.GetData(), node->ShortName, node->TailSet, node);
  const bool longName = WritesLongName(node->LongName.GetData(), node->ShortName.GetData());
  const uint32_t n = 1 + (longName ? LongNameEntryCount(node->LongName.GetData()) : 0);
  ReleaseSlots(node);
  const int32_t first = n <= 21 ? FindFreeSlots(n) : -1;
  if (first < 0) {
    ReleaseTail(node->ShortName.GetData(), node->TailSet);
    node->TailSet = _bufferPtr<unsigned short>(0);
    return DI_ERR_ADD_FAILED;
  }
  node->FirstSlot = longName ? first : -1;
  node->LastSlot = uint32_t(first) + n - 1;
  Children.Add(node);
  return 0;
}

int OrvekFATTreeObject::RemoveChild(OrvekDIObject *child, uint8_t destroy) {
  for (int k = 0; k < Children.GetCount(); ++k) {
    if (Children[k] != child)
      continue;
    Children.RemoveAt(k);
    ReleaseTail(child->ShortName.GetData(), child->TailSet);
    ReleaseSlots(static_cast<OrvekFATDIObject *>(child));
    if (destroy == 1)
      delete child;
    return 0;
  }
  return 1;
}

int OrvekFATDIObject::BuildDirEntries(_Array<_PACKED_DIRENT> &list, uint8_t longNames) {
  list.Clear();
  _PACKED_DIRENT shortEntry = {};
  uint8_t *e = shortEntry.Bytes;
  PackShortName(ShortName.GetData()[0] ? ShortName.GetData() : LongName.GetData(), e);
  uint8_t stamp[4] = {};
  EncodeDosDateTime(Time, stamp);
  std::memcpy(e + 14, stamp, 4);     // creation time and date
  std::memcpy(e + 18, stamp + 2, 2); // last access date
  std::memcpy(e + 22, stamp, 4);     // write time and date
  // An entry read from the image keeps what we do not edit: the case bits
  // of its 8.3 name, its creation time, last-access date and archive bit.
  const bool fromImage = Entry[0] != 0;
  if (fromImage)
    std::memcpy(e + 12, Entry + 12, 8);
  uint8_t attributes = (Flags & DI_HIDDEN) ? 0x02 : 0;
  if (IsFolder())
    attributes |= 0x10 | (fromImage ? Entry[11] & 0x20 : 0);
  else
    attributes |= fromImage ? Entry[11] & 0x20 : 0x20;
  if (Flags & DI_READONLY)
    attributes |= 0x01;
  if (Flags & DI_SYSTEM)
    attributes |= 0x04;
  e[11] = attributes;
  put_le16(e + 26, uint16_t(FirstCluster));
  put_le32(e + 28, IsFolder() ? 0 : uint32_t(Size));

  if (longNames == 1 && FirstSlot != -1) {
    const std::u16string units = platform::Utf8ToUcs2(LongName.GetData());
    const size_t count = (units.size() + 12) / 13;
    const uint8_t checksum = ShortNameChecksum(e);
    static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (size_t sequence = count; sequence >= 1; --sequence) {
      _PACKED_DIRENT piece = {};
      uint8_t *p = piece.Bytes;
      p[0] = uint8_t(sequence + (sequence == count ? 0x40 : 0));
      p[11] = 0x0F;
      p[13] = checksum;
      for (int k = 0; k < 13; ++k) {
        const size_t at = (sequence - 1) * 13 + size_t(k);
        const uint16_t unit = at < units.size() ? uint16_t(units[at]) : at == units.size() ? 0 : 0xFFFF;
        put_le16(p + kOffsets[k], unit);
      }
      list.Add(piece);
    }
  }
  list.Add(shortEntry);
  return 0;
}
