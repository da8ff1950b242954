#pragma once
// OrvekISONodeObject: what every file and folder of an image's tree has:
// names, state and attributes, size and date, where its data lies (sectors of
// the opened image, a disk file, or a data provider), the sector extents it
// holds in the image's allocator, and copies of the on-disc records it was
// read from. Folders (Torvekisoobjtree.h) and files (Torvekisoobjfile.h)
// derive from it and keep its virtual slots in this order.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "engine/image/held_extents.h"
#include "engine/image/node_arena.h"
#include "platform/file_times.h"

class OrvekISOControl;
class OrvekISONodeObject;
class OrvekISONodeTree;
class OrvekOuputControl;
class OrvekCDOuputControl;
struct ExtractTarget;

// Node kinds.
enum : uint32_t { NODE_KIND_FOLDER = 1, NODE_KIND_FILE = 2 };

// State bits.
enum : uint32_t {
  NODE_STATE_NEW = 1,      // not from the opened image (a file's data lies outside it)
  NODE_STATE_MODIFIED = 2, // an image node changed since the open
  NODE_STATE_SYSTEM = 4,   // made by a builder; the UI never replaces, renames or deletes it
  NODE_STATE_PROVIDER = 8, // the data comes from a NodeDataCallback
};

// Attribute bits; the other bits of an ISO 9660 file-flags byte stay as read.
// NODE_ATTR_EXECUTABLE, above that byte, marks a file added from disk with
// an execute permission bit, which its Rock Ridge mode then keeps.
enum : uint32_t { NODE_ATTR_HIDDEN = 1, NODE_ATTR_FOLDER = 2, NODE_ATTR_EXECUTABLE = 0x100 };

// Extraction progress: (user value, node, bytes of that node done).
using ExtractProgressCallback = void (*)(uintptr_t user, OrvekISONodeObject *node, uint64_t done);

// Where a node read from UDF keeps its file entry and the extents of its data
// (and of the allocation extent descriptors met on the way).
struct UdfAllocationRecord {
  HeldExtents Extents;      // held in the image's allocator
  uint32_t EntryLength = 0; // bytes of the file entry
  uint32_t EntryBlock = 0;  // logical block of the file entry
  uint16_t PartitionRef = 0;
  bool Present = false; // false: the node was not read from UDF

  bool Empty() const { return !Present; }
  // Forgets everything (the extents must have been released first).
  void Clear();
};

// One extent of a file that its ISO 9660 records store in several (the
// records of one name, all but the last flagged multi-extent): where the
// extent lies, its bytes, the extended attribute record in front of its
// data, and the run the node holds for it in the image's allocator.
struct FileSection {
  uint32_t Start = 0;           // first sector of the extent (the record's extent location)
  uint32_t Bytes = 0;           // its data length
  uint8_t AttributeSectors = 0; // extended attribute record sectors in front of the data
  _SECTOR_EXTENT *Extent = nullptr;

  uint32_t DataSector() const { return Start + AttributeSectors; }
};

// A run of a file's data in the opened image: from its sector, that many bytes.
struct ImageDataRun {
  uint32_t Sector = 0;
  uint32_t Bytes = 0;
};

// The extents of a file stored in several, in file order; only such files
// have a list, every other node carries a null pointer.
class FileSectionSlot {
public:
  FileSectionSlot() = default;
  FileSectionSlot(const FileSectionSlot &) = delete;
  FileSectionSlot &operator=(const FileSectionSlot &) = delete;
  ~FileSectionSlot() { delete list_; }

  bool Empty() const { return !list_ || list_->empty(); }
  const std::vector<FileSection> &List() const { return list_ ? *list_ : kNone; }
  std::vector<FileSection> &Make() { return list_ ? *list_ : *(list_ = new std::vector<FileSection>); }
  // Forgets the list (the extents must have been released first).
  void Clear() {
    delete list_;
    list_ = nullptr;
  }

private:
  static const std::vector<FileSection> kNone;
  std::vector<FileSection> *list_ = nullptr;
};

