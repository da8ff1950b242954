// Building the folder tree from the image's directories, with VFAT long
// names. While the image is opened every chain is claimed once, so a loop,
// a cross link or a folder entry that leads back to an ancestor stops Open
// with an error instead of recursing or sharing clusters between nodes.
#include <memory>
#include <string>

#include "Torvekfatimage.h"
#include "platform/byte_order.h"
#include "platform/text.h"

namespace {

// Deeper folders than this are refused: the recursion stays small and no
// real floppy comes near it.
constexpr int kMaxFolderDepth = 128;

// The 13 UTF-16 units of a long-name entry.
void LongNameUnits(const uint8_t *e, char16_t units[13]) {
  static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (int k = 0; k < 13; ++k)
    units[k] = char16_t(get_le16(e + kOffsets[k]));
}

// Collects the long-name entries in front of a short entry.
struct LongNameRun {
  bool collecting = false;
  int expected = 0; // entries in the run
  int nextSequence = 0;
  uint8_t checksum = 0;
  int32_t firstSlot = -1;
  uint32_t lastSlot = 0;
  int endUnits = 13; // units used in the last piece
  char16_t pieces[20][13] = {};

  void Abandon() { collecting = false; }

  // Takes the long-name entry e at slot i.
  void Take(const uint8_t *e, uint32_t i) {
    const uint8_t sequence = uint8_t(e[0] & ~0x40);
    const bool zeroCluster = get_le16(e + 26) == 0;
    if (collecting && !(e[0] & 0x40)) {
      if (sequence == nextSequence && sequence >= 1 && e[13] == checksum && zeroCluster) {
        LongNameUnits(e, pieces[sequence - 1]);
        --nextSequence;
        lastSlot = i;
      } else {
        collecting = false;
      }
      return;
    }
    collecting = false;
    if (!(e[0] & 0x40) || sequence == 0 || sequence >= 21 || !zeroCluster)
      return;
    char16_t units[13];
    LongNameUnits(e, units);
    int end = 13;
    for (int k = 0; k < 13; ++k)
      if (units[k] == 0) {
        end = k;
        break;
      }
    for (int k = end + 1; k < 13; ++k)
      if (units[k] != 0xFFFF)
        return;
    std::copy(units, units + 13, pieces[sequence - 1]);
    collecting = true;
    expected = sequence;
    nextSequence = sequence - 1;
    checksum = e[13];
    firstSlot = int32_t(i);
    lastSlot = i;
    endUnits = end;
  }

  // The long name for the short entry e at slot i, or "" when the run does not belong to it.
  std::string NameFor(const uint8_t *e, uint32_t i) const {
    if (!collecting || nextSequence != 0 || lastSlot + 1 != i || ShortNameChecksum(e) != checksum)
      return "";
    std::u16string name;
    for (int k = 0; k < expected; ++k)
      name.append(pieces[k], k + 1 == expected ? size_t(endUnits) : 13);
    return platform::Ucs2ToUtf8(name);
  }
};

} // namespace

OrvekFATTreeObject *OrvekFATDIObject::FatParent() const { return dynamic_cast<OrvekFATTreeObject *>(Parent); }

int OrvekFATDIObject::LoadFromEntry(const uint8_t *entry, const char *longName) {
  std::copy(entry, entry + 32, Entry);
  char shortText[13];
  UnpackShortName(entry, shortText);
  ShortName.Assign(shortText);
  if (longName && longName[0]) {
    LongName.Assign(longName);
  } else {
    // Without long-name entries the case bits say how the 8.3 name reads.
    char shown[13];
    UnpackShortName(entry, shown, entry[12]);
    LongName.Assign(shown);
  }
  const uint8_t attributes = entry[11];
  Flags = 0;
  if (attributes & 0x02)
    Flags |= DI_HIDDEN;
  if (attributes & 0x10)
    Flags |= DI_FOLDER;
  if (attributes & 0x01)
    Flags |= DI_READONLY;
  if (attributes & 0x04)
    Flags |= DI_SYSTEM;
  FirstCluster = get_le16(entry + 26);
  Size = (attributes & 0x10) ? 0 : get_le32(entry + 28);
  Time = DecodeDosDateTime(get_le16(entry + 22), get_le16(entry + 24), 0);
  SetDisplayFields();
  if (!(attributes & 0x10) && FirstCluster != 0) {
    const int claim = Fat()->ClaimChain(uint32_t(FirstCluster));
    if (claim != 0) {
      if (Fat()->OpenFailure == 0)
        Fat()->OpenFailure = claim;
      return claim;
    }
  }
  return 0;
}

int OrvekFATTreeObject::Depth() const {
  int depth = 0;
  for (const OrvekDIObject *node = Parent; node; node = node->Parent)
    ++depth;
  return depth;
}

