// Reading a folder's directory from the opened image: ISO 9660/Joliet
// records, Xbox entries or UDF file identifier descriptors, each child loaded
// in turn (folders depth first). Directory contents are untrusted: records
// must lie inside the bytes read, the depth is bounded, and a directory met a
// second time (a cycle, or two records sharing one directory) is refused.
// With Rock Ridge, directories that deep-directory relocation moved are shown
// where they were.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/directory_read_buffer.h"
#include "engine/image/iso_directory_record.h"
#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/susp.h"
#include "engine/image/udf_text.h"
#include "platform/sector_geometry.h"

namespace {

constexpr int kRecordMinimum = 34;
constexpr int kExtentOffset = 2;
constexpr int kFlagsOffset = 25;
constexpr int kIdentifierLengthOffset = 32;
constexpr int kIdentifierOffset = 33;
constexpr uint8_t kIsoDirectoryFlag = 0x02;
constexpr uint8_t kIsoAssociatedFlag = 0x04;

constexpr int kXboxEntryFixed = 14;
constexpr int kXboxAttributeOffset = 12;
constexpr int kXboxNameLengthOffset = 13;
constexpr uint8_t kXboxDirectory = 0x10;
constexpr uint8_t kXboxEnd = 0xFF;

constexpr uint16_t kTagFileIdentifier = 257;
constexpr int kFidFixedBytes = 38;
constexpr int kFidCharacteristics = 18;
constexpr int kFidIdentifierLength = 19;
constexpr int kFidImplementationLength = 36;
constexpr uint8_t kFidDirectory = 0x02;
constexpr uint8_t kFidDeleted = 0x04;
constexpr uint8_t kFidParent = 0x08;

// Keys of the directories loaded so far, one space per file system.
constexpr uint64_t kIsoKey = uint64_t(1) << 60;
constexpr uint64_t kXboxKey = uint64_t(2) << 60;
constexpr uint64_t kUdfKey = uint64_t(3) << 60;
// Keys of the sectors (UDF: partition and block) that directory data was
// read from, one space per file system.
constexpr uint64_t kIsoDataKey = uint64_t(4) << 60;
constexpr uint64_t kXboxDataKey = uint64_t(5) << 60;
constexpr uint64_t kUdfDataKey = uint64_t(6) << 60;

// Where the sector holding position ends, or size when the data ends first.
size_t SectorEnd(size_t size, size_t position) { return std::min((position / kSectorBytes + 1) * kSectorBytes, size); }

// Whether the bytes from position to the end of its sector are all zeros:
// the padding behind a sector's last record, which a zero length byte starts.
bool ZerosToSectorEnd(const uint8_t *data, size_t size, size_t position) {
  const size_t end = SectorEnd(size, position);
  return std::all_of(data + position, data + end, [](uint8_t byte) { return byte == 0; });
}

// Where the next record of an ISO 9660 directory's data starts, at or
// after position; size when none is left. Records never span sectors: a
// zero length byte means the rest of its sector is padding. A zero with
// other bytes than zeros behind it in its sector is no padding but a
// damaged record, and is where the walk stops.
size_t NextIsoRecord(const uint8_t *data, size_t size, size_t position) {
  while (position < size && data[position] == 0 && ZerosToSectorEnd(data, size, position))
    position = (position / kSectorBytes + 1) * kSectorBytes;
  return position < size ? position : size;
}

// Whether the record at position is damaged, so that its length byte cannot
// tell where the next record starts: a length below a record's fixed part
// (a zero among them), one that takes the record across its sector's end
// (records never span sectors), or one that ends it on a zero byte with
// other bytes than zeros behind it in its sector (the length overstates the
// record, and the records behind it would be taken for padding).
bool IsoRecordDamaged(const uint8_t *data, size_t size, size_t position) {
  const size_t length = data[position];
  if (length < size_t(kRecordMinimum))
    return true;
  const size_t end = position + length;
  const size_t sectorEnd = SectorEnd(size, position);
  if (end > sectorEnd)
    return true;
  return end < sectorEnd && data[end] == 0 && !ZerosToSectorEnd(data, size, end);
}

// Whether a record's identifier runs past the record's end: its length
// byte and its identifier length disagree, and neither the name nor the
// system use area behind it can be read.
bool IsoIdentifierOverruns(const uint8_t *record) {
  return size_t(kIdentifierOffset) + record[kIdentifierLengthOffset] > record[0];
}

// Where the walk goes on after the record at position. A damaged record
// cannot tell where the next record starts; as records never span
// sectors, the next sector's first record is the next one that can be
// trusted.
size_t AfterIsoRecord(const uint8_t *data, size_t size, size_t position) {
  return IsoRecordDamaged(data, size, position) ? (position / kSectorBytes + 1) * kSectorBytes
                                                : position + data[position];
}

// The records of an ISO 9660 directory's data, "." and ".." among them,
// walked as ReadIsoDirectory walks them: at most one per 34 bytes.
int IsoRecordCount(const uint8_t *data, size_t size) {
  int records = 0;
  for (size_t at = NextIsoRecord(data, size, 0); at < size;
       at = NextIsoRecord(data, size, AfterIsoRecord(data, size, at)))
    records += IsoRecordDamaged(data, size, at) ? 0 : 1;
  return records;
}

// Makes room for `more` children in one piece. The array's first growth
// after a move takes the new array's step, which is the room wanted; the
// array keeps its own step for later growth.
void ReserveChildren(_Array<OrvekISONodeObject *> &children, int more) {
  if (more <= 0 || children.GetCapacity() - children.GetCount() >= more)
    return;
  _Array<OrvekISONodeObject *> sized(children.GetCount() + more);
  if (children.GetCount() == 0) {
    sized.Add(nullptr); // the storage is made on the first element
    sized.RemoveAt(0);
  }
  for (OrvekISONodeObject *child : children)
    sized.Add(child);
  children = std::move(sized);
}

// Claims `count` sectors from `first` as the data of the directory being
// loaded; false when one was read for another directory before. Directories
// never share sectors. Without this, a crafted tree of many directories
// that all name the same large extent would cost the square of the image
// size in time and nodes; with it, all directory data together is read at
// most once.
bool ClaimDirectorySectors(std::unordered_set<uint64_t> &claimed, uint64_t space, uint64_t first, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (!claimed.insert(space | (first + i)).second)
      return false;
  return true;
}

// The record that stands for the directory a "CL" entry of `record` links
// to: the record itself (its name and system use entries) with the
// extended attribute length, extent, data length and date of the "." record
// that opens `block`, and the directory flag. Readers show the moved
// directory with the size and date of its own "." record. A block that is
// not read, or whose first record is not the "." record of a directory at
// that block, is refused.
int LinkedDirectoryRecord(const SectorReader &read, const uint8_t *record, uint32_t block,
                          std::array<uint8_t, 256> &out) {
  std::array<uint8_t, kSectorBytes> sector{};
  if (const int code = read(block, 1, sector.data()))
    return code;
  const uint8_t *dot = sector.data();
  if (dot[0] < kRecordMinimum || dot[kIdentifierLengthOffset] != 1 || dot[kIdentifierOffset] != 0 ||
      !(dot[kFlagsOffset] & kIsoDirectoryFlag) || get_le32(dot + kExtentOffset) != block)
    return ISO_ERR_BAD_DIRECTORY;
  std::memcpy(out.data(), record, record[0]);
  std::memcpy(out.data() + 1, dot + 1, kFlagsOffset - 1); // bytes 1 to 24
  out[kFlagsOffset] |= kIsoDirectoryFlag;
  return 0;
}

// A record's identifier, for naming an entry that was not loaded, as far as
// the `readable` bytes from the record's start hold it (empty when they do
// not reach it).
std::string RecordIdentifier(OrvekISOControl &image, const uint8_t *record, size_t readable) {
  if (readable <= size_t(kIdentifierOffset))
    return "";
  const size_t length = std::min<size_t>(record[kIdentifierLengthOffset], readable - kIdentifierOffset);
  const _bufferPtr<char> text = image.ConvertImageText(record + kIdentifierOffset, int(length));
  return text.GetData() ? text.GetData() : "";
}

// The identifier of a record whose identifier length runs past the record,
// for naming it: the bytes the record holds, and of an ISO 9660 file
// identifier only up to its version number (";1"), behind which the
// system use area lies, not the name.
std::string OverrunIdentifier(OrvekISOControl &image, const uint8_t *record) {
  const uint8_t *name = record + kIdentifierOffset;
  const uint8_t *end = record + record[0];
  if (!(image.JolietPresent == 1 && image.RockRidgeRead != 1)) {
    const uint8_t *version = std::find(name, end, ';');
    if (version != end)
      end = std::find_if(version + 1, end, [](uint8_t c) { return c < '0' || c > '9'; });
  }
  return RecordIdentifier(image, record, size_t(end - record));
}

// The identifier of the file identifier descriptor that opens `bytes`, as
// far as they hold it, for naming an entry that was not loaded (empty when
// they do not reach it). An identifier said to be longer than it is takes
// in the zeros that pad the descriptor: the name ends at the first.
std::string FidIdentifier(const std::vector<uint8_t> &bytes) {
  if (bytes.size() < size_t(kFidFixedBytes))
    return "";
  const size_t start = size_t(kFidFixedBytes) + get_le16(bytes.data() + kFidImplementationLength);
  if (start >= bytes.size())
    return "";
  const std::string name =
      UdfIdentifierToText(bytes.data() + start, std::min<size_t>(bytes[kFidIdentifierLength], bytes.size() - start));
  return name.substr(0, name.find('\0'));
}

} // namespace