// A node's UdfAllocationRecord, made on its first write: only nodes read from
// UDF have one, and an opened tree holds a node per entry, so the others
// carry a null pointer instead of the whole record.
class UdfAllocationSlot {
public:
  UdfAllocationSlot() = default;
  UdfAllocationSlot(const UdfAllocationSlot &) = delete;
  UdfAllocationSlot &operator=(const UdfAllocationSlot &) = delete;
  ~UdfAllocationSlot() { delete record_; }

  bool Empty() const { return !record_ || record_->Empty(); }
  // The record to read; an empty one when the node has none.
  const UdfAllocationRecord *operator->() const { return record_ ? record_ : &kNone; }
  // The record to fill, made when the node has none.
  UdfAllocationRecord &Make() { return record_ ? *record_ : *(record_ = new UdfAllocationRecord); }
  // Forgets everything and frees the record (the extents must have been
  // released first).
  void Clear() {
    delete record_;
    record_ = nullptr;
  }

private:
  static const UdfAllocationRecord kNone;
  UdfAllocationRecord *record_ = nullptr;
};

class OrvekISONodeObject {
public:
  // Size of the IsoRecord copy: the first two bytes of a directory record,
  // its length and the extended attribute length, which is all that is read
  // of it. The extent and the data length live on in StartSector and Size,
  // the date and the flags in Date and Attributes, the identifier as Name
  // and the system-use area as SystemUse; an opened tree holds one copy per
  // entry.
  static constexpr int kIsoRecordBytes = 2;
  // Names given or changed by a rename are cut to this many bytes.
  static constexpr int kMaxNameBytes = 200;
  // Names of disk files and folders are kept whole up to this many bytes,
  // the most a Linux file name holds (and no more than images carry).
  static constexpr int kMaxDiskNameBytes = 255;

  explicit OrvekISONodeObject(OrvekISOControl *image);
  OrvekISONodeObject(const OrvekISONodeObject &) = delete;
  // Nodes come from the heap, or (the loaders' nodes, NewInArena) from their
  // image's arena; delete ends either kind, and frees only a heap node's
  // memory. An arena node's memory goes when the image closes.
  static void *operator new(size_t bytes) { return ::operator new(bytes); }
  static void *operator new(size_t bytes, NodeArena &arena) { return arena.Take(bytes); }
  // Only for a constructor that threw: a heap node's memory is freed, the
  // arena keeps its bytes. Every delete of a made node takes the one below.
  static void operator delete(void *memory) { ::operator delete(memory); }
  static void operator delete(void *, NodeArena &) {}
  static void operator delete(OrvekISONodeObject *node, std::destroying_delete_t);
  template <typename Node> static Node *NewInArena(NodeArena &arena, OrvekISOControl *image, OrvekISONodeTree *parent) {
    static_assert(sizeof(Node) <= UINT16_MAX);
    Node *node = new (arena) Node(image, parent, nullptr);
    node->ArenaBytes = uint16_t(sizeof(Node));
    return node;
  }
  OrvekISONodeObject &operator=(const OrvekISONodeObject &) = delete;

