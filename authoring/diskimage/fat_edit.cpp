// Edits of the folder tree: adding disk files and folders, new folders,
// rename, delete and move. Everything happens in memory (tree, slot maps,
// FAT table); the save writes it out.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Torvekfatimage.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_times.h"
#include "platform/text.h"

namespace {

// Rename cuts a new name to a UTF-8 prefix of at most this many bytes, counted after anything from
// the first ';' is dropped.
constexpr int kMaxNameBytes = 200;
// LoadFromDisk refuses a folder whose chain of Parent links is longer than this, so at most 128
// parents above a folder being filled.
constexpr int kMaxAddDepth = 128;

// tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become wYear 2024 and
// wMonth 1.
SYSTEMTIME FromTm(const std::tm &tm) {
  SYSTEMTIME t;
  t.wYear = uint16_t(tm.tm_year + 1900);
  t.wMonth = uint16_t(tm.tm_mon + 1);
  t.wDayOfWeek = uint16_t(tm.tm_wday);
  t.wDay = uint16_t(tm.tm_mday);
  t.wHour = uint16_t(tm.tm_hour);
  t.wMinute = uint16_t(tm.tm_min);
  t.wSecond = uint16_t(tm.tm_sec);
  return t;
}

// The last component of a local path (trailing '/' ignored).
std::string LastComponent(std::string path) {
  // The loop keeps at least one character, so "a/b/" gives "b" and "/" stays "/". Then rfind finds
  // the slash at 0 and the result is "".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives back every cluster a detached node and its subtree hold.
void FreeSubtreeClusters(OrvekFATDIObject *node) {
  // Children are freed before the node's own chain. Zeroing FirstCluster leaves the node holding
  // no chain, so the clusters cannot be given back a second time.
  for (OrvekDIObject *child : node->Children)
    FreeSubtreeClusters(static_cast<OrvekFATDIObject *>(child));
  if (node->FirstCluster != 0)
    node->Fat()->FatTable->FreeChain(uint32_t(node->FirstCluster));
  node->FirstCluster = 0;
}

// The root has depth 0 and its direct children have depth 1.
int DepthOf(const OrvekDIObject *node) {
  int depth = 0;
  for (; node->Parent; node = node->Parent)
    ++depth;
  return depth;
}

} // namespace

// Fills this node from a local file or folder. A missing path gives DI_ERR_NOT_FOUND and a file
// too big for FAT gives DI_ERR_TOO_LARGE. A file gets its whole chain allocated here. A folder
// gets its cluster from OrvekFATTreeObject::LoadFromDisk.
int OrvekFATDIObject::LoadFromDisk(const char *path) {
  platform::PathInfo info;
  if (!path || !platform::GetPathInfo(path, info))
    return DI_ERR_NOT_FOUND;
  // 1 << 32 is 4294967296 bytes, so a file of exactly 4 GiB is already refused.
  if (info.size >= (int64_t(1) << 32))
    return DI_ERR_TOO_LARGE;
  // Flags is replaced rather than added to. DI_NEW makes Extract copy from SourcePath instead of
  // reading the image.
  Flags = DI_NEW;
  LongName.Assign(LastComponent(path).c_str());
  SourcePath.Assign(path);
  if (info.folder) {
    Size = 0;
    Flags |= DI_FOLDER;
  } else {
    Size = uint64_t(info.size);
    FirstCluster = 0;
    // An empty file keeps FirstCluster 0 and takes no chain. If AllocateBytes finds too few free
    // clusters, it changes nothing and returns -1.
    if (Size != 0) {
      const int32_t first = Fat()->FatTable->AllocateBytes(Size);
      if (first < 0)
        return DI_ERR_NO_SPACE;
      FirstCluster = uint32_t(first);
    }
  }
  // FAT keeps local time, as DOS, Windows and every other reader take it.
  std::tm tm = {};
  const time_t seconds = time_t(info.times.modify.seconds);
  localtime_r(&seconds, &tm);
  Time = FromTm(tm);
  // Clears any raw entry bytes the node held, including the case bits that UnpackShortName reads.
  std::memset(Entry, 0, sizeof Entry);
  SetDisplayFields();
  Control->SetModified(1);
  return 0;
}

// Takes one cluster and rebuilds SlotMap with one flag per entry slot in it, the first two taken.
// For example, with 16 slots per cluster the map is 1,1 followed by fourteen 0s, and SlotCount is
// 16.
int OrvekFATTreeObject::TakeFirstDirectoryCluster() {
  const int32_t first = Fat()->FatTable->AllocateChain(1);
  if (first < 0)
    return DI_ERR_NO_SPACE;
  FirstCluster = uint32_t(first);
  SlotMap.Clear();
  const uint32_t perCluster = SlotsPerCluster();
  for (uint32_t k = 0; k < perCluster; ++k)
    SlotMap.Add(k < 2 ? 1 : 0); // "." and ".."
  SlotCount = perCluster;
  return 0;
}

// The first child that fails ends the load with its code, leaving earlier children attached.
// AddDiskPath then frees the whole subtree's clusters and deletes it. A path that turns out to be
// a file returns 1.
int OrvekFATTreeObject::LoadFromDisk(const char *path) {
  int result = OrvekFATDIObject::LoadFromDisk(path);
  if (result != 0)
    return result;
  if (!(Flags & DI_FOLDER))
    return 1;
  // A folder linked into itself on disk would otherwise add copies until the
  // disk is full.
  if (DepthOf(this) > kMaxAddDepth)
    return DI_ERR_ADD_FAILED;
  // The cluster is taken before the listing, so a failed listing returns with it still held for
  // the caller to free.
  result = TakeFirstDirectoryCluster();
  if (result != 0)
    return result;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(path, entries))
    return DI_ERR_NOT_FOUND;
  // Name order: the same folder gives the same image every time.
  std::sort(entries.begin(), entries.end(),
            [](const platform::DirEntry &a, const platform::DirEntry &b) { return a.name < b.name; });
  for (const platform::DirEntry &entry : entries) {
    OrvekDIObject *added = nullptr;
    // Each entry goes through AddDiskPath, which for a folder comes back here, so the whole local
    // tree is copied depth-first.
    result = AddDiskPath(platform::JoinPath(path, entry.name).c_str(), &added);
    if (result != 0)
      return result;
  }
  Control->SetModified(1);
  return 0;
}