void OrvekISONodeTree::AttachOrNoteSkipped(OrvekISONodeObject *child, int prepared) {
  const std::string name = child->Name.GetData() ? child->Name.GetData() : "";
  // A record without a name (a damaged one, or bytes read as records past a
  // folder's real end) can be neither extracted nor written again.
  if (prepared == 0 && name.empty()) {
    child->ReleaseExtents();
    prepared = ISO_ERR_BAD_FILE_ENTRY;
  }
  const int attached = AttachPrepared(child, prepared, true);
  if (attached != 0)
    Image->NoteSkippedEntry(this, name, attached);
}

int OrvekISONodeTree::CheckLoadable(uint64_t key) {
  if (!Parent)
    Image->LoadedDirectories.clear(); // a new tree starts loading
  if (Depth() > kMaxDepth)
    return ISO_ERR_BAD_DIRECTORY;
  if (!Image->LoadedDirectories.insert(key).second)
    return ISO_ERR_BAD_DIRECTORY;
  return 0;
}

void OrvekISONodeTree::ForgetDirectoryExtent() {
  // The old directory's sectors become free for a new layout; the used
  // count keeps them (the folder's Size stands for them from now on).
  if (Extent)
    Image->Allocator.Release(Extent);
  Extent = nullptr;
}

int OrvekISONodeTree::LoadIsoRecord(const uint8_t *record, int flag) {
  const int loaded = OrvekISONodeObject::LoadIsoRecord(record, flag);
  if (loaded != 0)
    return loaded;
  const int allowed = CheckLoadable(kIsoKey | StartSector);
  if (allowed != 0)
    return allowed;
  ClearChildren();
  ForgetDirectoryExtent();
  const int result = ReadIsoDirectory(flag);
  if (result != 0)
    ClearChildren();
  return result;
}

