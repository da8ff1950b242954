#pragma once
// OrvekISONodeTree: a folder of the image tree. It owns its children, keeps
// running sizes of its ISO 9660 and Joliet directories so that the image's
// used-sector count follows every edit, gives each child a unique 8.3 name,
// reads whole directories when an image is opened, adds disk files and
// folders, and extracts itself with everything below it.
#include <cstdint>
#include <vector>

#include "engine/image/image_node.h"
#include "engine/image/sibling_names.h"

class OrvekISONodeFile;
struct _FIND_DATA;

class OrvekISONodeTree : public OrvekISONodeObject {
public:
  // "." and ".." records of an empty directory.
  static constexpr uint32_t kEmptyDirectoryBytes = 68;
  // Folders below the root that loading (from an image or from disk) enters.
  static constexpr int kMaxDepth = 256;
  // Default folder names are numbered below this bound.
  static constexpr uint32_t kFolderNumberLimit = 0x80000;

  // A folder named name (empty when null) below parent (null for the root).
  // Its empty directory counts one sector as used.
  OrvekISONodeTree(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name);
  // A folder with a parent gives its sectors back; the root releases its
  // children.
  ~OrvekISONodeTree() override;

  int LoadXboxEntry(const uint8_t *entry, int flag) override;
  int LoadUdfEntry(const uint8_t *descriptor, int rootFlag) override;
  int LoadIsoRecord(const uint8_t *record, int flag) override;
  int LoadFromDisk(const char *path, const platform::PathInfo *known = nullptr) override;
  int CopyFrom(OrvekISONodeObject *source) override;
  int ReleaseExtents() override;
  int Rename(const char *name) override;
  // Lays out and writes this folder's ISO 9660 / Joliet records and its subtree.
  int WriteIsoRecords(OrvekOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  // Writes this node's UDF file entry (a folder: its directory stream and
  // subtree) and fills its file identifier into slot when slot is not null.
  int WriteUdfEntries(OrvekOuputControl *control, uint8_t *slot) override;
  // Writes this node's Xbox directory entry into slot (a folder: its whole
  // directory tree; a file: places its data).
  int WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) override;
  // The same three writers into the virtual disc image of a burn (through a DiscTarget).
  int WriteIsoRecordsToDisc(OrvekCDOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  int WriteUdfToDisc(OrvekCDOuputControl *control, uint8_t *slot) override;
  int WriteXboxToDisc(OrvekCDOuputControl *control, uint8_t *slot) override;
  // Makes target/Name (or uses target itself for the root) and extracts the
  // children into it until the image's ExtractCancel is set. A child that
  // fails does not stop the others: the first failure is returned and the
  // image's LastErrorText names each failed entry and why, one a line. A
  // folder it made that failures left empty is removed again.
  int ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress, uintptr_t user) override;
  int ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                  uintptr_t user) override;

  // Makes this a new empty folder dated now. 0 or 16.
  int InitNewFolder();
  // Appends a constructed child, growing the directory sizes and giving it
  // its 8.3 name. 0 or 16 (the directory does not fit the image).
  int AttachChild(OrvekISONodeObject *node);
  // Gives the children read from the image their 8.3 names, which they get
  // on the first look at this folder's names rather than while loading.
  // Readers of a child's ShortName call it first.
  void NameChildren() const { IndexedNames(); }
  // Takes a child out; a folder is released and deleted on a background
  // thread of the image, a file at once. 0, or 1 when node is not a child.
  int RemoveChild(OrvekISONodeObject *node);
  // Renumbers a child's 8.3 name for a new long name. 0 or 16 (undone).
  int RenameChild(OrvekISONodeObject *child, const char *name);
  // Adds a disk file or folder (folders with their contents; symlinked
  // folders, FIFOs, sockets and devices are not added). 0 or a code; *out
  // (may be null) gets the node.
  int AddPath(const char *path, OrvekISONodeObject **out);
  // Adds a file whose data a provider will supply. 0, 14 or 16.
  int AddVirtualFile(const _FIND_DATA *record, OrvekISONodeFile **out);
  // Adds an empty folder, named name or "New Folder[ n]". 0, 1 (name taken
  // or numbers used up) or 16.
  int NewFolder(OrvekISONodeTree **out, const char *name);
  // Adds a copy of source (a folder with its subtree). 1 for a null source
  // or a folder copied into its own subtree.
  int CopyNode(OrvekISONodeObject *source, OrvekISONodeObject **out);
  // The first child named name, compared without regard to case.
  // Found through the index of the children's names.
  bool ChildExists(const char *name) const { return FindChild(name) != nullptr; }
  OrvekISONodeObject *FindChild(const char *name) const;
  // Releases and deletes every child; the directory is empty again.
  void ClearChildren();
  // Size follows the directory sizes (whole sectors); 0 or 16.
  int UpdateDirectorySize();
  // The 8.3 name of a child among the children: the long name when it fits,
  // else STEM~d.EXT numbered in a group whose digit mask `digits` shares.
  // Never equal to another child's long or short name. `self` is the child
  // being renamed (not compared with itself). 0 unchanged, 1 made.
  int MakeShortName(const char *longName, _bufferPtr<char> &out, _bufferPtr<unsigned short> &digits,
                    const OrvekISONodeObject *self = nullptr) const;
  // Gives the digit of a made 8.3 name back to its group.
  static void ReleaseShortNameDigit(const char *shortName, _bufferPtr<unsigned short> &mask);
  // Orders of the writers: upper-cased bytes, unsigned, a prefix first.
  static int CompareShortNames(const OrvekISONodeObject *a, const OrvekISONodeObject *b);
  static int CompareLongNames(const OrvekISONodeObject *a, const OrvekISONodeObject *b);

  // Folders between this one and the root.
  int Depth() const;
  // True when node is this folder or lies below it.
  bool Contains(const OrvekISONodeObject *node) const;

  void *TreeItem = nullptr; // the views' item; never touched by the engine
  OrvekISONodeTree *Parent;
  uint32_t NextFolderNumber = 0;
  uint32_t JolietDirSize = kEmptyDirectoryBytes;
  uint32_t IsoDirSize = kEmptyDirectoryBytes;
  _Array<OrvekISONodeObject *> Children{128}; // owned, in attach order
  uint64_t ChildBytes = 0;                    // sum of the direct children's sizes

