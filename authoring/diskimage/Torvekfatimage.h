#pragma once
// FAT12/FAT16 floppy images: the control (new images, open with checks,
// geometry, label, free space, save) and the folder tree with long names.
// Every edit happens in memory (tree, slot maps, FAT table); the save writes
// the directories, the new files' data, the label entry and the FAT copies
// over a copy of the image.
#include <cstdint>
#include <string>
#include <vector>

#include "Torvekdiskimage.h"
#include "fat_mem_mgr.h"

class OrvekFATTreeObject;

// One 32-byte directory entry as stored.
struct _PACKED_DIRENT {
  uint8_t Bytes[32];
};

// The folder in which NewImage makes its files; "" until set.
void SetFloppyTempFolder(const char *path);

class OrvekFATControl : public OrvekDIControl {
public:
  OrvekFATControl();
  ~OrvekFATControl() override;
  // type 0 1.44 MB, 1 2.88 MB, 2 1.2 MB, 3 720 KB, 4 360 KB: a new image in
  // the floppy temp folder, opened. 1 for another type, no temp folder or a
  // file that cannot be written.
  int NewImage(unsigned type) override;
  // 0, DI_ERR_OPEN, DI_ERR_NOT_FAT, or the root folder's result; the control
  // is empty after a failure. Each read of the file is tried once more
  // before it counts as failed (ReadFailureAt).
  int Open(const char *path) override;
  // ISO_ERR_IMAGE_REPLACED, with nothing written, when another program has
  // written into the file the image was opened from (its kept files are
  // read from that file, whatever its name leads to now).
  int SaveAs(const char *path, SaveCallback callback, uintptr_t user) override;
  // The same, and also when the image's name no longer leads to that file.
  int Save(SaveCallback callback, uintptr_t user) override;
  void Clear() override;
  // 0, or 1 (outputs 0) without a FAT table.
  int GetSpace(uint64_t &used, uint64_t &total) override;

  // The checks a boot sector's first 62 bytes must pass.
  static bool IsValidBootSector(const uint8_t *bytes);

  // Chain helpers over a table (null: the control's own) and the image file.
  uint32_t GetEntry(OrvekFATMemMgr *table, uint32_t n);
  void SetEntry(OrvekFATMemMgr *table, uint32_t n, uint32_t value);
  int WalkChain(uint32_t first, uint32_t steps, uint32_t &out);
  int FindClusterAt(uint32_t first, uint64_t offset, uint32_t &out);
  // Reads count bytes from offset along the chain at first (0: the root
  // area); the bytes read. next gets the cluster of the next unread byte.
  uint32_t ReadChain(uint32_t first, uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t *next);
  // Clusters in the chain at first, counted up to its end or first bad link.
  uint32_t ChainLength(uint32_t first);
  // Byte offset of cluster n in the image file.
  uint64_t ClusterOffset(uint32_t n) const { return uint64_t(DataOffset) + uint64_t(n - 2) * uint32_t(ClusterBytes); }
  // True for a cluster number that names a data cluster of the table.
  bool IsDataCluster(uint32_t n) const;

  // Whether the file the image holds open is as OpenedFile says (no other
  // program has written into it): only then can the files the image keeps
  // from it be saved, into it or as a new file.
  bool OpenedFileUnchanged() const;

  // Writes the volume-label entry into the root; 0 or DI_ERR_NO_SPACE.
  int WriteLabelEntry(OrvekDIOuputControl *output);