  // Virtual operations, in slot order. Each returns 0 or an ISO_ERROR code.
  virtual ~OrvekISONodeObject();
  // Fills the node from an Xbox directory entry (14 bytes + name).
  virtual int LoadXboxEntry(const uint8_t *entry, int flag);
  // From a UDF file identifier descriptor, or for the root (rootFlag 1) from
  // the long allocation descriptor of the root ICB.
  virtual int LoadUdfEntry(const uint8_t *descriptor, int rootFlag);
  // From an ISO 9660 or Joliet directory record (byte 0 is its length).
  virtual int LoadIsoRecord(const uint8_t *record, int flag);
  // From the records of a file stored in several extents (one name, all but
  // the last flagged multi-extent), in their order: one node holding every
  // extent. A chain whose extents lie past the image, overlap, or leave a
  // gap inside a sector is refused; nothing is held on failure.
  int LoadIsoSections(const std::vector<const uint8_t *> &records, int flag);
  // From a disk file or folder; with known, from what a folder listing
  // already found out about it (so the path is not looked at again).
  virtual int LoadFromDisk(const char *path, const platform::PathInfo *known = nullptr);
  // A copy of another node (sharing its extents in the allocator).
  virtual int CopyFrom(OrvekISONodeObject *source);
  // Gives the node's sectors back and takes them off the used count.
  virtual int ReleaseExtents();
  // Sets or clears the modified bit of a node that came from the image.
  virtual int SetModified(int on);
  // Takes a new long name (cut to 200 bytes and at the first ';').
  virtual int Rename(const char *name);
  // The writers; a node kind without them answers 1.
  virtual int WriteIsoRecords(OrvekOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot);
  virtual int WriteIsoRecordsToDisc(OrvekCDOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot);
  virtual int WriteUdfToDisc(OrvekCDOuputControl *control, uint8_t *slot);
  virtual int WriteUdfEntries(OrvekOuputControl *control, uint8_t *slot);
  virtual int WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot);
  virtual int WriteXboxToDisc(OrvekCDOuputControl *control, uint8_t *slot);
  // Directory record lengths of this node's name: ISO 9660 33 + n rounded up
  // to even, Joliet 34 + 2n. Either pointer may be null.
  virtual int GetRecordLengths(uint32_t *isoLength, uint32_t *jolietLength);
  // Writes the node under target; 0, 1, or an error of the source.
  virtual int ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress, uintptr_t user);
  // The same into a folder already open (a folder's extraction hands each
  // child its open folder). This default goes by the target's path.
  virtual int ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress, uintptr_t user);

  // Reads the node's UDF file entry again into out. 1 when the node was not
  // read from UDF.
  int ReadUdfFileEntry(_bufferPtr<char> &out);
  // The folder holding this node; null for the root.
  OrvekISONodeTree *GetParent() const;
  bool IsFolder() const { return Kind == NODE_KIND_FOLDER; }
  // Where a file's bytes lie in the opened image, in file order: its
  // extents' data (a file stored in several), or the one run from
  // StartSector behind its extended attribute record.
  std::vector<ImageDataRun> ImageDataRuns() const;
  // The extents of a file stored in several, once a save has copied its
  // data into one run from start (the old runs given back by the caller):
  // each keeps its length and follows the one before, so its records
  // stay as many.
  void SectionsMovedTo(uint32_t start);
  // Sets Name, cut to limit bytes (on a character boundary) and at the first ';'.
  void SetName(const char *name, size_t limit = kMaxNameBytes);

  // Members are grouped by size, largest first, so that a node (of which an
  // opened image holds one per file) carries no padding between them.
  OrvekISOControl *Image;
  _SECTOR_EXTENT *Extent = nullptr; // data extent in the image's allocator
  OrvekOuputControl *PlacedFor = nullptr;
  _bufferPtr<char> Name;
  _bufferPtr<char> ShortName;
  _bufferPtr<unsigned short> ShortNameDigits; // shared with the short-name group
  _bufferPtr<char> SourcePath;
  _bufferPtr<char> TypeName;
  _bufferPtr<unsigned char> SystemUse; // the record's system-use area (system_use_copy.h)
  HeldExtents ExtraExtents;            // continuation areas of the record, held in the allocator
  UdfAllocationSlot UdfAllocation;
  // A file of the opened image stored in several extents: all of them, in
  // order (StartSector and SectorCount then describe the first and the
  // whole, Extent is null); empty for every other node.
  FileSectionSlot Sections;
  // Bytes of a file (64 bits: a file stored in several extents may pass
  // 4 GiB); a folder's directory size.
  uint64_t Size = 0;
  uint32_t StartSector = 0; // first data sector in the opened image
  uint32_t SectorCount = 0;
  uint32_t Attributes = 0;
  uint32_t IconIndex = 0;
  uint32_t PlacedSector = 0;
  // The group and user ids of the record's CD-XA field (see RecordXaForm),
  // as its first four bytes hold them.
  uint32_t RecordXaOwner = 0;
  // Bytes of the node in its image's arena; 0 for a node on the heap.
  uint16_t ArenaBytes = 0;
  // The attributes of the record's CD-XA field (see RecordXaForm), which a
  // save writes again with its file number.
  uint16_t RecordXaAttributes = 0;
  uint8_t Date[6] = {}; // years since 1900, month, day, hour, minute, second
  uint8_t IsoRecord[kIsoRecordBytes] = {};
  uint8_t State = NODE_STATE_NEW; // NODE_STATE_* bits
  uint8_t XaForm = 0;
  uint8_t VcdTrack = 0;
  // The CD-XA field of the record the node was read from: 0 none, 1 Form 1,
  // 2 Form 2 (the MPEG tracks of a Video CD).
  uint8_t RecordXaForm = 0;
  uint8_t RecordXaFileNumber = 0;
  uint8_t Kind = 0; // NODE_KIND_FOLDER or NODE_KIND_FILE