OrvekISONodeObject *OrvekISONodeTree::NewLoadedChild(bool folder) {
  if (folder)
    return NewInArena<OrvekISONodeTree>(Image->Arena, Image, this);
  return NewInArena<OrvekISONodeFile>(Image->Arena, Image, this);
}

int OrvekISONodeTree::ReadIsoDirectory(int flag) {
  // A directory holds at least its "." and ".." records, so one of no
  // sectors is refused before anything is read; and the extended attribute
  // record in front may not carry the data past the last sector number.
  const uint64_t first = uint64_t(StartSector) + ExtendedAttributeSectors();
  if (SectorCount == 0 || first + SectorCount > 0xFFFFFFFFu)
    return ISO_ERR_BAD_DIRECTORY;
  const uint64_t imageSectors = Image->ImageSectorCount();
  if (imageSectors != 0 && first + SectorCount > imageSectors)
    return ISO_ERR_PAST_IMAGE_END;
  const DirectoryReadBuffer buffer;
  const int read = buffer.Read(*Image, uint32_t(first), SectorCount);
  if (read != 0)
    return read;
  if (!ClaimDirectorySectors(Image->LoadedDirectories, kIsoDataKey, first, SectorCount))
    return ISO_ERR_BAD_DIRECTORY;
  const uint8_t *data = buffer.Data();
  const size_t size = buffer.Size();
  // The children array is made once at the size the records call for: a
  // folder of a few entries would otherwise hold a whole growth step.
  const int entries = IsoRecordCount(data, size) - 2;
  ReserveChildren(Children, entries);
  const SectorReader reader = Image->MakeSectorReader();
  SectionChain chain;
  int records = 0;
  size_t position = 0;
  while ((position = NextIsoRecord(data, size, position)) < size) {
    const uint8_t length = data[position];
    const uint8_t *at = data + position;
    const bool damaged = IsoRecordDamaged(data, size, position);
    position = AfterIsoRecord(data, size, position);
    ++records;
    if (damaged) {
      // The entry is lost, and the rest of its sector with it: the folder
      // is damaged, which an extraction reports and a save must not hide.
      // "." and ".." lie in the first sector, so they are behind the walk.
      const size_t offset = size_t(at - data);
      Image->NoteSkippedEntry(this, RecordIdentifier(*Image, at, SectorEnd(size, offset) - offset),
                              ISO_ERR_BAD_FILE_ENTRY);
      if (offset < kSectorBytes)
        records = std::max(records, 2);
      continue;
    }
    if (records <= 2)
      continue; // "." and ".."
    // The record's length fits its sector and tells where the next one
    // starts, so only this entry is lost, named as far as the record holds
    // its name. A file's chain ends here, as at any other name.
    if (IsoIdentifierOverruns(at)) {
      chain.End(*this);
      Image->NoteSkippedEntry(this, OverrunIdentifier(*Image, at), ISO_ERR_BAD_FILE_ENTRY);
      continue;
    }
    const uint8_t *source = at;
    std::array<uint8_t, 256> linked; // filled up to its length byte when used
    if (Image->RockRidgeRead) {
      const RelocationLinks links = SuspRelocationLinks(at, reader);
      if (links.Relocated)
        continue; // shown where its "CL" record stands
      // The directory is loaded from its linked block; a second link to it,
      // or one to a folder above, is refused like any directory met twice.
      if (links.ChildLink) {
        if (const int linkedRead = LinkedDirectoryRecord(reader, at, links.ChildBlock, linked); linkedRead != 0) {
          Image->NoteSkippedEntry(this, RecordIdentifier(*Image, at, length), linkedRead);
          continue; // a link to no directory is skipped
        }
        source = linked.data();
      }
    }
    if (chain.Take(*this, source, flag))
      continue; // one extent of a file stored in several
    OrvekISONodeObject *child = NewLoadedChild(source[kFlagsOffset] & kIsoDirectoryFlag);
    AttachOrNoteSkipped(child, child->LoadIsoRecord(source, flag)); // a child that fails is skipped
  }
  chain.End(*this);
  KeepLoadedNamesApart();
  return records < 2 ? ISO_ERR_BAD_DIRECTORY : 0;
}