  uint8_t BootBytes[62] = {};
  uint16_t BytesPerSector = 0;
  uint8_t SectorsPerCluster = 0;
  uint16_t ReservedSectors = 0;
  uint8_t NumberOfFats = 0;
  uint16_t RootEntries = 0;
  uint16_t TotalSectors16 = 0;
  uint8_t MediaByte = 0;
  uint16_t SectorsPerFat = 0;
  uint16_t SectorsPerTrack = 0;
  uint16_t Heads = 0;
  uint32_t HiddenSectors = 0;
  uint32_t TotalSectors32 = 0;
  int32_t SectorBytes = 512;
  int32_t ClusterBytes = 512;
  uint32_t ClusterCount = 1;
  int32_t DataOffset = 0;
  int32_t RootOffset = 0;
  int32_t RootBytes = 0;
  uint8_t FatType = 0;
  uint8_t SectorShift = 0;
  uint8_t ClusterShift = 0;
  uint32_t LabelSlot = uint32_t(-1);
  // The label entry as the image holds it, and its label: while the label
  // stays the same a save writes the entry back byte for byte, so its times
  // and attribute bits survive.
  uint8_t LabelEntryBytes[32] = {};
  std::string LabelEntryText;
  bool LabelEntryKnown = false;
  uint32_t EndMark = 4080;
  uint32_t FatBits = 12;
  OrvekFATMemMgr *FatTable = nullptr;

  // While Open builds the tree: one byte per cluster, set once a chain owns
  // it, so a loop, a cross link or a folder entry naming an ancestor is
  // found; empty otherwise. OpenFailure keeps the first such finding.
  std::vector<uint8_t> Claimed;
  int OpenFailure = 0;
  // Takes the chain at first for one node; 0 or the error that stops Open.
  int ClaimChain(uint32_t first);
  // After a read of count bytes at offset of the image file came short:
  // ISO_ERR_READ, naming the file and what was read in LastErrorText, when
  // the file holds that range whole (the disk failed, not the image); 0
  // for a range the file is too short for, which the caller judges.
  int ReadFailureAt(uint64_t offset, uint64_t count, const std::string &what);

private:
  int OpenChecked();
  // 0, or ISO_ERR_READ when the root area could not be read.
  int FindLabelEntry();
  int WriteFatCopies(OrvekDIOuputControl &output);
  int SaveThrough(OrvekDIOuputControl &output);
  // Writes the saved image to target through a work file put in place at
  // the end; inPlace: target is the image's own name, replaced only while
  // it leads to the opened file. ISO_ERR_IMAGE_REPLACED, with nothing
  // written, when it does not or another program changed the opened file.
  int SaveToWorkFile(const std::string &target, bool inPlace, SaveCallback callback, uintptr_t user);
  // ISO_ERR_IMAGE_REPLACED; once another program has written into the
  // opened file, LastErrorText says that no save can be made any more.
  int RefuseReplacedFile();
  // Whether the opened file is unchanged and path leads to it.
  bool IsOpenedFileAt(const std::string &path) const;
};

// A node of a FAT image: its entry as read, and its slots in the parent's directory.
class OrvekFATDIObject : public OrvekDIObject {
public:
  using OrvekDIObject::OrvekDIObject;
  int LoadFromEntry(const uint8_t *entry, const char *longName) override;
  int LoadFromDisk(const char *path) override;
  int Delete() override;
  int Rename(const char *name) override;
  // Empties list and appends the node's entries: long-name entries first
  // (when asked and the node holds slots for them), the short entry last.
  virtual int BuildDirEntries(_Array<_PACKED_DIRENT> &list, uint8_t longNames);

  OrvekFATControl *Fat() const { return static_cast<OrvekFATControl *>(Control); }
  OrvekFATTreeObject *FatParent() const;

  uint8_t Entry[32] = {};
  int32_t FirstSlot = -1;
  uint32_t LastSlot = uint32_t(-1);
};

class OrvekFATFileObject : public OrvekFATDIObject {
public:
  OrvekFATFileObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name);
  int WriteData(OrvekDIOuputControl *output) override;
  int Extract(const char *target, uint8_t overwrite, DIExtractCallback callback, uintptr_t user) override;
};