// A folder object is made both for folders and for paths whose info can't be read. An unreadable
// path then fails in LoadFromDisk with DI_ERR_NOT_FOUND. On any failure the new node and its
// subtree give back their clusters, are deleted, and *out stays null.
int OrvekFATTreeObject::AddDiskPath(const char *path, OrvekDIObject **out) {
  if (out)
    *out = nullptr;
  platform::PathInfo info;
  const bool known = path && platform::GetPathInfo(path, info);
  const std::string name = LastComponent(path ? path : "");
  OrvekFATDIObject *node = nullptr;
  if (!known || info.folder)
    node = new OrvekFATTreeObject(Control, this, name.c_str());
  else
    node = new OrvekFATFileObject(Control, this, name.c_str());
  int result = node->LoadFromDisk(path);
  if (result == 0)
    result = AttachChild(node);
  if (result != 0) {
    FreeSubtreeClusters(node);
    delete node;
    return result;
  }
  if (out)
    *out = node;
  return 0;
}

int OrvekFATTreeObject::InitNewFolder() {
  Size = 0;
  Flags = DI_NEW | DI_FOLDER;
  const int result = TakeFirstDirectoryCluster();
  if (result != 0)
    return result;
  Time = FromTm(platform::NowLocal());
  std::memset(Entry, 0, sizeof Entry);
  SetDisplayFields();
  Control->SetModified(1);
  return 0;
}