bool OrvekISONodeTree::SectionChain::Take(OrvekISONodeTree &folder, const uint8_t *record, int flag) {
  const bool directory = record[kFlagsOffset] & kIsoDirectoryFlag;
  const bool goesOn = !directory && (record[kFlagsOffset] & kDirRecordMultiExtentFlag);
  // A folder's record never ends a file's chain: read as one, the folder's
  // directory would be taken for the file's last bytes. The chain is
  // damaged, and the folder's record, named in it, goes with it: its
  // directory would be read from the file's data.
  const bool sameName = !records_.empty() && SameIdentifier(records_.front(), record);
  const bool folderEndsChain = sameName && directory;
  if (!records_.empty() && (directory || !sameName))
    End(folder); // the chain's last record is missing
  // Records of one identifier stand for one file only as a chain. One that
  // repeats the identifier of a record that ended its file is the rest of a
  // chain whose flag this tree lost (the other tree may carry it): taken
  // for a file of its own, it would show a piece of the file as a second
  // file of that name, and a save would keep the pieces apart.
  // (An associated file shares its file's identifier by right.)
  const bool associated = record[kFlagsOffset] & kIsoAssociatedFlag;
  const bool repeats = !previousGoesOn_ && !previousAssociated_ && !associated && !previous_.empty() &&
                       SameIdentifier(previous_, record);
  previous_.assign(record, record + record[0]);
  previousGoesOn_ = goesOn;
  previousAssociated_ = associated;
  if (folderEndsChain)
    return true;
  if (repeats) {
    folder.Image->NoteSkippedEntry(&folder, RecordIdentifier(*folder.Image, record, record[0]), ISO_ERR_BAD_FILE_ENTRY);
    return true;
  }
  if (records_.empty() && !goesOn)
    return false;
  // A record copy: a linked directory's record lives in the caller's scratch.
  records_.emplace_back(record, record + record[0]);
  if (goesOn)
    return true;
  std::vector<const uint8_t *> pieces;
  for (const std::vector<uint8_t> &piece : records_)
    pieces.push_back(piece.data());
  OrvekISONodeObject *child = folder.NewLoadedChild(false);
  folder.AttachOrNoteSkipped(child, child->LoadIsoSections(pieces, flag));
  records_.clear();
  return true;
}