protected:
  // The common ending of the record loaders: the type name from the name and
  // no source path.
  void FinishRecordLoad();
  // TypeName = the text after the last '.' of a file's name.
  void UpdateTypeName();
  // Extended attribute record length of the record the node was read from.
  uint32_t ExtendedAttributeSectors() const { return IsoRecord[1]; }
  // Reserves [start, start + count) and counts the sectors as used when this
  // node is their first holder. 0, 1 (clash) or 16.
  int ReserveImageSectors(uint32_t start, uint32_t count);
  // The record loaders' reservation of the data: nothing for an empty file,
  // else its sectors plus extraSectors from StartSector.
  int ReserveRecordedData(uint32_t extraSectors);
  // Rename for nodes in a folder: the folder renumbers the 8.3 name first
  // (its error is returned and nothing changes), then the name is taken.
  int RenameThroughParent(const char *name);
  // Gives back the extents of a file stored in several and forgets them,
  // each taken off the used count when this node was its last holder.
  void ReleaseSections();
  // Releases Extent and takes `sectors` off the used count when it freed the
  // run; takes the byte size off instead when there is no extent.
  void ReleaseDataExtent(uint32_t sectors);
};

// Copies text into a new buffer of exactly its length + 1 bytes.
_bufferPtr<char> MakeText(const char *text);
inline _bufferPtr<char> MakeText(const std::string &text) { return MakeText(text.c_str()); }

// A name as a node carries it: cut to limit bytes on a character boundary
// and at the first ';'.
std::string NormalizedNodeName(const char *name, size_t limit = OrvekISONodeObject::kMaxNameBytes);
// The name a disk file or folder of that name gets when it is added.
inline std::string DiskNodeName(const char *name) {
  return NormalizedNodeName(name, OrvekISONodeObject::kMaxDiskNameBytes);
}

// "\" for the root, otherwise "\a\b" from the top down, with the long names
// or, with isoNames, the names at the image's ISO level.
std::string GetNodePath(const OrvekISONodeObject *node, bool isoNames);
// The name at the image's ISO level: the 8.3 name, or the name cut to 31 or
// 207 characters.
_bufferPtr<char> GetIsoLevelName(const OrvekISONodeObject *node);
// A copy of text in the image's name case: 1 as is, 2 lower, otherwise upper.
_bufferPtr<char> ConvertNameCase(const OrvekISONodeObject *node, const char *text);
// "%d-%02d-%02d %02d:%02d" of the node's date; empty for an all-zero date.
_bufferPtr<char> FormatNodeDate(const OrvekISONodeObject *node);
