// The folder node: its children and the running sizes of its directories.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/name_counter.h"
#include "engine/image/node_background_delete.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/sector_geometry.h"

namespace {

// A directory record never crosses a sector: one that would pass the next
// sector boundary starts the next sector.
void AddRecordBytes(uint32_t &size, uint32_t length) {
  const uint64_t boundary = uint64_t(size / kSectorBytes) * kSectorBytes + kSectorBytes;
  const uint64_t grown = uint64_t(size) + length > boundary ? boundary + length : uint64_t(size) + length;
  size = grown > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(grown);
}

// Removing a record takes its length off without the sector rule; a
// directory never drops below its "." and ".." records.
void SubtractRecordBytes(uint32_t &size, uint32_t length) {
  size =
      size >= length + OrvekISONodeTree::kEmptyDirectoryBytes ? size - length : OrvekISONodeTree::kEmptyDirectoryBytes;
}

bool IsEmptyText(const _bufferPtr<char> &text) { return !text.GetData() || !text.GetData()[0]; }

uint32_t RoundUpToSector(uint32_t bytes) {
  return uint32_t((uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes * kSectorBytes);
}

// Children grows by a fixed step, which in a folder of many thousands of
// children copies the whole array every step; a full array is regrown to
// twice its size instead, so attaching stays linear overall.
void MakeRoomForOneMore(_Array<OrvekISONodeObject *> &children) {
  const int count = children.GetCount();
  if (count < children.GetCapacity() || count < children.GetGrowthStep() || count > INT_MAX / 2)
    return;
  _Array<OrvekISONodeObject *> larger(count * 2); // its first growth holds 2 * count
  for (OrvekISONodeObject *child : children)
    larger.Add(child);
  children = std::move(larger); // keeps Children's own growth step
}

// Record lengths of a long name, as GetRecordLengths gives them.
void NameRecordLengths(const char *name, uint32_t &iso, uint32_t &joliet) {
  const uint32_t n = uint32_t(std::strlen(name));
  iso = (33 + n + 1) & ~1u;
  joliet = 34 + 2 * n;
}

} // namespace

OrvekISONodeTree::OrvekISONodeTree(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name)
    : OrvekISONodeObject(image), Parent(parent) {
  Kind = NODE_KIND_FOLDER;
  Name = MakeText(name ? name : "");
  UpdateDirectorySize();
}

OrvekISONodeTree::~OrvekISONodeTree() {
  if (Parent) {
    ReleaseExtents();
    return;
  }
  for (OrvekISONodeObject *child : Children) {
    child->ReleaseExtents();
    delete child;
  }
  ResetDirectory();
  UpdateDirectorySize();
  OrvekISONodeObject::SetModified(1);
  OrvekISONodeObject::ReleaseExtents();
}

int OrvekISONodeTree::Depth() const {
  int depth = 0;
  for (const OrvekISONodeTree *up = Parent; up; up = up->Parent)
    ++depth;
  return depth;
}

bool OrvekISONodeTree::Contains(const OrvekISONodeObject *node) const {
  for (const OrvekISONodeObject *at = node; at; at = at->GetParent())
    if (at == this)
      return true;
  return false;
}

void OrvekISONodeTree::ResetDirectory() {
  Children.Clear();
  childNames_.Clear();
  IsoDirSize = kEmptyDirectoryBytes;
  JolietDirSize = kEmptyDirectoryBytes;
  ChildBytes = 0;
}

int OrvekISONodeTree::UpdateDirectorySize() {
  // The naming tree is asked only when the two sizes differ: a removed
  // folder empties itself on a background thread while a save may switch
  // the image's naming tree, and its two empty sizes are always equal.
  const bool joliet = IsoDirSize != JolietDirSize && Image->JolietPresent == 1;
  const uint32_t wanted = RoundUpToSector(joliet ? JolietDirSize : IsoDirSize);
  if (wanted == Size)
    return 0;
  Image->AddUsedBytes(-int64_t(Size));
  const int counted = Image->AddUsedBytes(wanted);
  if (counted != 0) {
    // The new size does not fit: keep the old one counted.
    Image->AddUsedBytes(Size);
    return counted;
  }
  Size = wanted;
  return 0;
}

int OrvekISONodeTree::InitNewFolder() {
  Size = kSectorBytes;
  Attributes |= NODE_ATTR_FOLDER;
  const int counted = Image->AddUsedBytes(Size);
  if (counted != 0)
    return counted;
  platform::FileTime now;
  now.seconds = platform::NowSeconds();
  ConvertFileTimeToIsoDate(now, Date);
  std::memset(IsoRecord, 0, sizeof IsoRecord);
  StartSector = 0;
  SectorCount = 0;
  Image->SetModified(1);
  return 0;
}

int OrvekISONodeTree::AttachPrepared(OrvekISONodeObject *node, int prepared, bool nameLater) {
  if (prepared != 0) {
    delete node; // filling it failed, so it took nothing
    return prepared;
  }
  const int attached = AppendChild(node, !nameLater);
  if (attached != 0) {
    node->ReleaseExtents();
    delete node;
  }
  return attached;
}

int OrvekISONodeTree::AttachChild(OrvekISONodeObject *node) { return AppendChild(node, true); }

int OrvekISONodeTree::AppendChild(OrvekISONodeObject *node, bool nameNow) {
  uint32_t iso = 0, joliet = 0;
  node->GetRecordLengths(&iso, &joliet);
  const uint32_t keptIso = IsoDirSize, keptJoliet = JolietDirSize;
  AddRecordBytes(IsoDirSize, iso);
  AddRecordBytes(JolietDirSize, joliet);
  const int sized = UpdateDirectorySize();
  if (sized != 0) {
    IsoDirSize = keptIso;
    JolietDirSize = keptJoliet;
    return sized;
  }
  // A child a loader appends stays out of the index, without an 8.3 name,
  // until IndexedNames takes it in.
  SiblingNames *names = nameNow ? &IndexedNames() : nullptr;
  if (names)
    GiveShortName(node, node->Name.GetData());
  MakeRoomForOneMore(Children);
  Children.Add(node);
  if (names)
    names->Add(node, node->Name.GetData());
  ChildBytes += node->Size;
  return 0;
}

int OrvekISONodeTree::RemoveChild(OrvekISONodeObject *node) {
  int index = -1;
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i] == node) {
      index = i;
      break;
    }
  if (index < 0)
    return ISO_ERR_FAILED;
  SiblingNames &names = IndexedNames(); // a child still waiting for its 8.3 name gets it first
  ReleaseShortNameDigit(node->ShortName.GetData(), node->ShortNameDigits);
  names.Remove(node);
  uint32_t iso = 0, joliet = 0;
  node->GetRecordLengths(&iso, &joliet);
  SubtractRecordBytes(IsoDirSize, iso);
  SubtractRecordBytes(JolietDirSize, joliet);
  UpdateDirectorySize();
  ChildBytes = node->Size > ChildBytes ? 0 : ChildBytes - node->Size;
  Children.RemoveAt(index);
  if (node->IsFolder()) {
    DeleteNodeInBackground(node);
  } else {
    node->ReleaseExtents();
    delete node;
  }
  SetModified(1);
  return 0;
}