// An explicit name must be non-empty, not start with a dot, hold no separator, and not match an
// existing child. Without a name, NewFolderCounter keeps rising across calls. The first call gives
// "New Folder", later ones "New Folder 1", "New Folder 2", and so on. Once the counter reaches
// 0x80000 every unnamed request returns 1.
int OrvekFATTreeObject::NewFolder(OrvekDIObject **out, const char *name) {
  if (out)
    *out = nullptr;
  std::string chosen;
  if (name) {
    // As for a rename: no empty name, no leading dot, no path separator.
    if (HasChild(name) || !name[0] || name[0] == '.' || std::strpbrk(name, "/\\"))
      return 1;
    chosen = name;
  } else {
    while (NewFolderCounter < 0x80000 && chosen.empty()) {
      const std::string candidate =
          NewFolderCounter == 0 ? "New Folder" : "New Folder " + std::to_string(NewFolderCounter);
      ++NewFolderCounter;
      if (!HasChild(candidate.c_str()))
        chosen = candidate;
    }
    if (chosen.empty())
      return 1;
  }
  // On a failed init or attach, the folder's one cluster goes back and the object is deleted.
  auto *folder = new OrvekFATTreeObject(Control, this, chosen.c_str());
  int result = folder->InitNewFolder();
  if (result == 0)
    result = AttachChild(folder);
  if (result != 0) {
    FreeSubtreeClusters(folder);
    delete folder;
    return result;
  }
  if (out)
    *out = folder;
  return 0;
}

// The root, having no FAT parent, cannot be deleted and gets 1. SetModified runs before
// RemoveChild because nothing of this node may be touched after it is destroyed.
int OrvekFATDIObject::Delete() {
  OrvekFATTreeObject *parent = FatParent();
  if (!parent)
    return 1;
  if (FirstCluster != 0)
    Fat()->FatTable->FreeChain(uint32_t(FirstCluster));
  FirstCluster = 0;
  Control->SetModified(1);
  parent->RemoveChild(this, 1); // destroys this node
  return 0;
}

// The child list is copied because each child's Delete removes it from Children through
// RemoveChild, which would change the live array being walked. Results of the children's deletes
// are not checked.
int OrvekFATTreeObject::Delete() {
  if (!FatParent())
    return 1;
  const _Array<OrvekDIObject *> children = Children;
  for (OrvekDIObject *child : children)
    child->Delete();
  Children.Clear();
  return OrvekFATDIObject::Delete();
}

// A null name succeeds and changes nothing. The name is cut before the checks, so "report.txt;1"
// is kept as "report.txt". Renaming to the node's own name passes the duplicate check because same
// == this.
int OrvekFATDIObject::Rename(const char *name) {
  if (!name)
    return 0;
  if (name[0] == '.')
    return 1;
  // Cut first, so that slots and short name are made for the name kept.
  std::string kept(name);
  kept = kept.substr(0, kept.find(';'));
  kept.resize(platform::Utf8PrefixLength(kept, kMaxNameBytes));
  // An empty name, a path separator, or the name of another child would
  // make entries that no reader can tell apart or resolve.
  if (kept.empty() || kept.find_first_of("/\\") != std::string::npos)
    return 1;
  OrvekFATTreeObject *parent = FatParent();
  if (parent) {
    OrvekDIObject *same = parent->FindChild(kept.c_str());
    if (same && same != this)
      return 1;
    const int result = parent->RenameChild(this, kept.c_str());
    if (result != 0)
      return result;
  }
  LongName.Assign(kept.c_str());
  // The case bits described the old 8.3 name; the new one has its own entries.
  Entry[12] = 0;
  SetDisplayFields();
  Control->SetModified(1);
  return 0;
}