private:
  // Empties Children and the directory sizes after the children were released.
  void ResetDirectory();
  // Releases the directory's own extent (the used count unchanged), before
  // its records are read, so the sectors are free for a new layout.
  void ForgetDirectoryExtent();
  // Attaches a node that an adding operation or a loader has filled, with
  // `prepared` the result of filling it. A node that failed took nothing and
  // is deleted; one that cannot be attached gives back what it took first.
  // Returns the first failure or 0. With nameLater (the loaders) the 8.3
  // name waits for NameChildren.
  int AttachPrepared(OrvekISONodeObject *node, int prepared, bool nameLater = false);
  // AttachPrepared for the loaders: a child that failed (or cannot be
  // attached) is noted among the image's skipped entries.
  void AttachOrNoteSkipped(OrvekISONodeObject *child, int prepared);
  // AttachChild, with the 8.3 name made now or left to NameChildren.
  int AppendChild(OrvekISONodeObject *node, bool nameNow);
  // AddPath once the path is known to be a folder or a file: makes the node
  // named name, loads it from path and attaches it.
  int AddDiskNode(const char *path, const char *name, bool folder, OrvekISONodeObject **out,
                  const platform::PathInfo *known = nullptr);
  // Refuses to load a directory too deep or one already loaded in this tree
  // (a cycle, or two records sharing one directory). key names its extent.
  int CheckLoadable(uint64_t key);
  // The index of the children's names, made again from Children when the
  // array was changed behind the folder's back.
  SiblingNames &IndexedNames() const;
  // Makes child's 8.3 name from longName against the index as it stands.
  void GiveShortName(OrvekISONodeObject *child, const char *longName) const;
  // MakeShortName against the index as it stands.
  int MakeShortNameAmongChildren(const char *longName, _bufferPtr<char> &out, _bufferPtr<unsigned short> &digits) const;
  // Reading directories from an image.
  // A new child for a loader to fill: a folder or a file, made in the
  // image's arena (an opened tree holds one per entry of the image).
  OrvekISONodeObject *NewLoadedChild(bool folder);
  int ReadIsoDirectory(int flag);
  // Gives every child read from the image whose name an earlier child
  // already has the name a save would give it ("B~1.BIN"), which one
  // extracted over the other would otherwise lose: versions of one file
  // ("B.BIN;1", "B.BIN;2") show one name.
  void KeepLoadedNamesApart();
  // The records of a file stored in several extents, gathered while a
  // directory is walked until the one that ends them, then loaded as one
  // child; a chain cut short is noted as damage.
  class SectionChain {
  public:
    // Takes a record, whose identifier lies inside it, into the chain;
    // false when it is no part of one (the
    // caller loads it as usual). A chain ended by it is loaded or noted,
    // and a record that repeats the identifier of a file's last record is
    // noted as damage and taken.
    bool Take(OrvekISONodeTree &folder, const uint8_t *record, int flag);
    // The directory's records are over, or one that can be no part of a
    // chain (a damaged one) stands between them: a chain still open is
    // damage.
    void End(OrvekISONodeTree &folder);

  private:
    static bool SameIdentifier(const std::vector<uint8_t> &chained, const uint8_t *record);
    std::vector<std::vector<uint8_t>> records_;
    // The record taken before, whether it went on into a next one, and
    // whether it was an associated file.
    std::vector<uint8_t> previous_;
    bool previousGoesOn_ = false;
    bool previousAssociated_ = false;
  };
  int ReadXboxDirectory();
  int ReadUdfDirectory();

  // Names of the children, kept in step with Children by every operation
  // that attaches, removes, renames or clears (lookups are const).
  mutable SiblingNames childNames_;
};