class OrvekFATTreeObject : public OrvekFATDIObject {
public:
  OrvekFATTreeObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name);
  int LoadFromEntry(const uint8_t *entry, const char *longName) override;
  int LoadFromDisk(const char *path) override;
  int Delete() override;
  int WriteData(OrvekDIOuputControl *output) override;
  int Extract(const char *target, uint8_t overwrite, DIExtractCallback callback, uintptr_t user) override;
  int FolderOperation(int code, const void *argument, OrvekDIObject **out) override;
  // Unlinks a child (1 when it is not one), destroying it when destroy is 1.
  virtual int RemoveChild(OrvekDIObject *child, uint8_t destroy);

  // Reads this folder's directory into Children; 0, DI_ERR_FOLDER_READ, or
  // ISO_ERR_READ (also kept as the open's failure) when the image file
  // failed to give a cluster of it.
  int ReadEntries(uint32_t skipMask);
  // n consecutive free slots (the directory grows when a sub-folder has
  // none); the first, or -1.
  int32_t FindFreeSlots(uint32_t n);
  void ReleaseSlots(OrvekFATDIObject *child);
  // Gives node slots and a short name and appends it; 0 or DI_ERR_ADD_FAILED.
  int AttachChild(OrvekFATDIObject *node);
  // A short name for longName unique among the children (except self).
  void MakeShortName(const char *longName, _bufferPtr<char> &shortName, _bufferPtr<unsigned short> &tailSet,
                     const OrvekDIObject *self);
  static void ReleaseTail(const char *shortName, _bufferPtr<unsigned short> &tailSet);

  int AddDiskPath(const char *path, OrvekDIObject **out);
  int NewFolder(OrvekDIObject **out, const char *name);
  int InitNewFolder();
  int RenameChild(OrvekFATDIObject *node, const char *name);
  int MoveChild(OrvekDIObject *node);

  _Array<uint8_t> SlotMap{16};
  uint32_t SlotCount = 0;
  uint32_t NewFolderCounter = 0;
  // Slots the directory had when it was read; slots past them lie in
  // clusters added since and hold nothing worth keeping.
  uint32_t LoadedSlotCount = 0;

private:
  // Image offsets of every slot of this directory, in slot order (fewer
  // when the chain ends early).
  std::vector<uint64_t> SlotOffsets();
  // The "." and ".." entries that open a subfolder's first cluster.
  void BuildDotEntries(_PACKED_DIRENT &dot, _PACKED_DIRENT &dotdot);
  uint32_t SlotsPerCluster() const;
  // One cluster of free slots with "." and ".." taken (a new folder's directory).
  int TakeFirstDirectoryCluster();
  bool IsAncestorOrSelf(const OrvekDIObject *node) const;
  // The folder's depth below the root.
  int Depth() const;
};

// Entry helpers shared by reading, writing and the tests.
void PackShortName(const char *text, uint8_t name[11]);
// The 8.3 name as text; caseFlags are the entry's byte 12 (0x08 lower-case
// base, 0x10 lower-case extension).
void UnpackShortName(const uint8_t *entry, char out[13], uint8_t caseFlags = 0);
uint8_t ShortNameChecksum(const uint8_t name[11]);
// Writes time (at offset 0) and date (offset 2) little-endian; nothing outside 1980-2107.
void EncodeDosDateTime(const SYSTEMTIME &time, uint8_t out[4]);
SYSTEMTIME DecodeDosDateTime(uint16_t time, uint16_t date, uint32_t hundredths);
// Whether a name needs long-name entries, and its slot count.
bool NeedsLongName(const char *name);
uint32_t LongNameEntryCount(const char *name);
// A character that may stand in an 8.3 name (upper case), and whether a
// whole name is a legal 8.3 name (ignoring case when asked).
bool IsShortNameChar(unsigned char c);
bool IsLegalShortName(const char *name, bool ignoreCase);
// Whether a node with these names carries long-name entries: its name is no
// legal upper-case 8.3 name, or its short name had to differ from it.
bool WritesLongName(const char *longName, const char *shortName);