void OrvekISONodeTree::SectionChain::End(OrvekISONodeTree &folder) {
  if (records_.empty())
    return;
  // The records of a file stored in several extents end in one without the
  // flag; a chain cut short (by another name or the directory's end) holds
  // only part of its file, which is not taken for the whole.
  const std::vector<uint8_t> &first = records_.front();
  folder.Image->NoteSkippedEntry(&folder, RecordIdentifier(*folder.Image, first.data(), first.size()),
                                 ISO_ERR_BAD_FILE_ENTRY);
  records_.clear();
}

bool OrvekISONodeTree::SectionChain::SameIdentifier(const std::vector<uint8_t> &chained, const uint8_t *record) {
  const uint8_t length = record[kIdentifierLengthOffset];
  return chained[kIdentifierLengthOffset] == length &&
         std::memcmp(chained.data() + kIdentifierOffset, record + kIdentifierOffset, length) == 0;
}

int OrvekISONodeTree::LoadXboxEntry(const uint8_t *entry, int flag) {
  const int loaded = OrvekISONodeObject::LoadXboxEntry(entry, flag);
  if (loaded != 0)
    return loaded;
  const int allowed = CheckLoadable(kXboxKey | StartSector);
  if (allowed != 0)
    return allowed;
  ClearChildren();
  ForgetDirectoryExtent();
  return ReadXboxDirectory();
}

int OrvekISONodeTree::ReadXboxDirectory() {
  _bufferPtr<char> buffer(0);
  const int read = Image->ReadSectorsToBuffer(StartSector, SectorCount, buffer);
  if (read != 0)
    return read;
  if (!ClaimDirectorySectors(Image->LoadedDirectories, kXboxDataKey, StartSector, SectorCount))
    return ISO_ERR_BAD_DIRECTORY;
  const uint8_t *data = reinterpret_cast<const uint8_t *>(buffer.GetData());
  const size_t size = size_t(buffer.GetSize());
  // Entries are taken in the order they lie; the subtree offsets are not
  // followed, so a crafted tree cannot loop.
  size_t position = 0;
  // No entry crosses a sector end: 0xFF fills the rest of a sector behind
  // its last entry, and the walk goes on at the next sector.
  while (position + kXboxEntryFixed <= size) {
    // Padding is 0xFF bytes; an entry's left-subtree offset may well begin
    // with one byte 0xFF, but never is 0xFFFF.
    if (data[position] == kXboxEnd && data[position + 1] == kXboxEnd) {
      position = (position / kSectorBytes + 1) * kSectorBytes;
      continue;
    }
    const uint8_t *at = data + position;
    const size_t end = position + kXboxEntryFixed + at[kXboxNameLengthOffset];
    const size_t next = (end + 3) & ~size_t(3);
    if (next > size || (end - 1) / kSectorBytes != position / kSectorBytes)
      break;
    OrvekISONodeObject *child = NewLoadedChild(at[kXboxAttributeOffset] & kXboxDirectory);
    AttachOrNoteSkipped(child, child->LoadXboxEntry(at, 0)); // a child that fails is skipped
    position = next;
  }
  KeepLoadedNamesApart();
  return 0;
}