int OrvekISONodeTree::RenameChild(OrvekISONodeObject *child, const char *name) {
  SiblingNames &names = IndexedNames(); // a child still waiting for its 8.3 name gets it first
  const _bufferPtr<char> keptShortName = child->ShortName;
  const _bufferPtr<unsigned short> keptDigits = child->ShortNameDigits;
  const uint32_t keptIso = IsoDirSize, keptJoliet = JolietDirSize;

  // The same measure as attaching and removing, so renames never make the
  // running sizes drift.
  uint32_t oldIso = 0, oldJoliet = 0, newIso = 0, newJoliet = 0;
  NameRecordLengths(child->Name.GetData(), oldIso, oldJoliet);
  NameRecordLengths(name, newIso, newJoliet);
  SubtractRecordBytes(IsoDirSize, oldIso);
  SubtractRecordBytes(JolietDirSize, oldJoliet);

  // The child's names leave the index while its new 8.3 name is made, so
  // it is not compared with itself; it comes back under the new name (which
  // the node takes once this returns) or, when undone, under the old one.
  const bool indexed = names.Remove(child);
  GiveShortName(child, name);
  AddRecordBytes(IsoDirSize, newIso);
  AddRecordBytes(JolietDirSize, newJoliet);

  const int sized = UpdateDirectorySize();
  if (sized != 0) {
    ReleaseShortNameDigit(child->ShortName.GetData(), child->ShortNameDigits);
    names.MayHaveRoom(platform::AsciiUpper(child->ShortName.GetData()));
    child->ShortName = keptShortName;
    child->ShortNameDigits = keptDigits;
    IsoDirSize = keptIso;
    JolietDirSize = keptJoliet;
    if (indexed)
      names.Add(child, child->Name.GetData());
    return sized;
  }
  if (indexed)
    names.Add(child, name);
  _bufferPtr<unsigned short> oldGroup = keptDigits;
  ReleaseShortNameDigit(keptShortName.GetData(), oldGroup);
  names.MayHaveRoom(platform::AsciiUpper(keptShortName.GetData()));
  SetModified(1);
  return 0;
}