// The old slots are released first so the new name may reuse them. The count n is the short entry
// plus 13-unit long-name entries; for example, a 30-unit name gives 1 + 3 = 4. More than 21
// entries is refused. The old short-name tail is released only on success.
int OrvekFATTreeObject::RenameChild(OrvekFATDIObject *node, const char *name) {
  const _bufferPtr<char> oldShort = node->ShortName;
  _bufferPtr<char> keepShort(0);
  keepShort.Assign(oldShort.GetData());
  _bufferPtr<unsigned short> oldSet = node->TailSet;
  const int32_t oldFirst = node->FirstSlot;
  const uint32_t oldLast = node->LastSlot;
  ReleaseSlots(node);

  _bufferPtr<char> newShort(13);
  _bufferPtr<unsigned short> newSet(0);
  MakeShortName(name, newShort, newSet, node);
  const bool longName = WritesLongName(name, newShort.GetData());
  const uint32_t n = 1 + (longName ? LongNameEntryCount(name) : 0);
  const int32_t first = n <= 21 ? FindFreeSlots(n) : -1;
  if (first < 0) {
    ReleaseTail(newShort.GetData(), newSet);
    // FirstSlot -1 means the old name had only its short entry, at oldLast. An oldLast of -1 means
    // no slots were held, so none are marked again.
    const uint32_t from = oldFirst >= 0 ? uint32_t(oldFirst) : oldLast;
    for (uint32_t i = from; oldLast != uint32_t(-1) && i <= oldLast && i < uint32_t(SlotMap.GetCount()); ++i)
      SlotMap[int(i)] = 1;
    node->FirstSlot = oldFirst;
    node->LastSlot = oldLast;
    return DI_ERR_NO_SPACE;
  }
  // LastSlot is always the short entry. Long-name entries, if any, run from FirstSlot up to just
  // before it.
  node->FirstSlot = longName ? first : -1;
  node->LastSlot = uint32_t(first) + n - 1;
  node->ShortName = newShort;
  node->TailSet = newSet;
  ReleaseTail(keepShort.GetData(), oldSet);
  Control->SetModified(1);
  return 0;
}

bool OrvekFATTreeObject::IsAncestorOrSelf(const OrvekDIObject *node) const {
  for (const OrvekDIObject *at = this; at; at = at->Parent)
    if (at == node)
      return true;
  return false;
}

// Only a FAT node with a parent, with slots, and under the same Control can move. Slots in the new
// folder are found before the node is detached, so a lack of space leaves it where it was. If
// attaching fails, the node goes back to its old parent. If that fails too, the node is freed and
// deleted, and the first error is returned.
int OrvekFATTreeObject::MoveChild(OrvekDIObject *object) {
  auto *node = dynamic_cast<OrvekFATDIObject *>(object);
  OrvekFATTreeObject *oldParent = node ? node->FatParent() : nullptr;
  if (!node || !oldParent || node->LastSlot == uint32_t(-1) || node->Control != Control)
    return 1;
  // A folder moved into itself or below itself would leave the tree.
  if (IsAncestorOrSelf(node))
    return 1;
  // For FirstSlot 4 and LastSlot 6 this gives 3 slots.
  const uint32_t count = node->FirstSlot == -1 ? 1 : node->LastSlot - uint32_t(node->FirstSlot) + 1;
  const int32_t reserved = FindFreeSlots(count);
  if (reserved < 0)
    return DI_ERR_NO_SPACE;
  int result = oldParent->RemoveChild(node, 0);
  if (result != 0)
    return result;
  node->Parent = this;
  node->FirstSlot = count < 2 ? -1 : reserved;
  node->LastSlot = uint32_t(reserved) + count - 1;
  node->TailSet = _bufferPtr<unsigned short>(0);
  Control->SetModified(1);
  result = AttachChild(node);
  if (result != 0) {
    ReleaseSlots(node);
    // Back where it was: its old slots were just given up, so they are free.
    node->Parent = oldParent;
    if (oldParent->AttachChild(node) != 0) {
      FreeSubtreeClusters(node);
      delete node;
    }
  }
  return result;
}

// Codes: 1 makes a folder (name or null), 2 returns 1 when the name is taken, 3 adds a local path,
// 4 moves a node here. Any other code returns 1.
int OrvekFATTreeObject::FolderOperation(int code, const void *argument, OrvekDIObject **out) {
  switch (code) {
  case 1: return NewFolder(out, static_cast<const char *>(argument));
  case 2: return HasChild(static_cast<const char *>(argument)) ? 1 : 0;
  case 3: return AddDiskPath(static_cast<const char *>(argument), out);
  case 4: {
    OrvekDIObject *node = const_cast<OrvekDIObject *>(static_cast<const OrvekDIObject *>(argument));
    const int result = MoveChild(node);
    if (out)
      *out = result == 0 ? node : nullptr;
    return result;
  }
  default: return 1;
  }
}