int OrvekISONodeTree::LoadUdfEntry(const uint8_t *descriptor, int rootFlag) {
  const int loaded = OrvekISONodeObject::LoadUdfEntry(descriptor, rootFlag);
  if (loaded != 0)
    return loaded;
  const int allowed =
      CheckLoadable(kUdfKey | (uint64_t(UdfAllocation->PartitionRef) << 32) | UdfAllocation->EntryBlock);
  if (allowed != 0)
    return allowed;
  ClearChildren();
  const int result = ReadUdfDirectory();
  if (result != 0) {
    ClearChildren();
    return result;
  }
  // The directory's sectors become free for a new layout; its Size keeps
  // standing for them in the used count.
  ForgetDirectoryExtent();
  for (_SECTOR_EXTENT *extent : UdfAllocation->Extents)
    Image->Allocator.Release(extent);
  UdfAllocation.Clear();
  return 0;
}

int OrvekISONodeTree::ReadUdfDirectory() {
  _bufferPtr<char> entry(0);
  int result = ReadUdfFileEntry(entry);
  if (result != 0)
    return result;
  UdfVolume &udf = Image->UdfState;
  const SectorReader read = Image->MakeSectorReader();
  const uint8_t *fileEntry = reinterpret_cast<const uint8_t *>(entry.GetData());
  const size_t entryBytes = size_t(entry.GetSize());
  const uint64_t length = get_le64(fileEntry + 56);
  const uint32_t blockSize = udf.UdfBlockSize;
  // A directory cannot hold more than the image does; a larger length
  // would have the same extents read over and over.
  if (!Image->Reader || length > Image->Reader->Length)
    return ISO_ERR_BAD_DIRECTORY;
  const bool embedded = (get_le16(fileEntry + 34) & 7) == 3;

  // The stream is read a block at a time; a descriptor cut by a block
  // boundary waits in `pending` for the next piece.
  std::vector<uint8_t> pending;
  std::vector<uint8_t> piece(size_t(blockSize) * 2);
  for (uint64_t offset = 0; offset < length; offset += blockSize) {
    const uint32_t count = uint32_t(std::min<uint64_t>(blockSize, length - offset));
    uint32_t block = 0xFFFFFFFFu; // stays so for a block that is not recorded
    result = udf.ReadUdfFileData(read, piece.data(), piece.size(), fileEntry, entryBytes, UdfAllocation->PartitionRef,
                                 offset, count, &block);
    if (result != 0)
      return result;
    // Data embedded in the entry lies in the entry's block, claimed with it.
    if (!embedded && block != 0xFFFFFFFFu &&
        !ClaimDirectorySectors(Image->LoadedDirectories, kUdfDataKey,
                               (uint64_t(UdfAllocation->PartitionRef) << 32) | block, 1))
      return ISO_ERR_BAD_DIRECTORY;
    pending.insert(pending.end(), piece.begin(), piece.begin() + count);
    size_t at = 0;
    while (pending.size() - at >= size_t(kFidFixedBytes)) {
      const uint8_t *fid = pending.data() + at;
      if (get_le16(fid) != kTagFileIdentifier)
        return ISO_ERR_BAD_DIRECTORY;
      const size_t fidBytes =
          (size_t(kFidFixedBytes) + get_le16(fid + kFidImplementationLength) + fid[kFidIdentifierLength] + 3) &
          ~size_t(3);
      if (pending.size() - at < fidBytes)
        break;
      at += fidBytes;
      const uint8_t characteristics = fid[kFidCharacteristics];
      if (characteristics & (kFidDeleted | kFidParent))
        continue;
      OrvekISONodeObject *child = NewLoadedChild(characteristics & kFidDirectory);
      AttachOrNoteSkipped(child, child->LoadUdfEntry(fid, 0)); // a child that fails is skipped
    }
    pending.erase(pending.begin(), pending.begin() + at);
  }
  // The folder's length ends inside a descriptor, whose lengths run past
  // it: the entry is lost, which an extraction reports and a save must not
  // hide.
  if (!pending.empty())
    Image->NoteSkippedEntry(this, FidIdentifier(pending), ISO_ERR_BAD_FILE_ENTRY);
  KeepLoadedNamesApart();
  return 0;
}