int OrvekFATTreeObject::LoadFromEntry(const uint8_t *entry, const char *longName) {
  if (!(entry[11] & 0x10))
    return DI_ERR_BAD_FOLDER;
  int result = OrvekFATDIObject::LoadFromEntry(entry, longName);
  if (result != 0)
    return result;
  OrvekFATControl *fat = Fat();
  if (Parent) {
    // A sub-folder at cluster 0 is the root again, and one whose chain is
    // already owned leads back to an ancestor (or shares clusters).
    result =
        FirstCluster == 0 || Depth() > kMaxFolderDepth ? DI_ERR_BAD_FOLDER : fat->ClaimChain(uint32_t(FirstCluster));
    if (result != 0) {
      if (fat->OpenFailure == 0)
        fat->OpenFailure = result;
      return result;
    }
  }
  FreeChildren();
  return ReadEntries(0x48);
}

int OrvekFATTreeObject::ReadEntries(uint32_t skipMask) {
  OrvekFATControl *fat = Fat();
  SlotMap.Clear();
  SlotCount = 0;
  const bool root = FirstCluster == 0;
  const uint32_t blockBytes = root ? uint32_t(fat->RootBytes) : uint32_t(fat->ClusterBytes);
  std::unique_ptr<uint8_t[]> block(new uint8_t[blockBytes]);
  uint32_t cluster = uint32_t(FirstCluster);
  // A folder the image file fails to give stops the open: shown without
  // its entries, it would be saved and extracted as empty.
  auto readFailure = [this, fat, blockBytes](uint64_t offset) {
    char path[1024] = {};
    GetFullPath(path, sizeof path, 0);
    const int failed = fat->ReadFailureAt(offset, blockBytes, std::string("the folder '") + path + "'");
    if (failed && fat->OpenFailure == 0)
      fat->OpenFailure = failed;
    return failed;
  };
  if (fat->ReadChain(cluster, 0, block.get(), blockBytes, nullptr) != blockBytes) {
    const int failed = readFailure(root ? uint64_t(fat->RootOffset) : fat->ClusterOffset(cluster));
    return failed ? failed : DI_ERR_FOLDER_READ;
  }

  LongNameRun run;
  uint32_t i = 0;
  uint32_t clusters = 1;
  bool ended = false;
  while (true) {
    for (uint32_t at = 0; at + 32 <= blockBytes && !ended; at += 32, ++i) {
      const uint8_t *e = block.get() + at;
      if (e[0] == 0) {
        ended = true;
        break;
      }
      const uint8_t attributes = e[11];
      if (attributes == 0x0F) {
        run.Take(e, i);
        SlotMap.Add(1);
        continue;
      }
      if (e[0] == 0xE5) {
        run.Abandon();
        SlotMap.Add(0);
        continue;
      }
      SlotMap.Add(1);
      const std::string longName = (attributes & 0x08) ? "" : run.NameFor(e, i);
      const int32_t firstSlot = longName.empty() ? -1 : run.firstSlot;
      run.Abandon();
      if ((attributes & skipMask) || ((attributes & 0x10) && e[0] == '.'))
        continue;
      OrvekFATDIObject *node = nullptr;
      if (attributes & 0x10)
        node = new OrvekFATTreeObject(fat, this, "");
      else
        node = new OrvekFATFileObject(fat, this, "");
      if (node->LoadFromEntry(e, longName.empty() ? nullptr : longName.c_str()) != 0) {
        delete node;
        if (fat->OpenFailure != 0)
          return fat->OpenFailure;
        continue;
      }
      node->FirstSlot = firstSlot;
      node->LastSlot = i;
      Children.Add(node);
    }
    if (root || ended)
      break;
    // The chain was claimed whole before this read, so it holds no loop.
    const uint32_t next = fat->GetEntry(nullptr, cluster);
    if (next >= fat->EndMark || !fat->IsDataCluster(next) || clusters > fat->ClusterCount)
      break;
    const uint64_t position = fat->ClusterOffset(next);
    if (fat->ImageFile->Seek(uint32_t(position), int32_t(position >> 32), 0) != 0 ||
        fat->ImageFile->Read(block.get(), blockBytes) != blockBytes) {
      if (const int failed = readFailure(position))
        return failed;
      break;
    }
    cluster = next;
    ++clusters;
  }

  // The directory's whole extent counts: the root area, or every cluster of
  // the chain (slots past the end marker are free and may be handed out).
  uint32_t slots = root ? uint32_t(fat->RootEntries) : 0;
  if (!root) {
    slots = fat->ChainLength(uint32_t(FirstCluster)) * SlotsPerCluster();
  }
  while (uint32_t(SlotMap.GetCount()) < slots)
    SlotMap.Add(0);
  SlotCount = uint32_t(SlotMap.GetCount());
  LoadedSlotCount = SlotCount;
  return 0;
}