int OrvekISONodeTree::Rename(const char *name) { return RenameThroughParent(name); }

void OrvekISONodeTree::ClearChildren() {
  for (OrvekISONodeObject *child : Children) {
    if (child == this)
      continue;
    child->ReleaseExtents();
    delete child;
  }
  ResetDirectory();
  UpdateDirectorySize();
}

int OrvekISONodeTree::ReleaseExtents() {
  if (!Parent)
    return ISO_ERR_FAILED;
  ClearChildren();
  SetModified(1);
  return OrvekISONodeObject::ReleaseExtents();
}

int OrvekISONodeTree::NewFolder(OrvekISONodeTree **out, const char *name) {
  if (out)
    *out = nullptr;
  std::string chosen;
  if (name) {
    if (ChildExists(name))
      return ISO_ERR_FAILED;
    chosen = name;
  } else {
    for (;;) {
      if (NextFolderNumber >= kFolderNumberLimit)
        return ISO_ERR_FAILED;
      char candidate[32];
      if (NextFolderNumber == 0)
        std::snprintf(candidate, sizeof candidate, "New Folder");
      else
        std::snprintf(candidate, sizeof candidate, "New Folder %u", NextFolderNumber);
      ++NextFolderNumber;
      if (!ChildExists(candidate)) {
        chosen = candidate;
        break;
      }
    }
  }
  OrvekISONodeTree *folder = new OrvekISONodeTree(Image, this, chosen.c_str());
  const int result = AttachPrepared(folder, folder->InitNewFolder());
  if (result == 0 && out)
    *out = folder;
  return result;
}

int OrvekISONodeTree::CopyNode(OrvekISONodeObject *source, OrvekISONodeObject **out) {
  if (out)
    *out = nullptr;
  if (!source)
    return ISO_ERR_FAILED;
  // A folder copied into itself or below itself would copy forever.
  if (source->IsFolder() && static_cast<OrvekISONodeTree *>(source)->Contains(this))
    return ISO_ERR_FAILED;
  OrvekISONodeObject *node;
  if (source->IsFolder())
    node = new OrvekISONodeTree(Image, this, source->Name.GetData());
  else
    node = new OrvekISONodeFile(Image, this, source->Name.GetData());
  const int result = AttachPrepared(node, node->CopyFrom(source));
  if (result == 0 && out)
    *out = node;
  return result;
}

int OrvekISONodeTree::CopyFrom(OrvekISONodeObject *source) {
  if (!source || !source->IsFolder())
    return ISO_ERR_FAILED;
  const int copied = OrvekISONodeObject::CopyFrom(source);
  if (copied != 0)
    return copied;
  State = NODE_STATE_NEW;
  if (!(Attributes & NODE_ATTR_FOLDER))
    return ISO_ERR_FAILED;
  for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(source)->Children)
    CopyNode(child, nullptr);
  if (Parent)
    Parent->SetModified(1);
  SetModified(1);
  return 0;
}

