// Making a DVD-Video image from a VIDEO_TS folder on disk, reopening a saved
// one, and telling a DVD-Video tree from any other.
#include <string>

#include "Torvekdvdimager.h"
#include "Torvekisoobjfile.h"
#include "Torvekisoobjtree.h"
#include "dvd_ifo_header.h"
#include "dvd_video_names.h"
#include "platform/file.h"

namespace {

constexpr size_t kIdentifierProbe = 16;

// The folder part of path ("" for a bare file name, which then names a file
// of the current folder).
std::string FolderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string InFolder(const std::string &folder, const std::string &name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool IsRegularFile(const std::string &path) { return platform::FileSize(path) >= 0; }

// Adds folder/name to target when the file exists; missing files are left out.
int AddIfPresent(OrvekISONodeTree *target, const std::string &folder, const std::string &name) {
  const std::string path = InFolder(folder, name);
  return IsRegularFile(path) ? target->AddPath(path.c_str(), nullptr) : 0;
}

bool ManagerIfoReadsRight(OrvekISONodeTree *videoTs) {
  OrvekISONodeFile *ifo = FindDvdFile(videoTs, "VIDEO_TS.IFO");
  uint8_t probe[kIdentifierProbe];
  return ifo && ifo->Size >= kIdentifierProbe && ifo->ReadData(probe, 0, kIdentifierProbe) == 0 &&
         IfoIdentifierIs(probe, kIdentifierProbe, IfoKind::VideoManager);
}

void MarkSystemFolders(OrvekISONodeTree *root) {
  for (const char *name : {kAudioTsFolder, kVideoTsFolder}) {
    if (OrvekISONodeTree *folder = FindDvdFolder(root, name))
      folder->State |= NODE_STATE_SYSTEM;
  }
}

} // namespace

bool IsDVDVideo(OrvekISOControl *image) {
  if (!image || !image->IsOpen() || !FindDvdFolder(image->Root, kAudioTsFolder))
    return false;
  return ManagerIfoReadsRight(FindDvdFolder(image->Root, kVideoTsFolder));
}

int TOrvekDVDControl::ImportDVDVideoFolder(const char *path) {
  if (!path)
    return ISO_ERR_NOT_OPENED;
  {
    platform::File ifo;
    if (!ifo.Open(path, platform::OpenMode::Read))
      return ISO_ERR_NOT_OPENED;
    uint8_t probe[kIdentifierProbe];
    if (ifo.ReadAt(0, probe, kIdentifierProbe) != kIdentifierProbe ||
        !IfoIdentifierIs(probe, kIdentifierProbe, IfoKind::VideoManager))
      return ISO_ERR_FAILED;
  }

  NewImage();
  Udf = 1;
  Iso9660 = 1;
  Joliet = 0;
  OrvekISONodeTree *audioTs = nullptr;
  OrvekISONodeTree *videoTs = nullptr;
  if (int made = Root->NewFolder(&audioTs, kAudioTsFolder); made != 0)
    return made;
  if (int made = Root->NewFolder(&videoTs, kVideoTsFolder); made != 0)
    return made;
  MarkSystemFolders(Root);

  if (int added = videoTs->AddPath(path, nullptr); added != 0)
    return added;
  const std::string folder = FolderOf(path);
  for (const char *name : {"VIDEO_TS.VOB", "VIDEO_TS.BUP"}) {
    if (int added = AddIfPresent(videoTs, folder, name); added != 0)
      return added;
  }
  for (int set = 1; set <= kMaxTitleSets; ++set) {
    if (!IsRegularFile(InFolder(folder, TitleSetFileName(set, "IFO", 0))))
      break;
    for (const std::string &name : {TitleSetFileName(set, "IFO", 0), TitleSetFileName(set, "BUP", 0)}) {
      if (int added = AddIfPresent(videoTs, folder, name); added != 0)
        return added;
    }
    // A set without menus has no VTS_nn_0.VOB, and its title VOBs start at 1.
    if (int added = AddIfPresent(videoTs, folder, TitleSetFileName(set, "VOB", 0)); added != 0)
      return added;
    for (int part = 1; part <= kMaxVobParts; ++part) {
      const std::string name = TitleSetFileName(set, "VOB", part);
      if (!IsRegularFile(InFolder(folder, name)))
        break;
      if (int added = videoTs->AddPath(InFolder(folder, name).c_str(), nullptr); added != 0)
        return added;
    }
  }
  // A folder whose files do not match what its IFOs declare would make a
  // disc that does not play: say so now rather than at the first save.
  const int planned = PlanFixedBlocks();
  FixBlocks.Clear();
  return planned;
}

int TOrvekDVDControl::OpenDVDVideoImage(const char *path, int generic, OpenTimeCallback callback, void *userData) {
  if (OpenImage(path, generic, callback, userData) != 0)
    return ISO_ERR_FAILED;
  if (!IsDVDVideo(this))
    return ISO_ERR_DVD_MISSING;
  if (Reader)
    Reader->ReadOnly = 1;
  MarkSystemFolders(Root);
  if (!ManagerIfoReadsRight(FindDvdFolder(Root, kVideoTsFolder)))
    return ISO_ERR_FAILED;
  Udf = 1;
  Iso9660 = 1;
  return 0;
}
