// Adding disk files and folders, and files fed by a data provider.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/left_out_entries.h"
#include "platform/directory.h"

namespace {

thread_local LeftOutCollector *g_collector = nullptr;

enum class DiskKind { Folder, File, Skipped, Missing };

// A symlink counts as the file it points to, but never as a folder:
// following folder links could leave the tree the user chose or loop.
DiskKind KindBehindLink(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status target = std::filesystem::status(path, error);
  return !error && target.type() == std::filesystem::file_type::regular ? DiskKind::File : DiskKind::Skipped;
}

// What AddPath makes of a path. FIFOs, sockets and devices have no file
// data to add.
DiskKind KindOnDisk(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (error || own.type() == fs::file_type::not_found)
    return DiskKind::Missing;
  if (own.type() == fs::file_type::directory)
    return DiskKind::Folder;
  if (own.type() == fs::file_type::regular)
    return DiskKind::File;
  return own.type() == fs::file_type::symlink ? KindBehindLink(path) : DiskKind::Skipped;
}

// The same for an entry of a folder listing, which already looked at the
// entry itself; only a symlink costs another look.
DiskKind KindOfEntry(const platform::DirEntry &entry, const std::string &path) {
  switch (entry.kind) {
  case platform::EntryKind::Directory: return DiskKind::Folder;
  case platform::EntryKind::File: return DiskKind::File;
  case platform::EntryKind::Symlink: return KindBehindLink(path);
  default: return DiskKind::Skipped;
  }
}

// Why a link in a listed folder is not added.
std::string WhyLinkNotFollowed(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status target = std::filesystem::status(path, error);
  if (error || target.type() == std::filesystem::file_type::not_found)
    return "a link whose target is missing";
  return target.type() == std::filesystem::file_type::directory ? "a link to a folder is not followed"
                                                                : "a link to something that is not a file";
}

// Why an entry that is neither a file, a folder nor a link is not added.
std::string WhyNoFileData(uint32_t mode) {
  if (S_ISFIFO(mode))
    return "a FIFO holds no file data";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device holds no file data";
  if (S_ISSOCK(mode))
    return "a socket holds no file data";
  return "neither a file nor a folder";
}

// Notes an entry of a listed folder that is not added, for the list of
// entries left out: the user asked for the whole folder and is told what is
// missing.
void NoteNotAdded(const platform::DirEntry &entry, const std::string &path) {
  if (entry.kind == platform::EntryKind::Symlink)
    LeftOutCollector::Note(path, LeftOutReason::LinkNotFollowed, WhyLinkNotFollowed(path));
  else
    LeftOutCollector::Note(path, LeftOutReason::NoFileData, WhyNoFileData(entry.mode));
}

// Notes an entry of a listed folder whose add failed. An unreadable one was
// noted where it was found, with the system's reason; a folder loaded from
// disk is refused as a bad directory only for its depth.
void NoteFailedAdd(const std::string &path, int code) {
  if (code == ISO_ERR_OPEN_FILE)
    return;
  if (code == ISO_ERR_BAD_DIRECTORY) {
    LeftOutCollector::Note(path, LeftOutReason::TooDeep,
                           "the folder lies more than " + std::to_string(OrvekISONodeTree::kMaxDepth) + " levels deep");
    return;
  }
  LeftOutCollector::Note(path, LeftOutReason::AddFailed, GetEngineErrorText(uint32_t(code)).GetData(), code);
}

// Whether the image lacks data the user asked for: a FIFO, device or socket
// has none, a link is not followed by choice, and the image being edited is
// never part of itself.
bool HoldsData(LeftOutReason reason, int error) {
  switch (reason) {
  case LeftOutReason::NoFileData:
  case LeftOutReason::LinkNotFollowed: return false;
  case LeftOutReason::AddFailed: return error != ISO_ERR_ADDING_OWN_IMAGE;
  default: return true;
  }
}

// What LoadFromDisk would find at an entry the listing looked at itself.
platform::PathInfo ListedInfo(const platform::DirEntry &entry) {
  platform::PathInfo info;
  info.folder = entry.kind == platform::EntryKind::Directory;
  info.size = info.folder ? 0 : entry.size;
  info.times.modify = platform::FileTime{entry.mtime, entry.mtimeNanoseconds};
  info.mode = entry.mode;
  return info;
}

// The last component of a path, separators at its end not counted.
std::string LastComponent(const std::string &path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  const std::string::size_type slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

LeftOutCollector::LeftOutCollector() : previous_(g_collector) { g_collector = this; }

LeftOutCollector::~LeftOutCollector() { g_collector = previous_; }

void LeftOutCollector::Note(const std::string &path, LeftOutReason reason, const std::string &why, int error) {
  if (!g_collector)
    return;
  if (g_collector->Entries.size() < kMaxEntries)
    g_collector->Entries.push_back({path, why, reason, error});
  ++g_collector->Count;
  if (HoldsData(reason, error))
    ++g_collector->HoldingData;
}

void LeftOutCollector::NoteUnreadable(const std::string &path, bool folder, int error) {
  Note(path, folder ? LeftOutReason::UnreadableFolder : LeftOutReason::UnreadableFile,
       std::string(folder ? "the folder" : "the file") + " cannot be read (" + std::strerror(error) + ")", error);
}

int OrvekISONodeTree::AddPath(const char *path, OrvekISONodeObject **out) {
  if (out)
    *out = nullptr;
  if (!path)
    return ISO_ERR_FAILED;
  const DiskKind kind = KindOnDisk(path);
  if (kind == DiskKind::Missing || kind == DiskKind::Skipped)
    return ISO_ERR_LOAD_FILE;
  return AddDiskNode(path, LastComponent(path).c_str(), kind == DiskKind::Folder, out);
}

int OrvekISONodeTree::AddDiskNode(const char *path, const char *name, bool folder, OrvekISONodeObject **out,
                                  const platform::PathInfo *known) {
  OrvekISONodeObject *node;
  if (folder)
    node = new OrvekISONodeTree(Image, this, name);
  else
    node = new OrvekISONodeFile(Image, this, name);
  // A node refused on the way gives back what it took, and the image is
  // left as changed or unchanged as it was.
  const uint8_t wasModified = Image->Modified;
  const int result = AttachPrepared(node, node->LoadFromDisk(path, known));
  if (result != 0) {
    Image->SetModified(wasModified);
    return result;
  }
  if (out)
    *out = node;
  return 0;
}

int OrvekISONodeTree::LoadFromDisk(const char *path, const platform::PathInfo *known) {
  const int loaded = OrvekISONodeObject::LoadFromDisk(path, known);
  if (loaded != 0)
    return loaded;
  // Bind mounts can make a folder appear inside itself; the depth bound
  // keeps such a tree finite. A refused folder gives back what the load took.
  const int refused = !(Attributes & NODE_ATTR_FOLDER) ? ISO_ERR_FAILED
                      : Depth() > kMaxDepth            ? ISO_ERR_BAD_DIRECTORY
                                                       : 0;
  if (refused != 0) {
    OrvekISONodeObject::ReleaseExtents();
    return refused;
  }
  // A folder that cannot be listed would go in empty, as if it were: it is
  // left out, and named.
  std::vector<platform::DirEntry> entries;
  errno = 0;
  if (!platform::ListDirectory(path, entries)) {
    const int error = errno;
    OrvekISONodeObject::ReleaseExtents();
    LeftOutCollector::NoteUnreadable(path, true, error);
    return ISO_ERR_OPEN_FILE;
  }
  // Added as AddPath adds them, from what the listing saw; one unreadable
  // entry does not stop the rest.
  for (const platform::DirEntry &entry : entries) {
    const std::string entryPath = platform::JoinPath(path, entry.name);
    const DiskKind kind = KindOfEntry(entry, entryPath);
    if (kind != DiskKind::Folder && kind != DiskKind::File) {
      NoteNotAdded(entry, entryPath);
      continue;
    }
    // A link is looked at once more, for what it points to; anything
    // else is what the listing saw.
    const platform::PathInfo seen = ListedInfo(entry);
    const int added = AddDiskNode(entryPath.c_str(), entry.name.c_str(), kind == DiskKind::Folder, nullptr,
                                  entry.kind == platform::EntryKind::Symlink ? nullptr : &seen);
    if (added != 0)
      NoteFailedAdd(entryPath, added);
  }
  if (Parent)
    Parent->SetModified(1);
  SetModified(1);
  return 0;
}

int OrvekISONodeTree::AddVirtualFile(const _FIND_DATA *record, OrvekISONodeFile **out) {
  if (out)
    *out = nullptr;
  if (!record)
    return ISO_ERR_FAILED;
  OrvekISONodeFile *node = new OrvekISONodeFile(Image, this, nullptr);
  const int result = AttachPrepared(node, node->InitFromFindData(record));
  if (result == 0 && out)
    *out = node;
  return result;
}