SiblingNames &OrvekISONodeTree::IndexedNames() const {
  // Every change of Children in this class goes through the index, except
  // the loaders' appends; the array is public, too. Either way the index is
  // made anew, and a child without an 8.3 name gets one, in attach order
  // against the children before it: the name attaching it would have given.
  // Listing or extracting an opened image never pays for the names.
  if (childNames_.Count() != size_t(Children.GetCount())) {
    childNames_.Clear();
    for (OrvekISONodeObject *child : Children) {
      if (IsEmptyText(child->ShortName) && !IsEmptyText(child->Name))
        GiveShortName(child, child->Name.GetData());
      childNames_.Add(child, child->Name.GetData());
    }
  }
  return childNames_;
}

void OrvekISONodeTree::GiveShortName(OrvekISONodeObject *child, const char *longName) const {
  _bufferPtr<char> shortName(0);
  MakeShortNameAmongChildren(longName, shortName, child->ShortNameDigits);
  child->ShortName = shortName;
}

OrvekISONodeObject *OrvekISONodeTree::FindChild(const char *name) const {
  if (!name)
    return nullptr;
  // The index answers when it is there. It is not made for one look-up:
  // making it gives every child its 8.3 name, which costs far more than
  // comparing each name once, and opening an image looks up a few names
  // (the Video CD and DVD-Video folders) in a root that may hold a hundred
  // thousand entries.
  if (childNames_.Count() == size_t(Children.GetCount())) {
    const SiblingNames::Holders holders = childNames_.Look(platform::AsciiUpper(name));
    if (holders.LongUses == 1)
      return const_cast<OrvekISONodeObject *>(holders.AnyLong);
    if (holders.LongUses == 0)
      return nullptr;
  }
  // No index, or several children of that name: the first in attach order.
  for (OrvekISONodeObject *child : Children)
    if (platform::AsciiEqualNoCase(child->Name.GetData(), name))
      return child;
  return nullptr;
}

void OrvekISONodeTree::KeepLoadedNamesApart() {
  const int count = Children.GetCount();
  if (count < 2)
    return;
  // Children of one name are found by sorting hashes, so a folder of a
  // hundred thousand entries pays no more than a sort of numbers; names are
  // compared only where hashes meet, and an equal pair then sorts in attach
  // order.
  struct Keyed {
    size_t hash;
    int index;
  };
  const auto name = [this](const Keyed &k) { return std::string_view(Children[k.index]->Name.GetData()); };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    keyed.push_back({std::hash<std::string_view>{}(Children[i]->Name.GetData()), i});
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
    if (a.hash != b.hash)
      return a.hash < b.hash;
    const int order = name(a).compare(name(b));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<int> repeats;
  for (size_t i = 1; i < keyed.size(); ++i)
    if (keyed[i].hash == keyed[i - 1].hash && name(keyed[i]) == name(keyed[i - 1]))
      repeats.push_back(keyed[i].index);
  if (repeats.empty())
    return;
  // Every entry but the first of a name gets the counter a save would give
  // it, so that an extraction writes each one to a place of its own rather
  // than one over the other; the names stay as a save would write them.
  std::sort(repeats.begin(), repeats.end());
  std::unordered_set<std::string> taken;
  for (const OrvekISONodeObject *child : Children)
    taken.insert(child->Name.GetData());
  std::unordered_map<std::string, uint32_t> lastCounter; // so a large group does not try every counter again
  const NameUnits bytes{[](const std::string &text) { return text.size(); },
                        [](const std::string &text, size_t units) { return platform::Utf8PrefixLength(text, units); }};
  for (const int index : repeats) {
    OrvekISONodeObject *child = Children[index];
    const std::string old = child->Name.GetData();
    uint32_t &n = lastCounter[old];
    std::string fresh;
    do {
      fresh = NameWithCounter(old, ++n, kMaxDiskNameBytes, false, bytes);
    } while (!taken.insert(fresh).second);
    uint32_t oldIso = 0, oldJoliet = 0, newIso = 0, newJoliet = 0;
    NameRecordLengths(old.c_str(), oldIso, oldJoliet);
    NameRecordLengths(fresh.c_str(), newIso, newJoliet);
    SubtractRecordBytes(IsoDirSize, oldIso);
    SubtractRecordBytes(JolietDirSize, oldJoliet);
    AddRecordBytes(IsoDirSize, newIso);
    AddRecordBytes(JolietDirSize, newJoliet);
    child->Name = MakeText(fresh);
  }
  UpdateDirectorySize();
}
