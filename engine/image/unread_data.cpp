#include "engine/image/unread_data.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/cue_file.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

std::string UnreadText(const std::string &what, const std::string &where) {
  return "'" + what + "' could not be read whole: " + where + " of the image could not be read";
}

bool Holds(uint32_t start, uint64_t bytes, uint32_t sector) {
  return sector >= start && sector - start < SectorsForWide(bytes);
}

// The node of the opened image whose data (a file) or directory (a folder)
// holds sector; null when none does. Nodes added since the open hold no
// sector of the image. The walk keeps its own list of folders to visit, so
// no depth of tree can exhaust the stack.
const OrvekISONodeObject *NodeHoldingSector(const OrvekISONodeTree *root, uint32_t sector) {
  std::vector<const OrvekISONodeTree *> folders;
  if (root != nullptr)
    folders.push_back(root);
  while (!folders.empty()) {
    const OrvekISONodeTree *folder = folders.back();
    folders.pop_back();
    if (!(folder->State & NODE_STATE_NEW) && Holds(folder->StartSector, folder->Size, sector))
      return folder;
    for (const OrvekISONodeObject *child : folder->Children) {
      if (child->IsFolder()) {
        folders.push_back(static_cast<const OrvekISONodeTree *>(child));
        continue;
      }
      if (child->State & NODE_STATE_NEW)
        continue;
      for (const ImageDataRun &run : child->ImageDataRuns())
        if (Holds(run.Sector, run.Bytes, sector))
          return child;
    }
  }
  return nullptr;
}

// The name the drive list gives the drive an opened disc is read through
// (as the drive menus show it); empty for an image file.
std::string DriveOfDisc(const OrvekISOControl &image) {
  const auto *disc = dynamic_cast<const OrvekRawCDImageFile *>(image.Reader);
  if (disc == nullptr)
    return {};
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  for (int i = 0; i < drives.GetCount(); ++i)
    if (drives[i].handle == disc->GetDrive()) {
      // INQUIRY pads its vendor and product with spaces.
      std::string name(drives[i].name, strnlen(drives[i].name, sizeof drives[i].name));
      name.erase(name.find_last_not_of(' ') + 1);
      return name.empty() ? "CD/DVD" : name;
    }
  return "CD/DVD";
}

// Of sector, which lies in no entry below the root: the track holding it
// when that is an audio track or one behind the first (what holds it there
// is no file of the mounted volume), else the image itself. `where` names
// the sector or range.
std::string UnreadOutsideEntries(const OrvekISOControl &image, uint32_t sector, const std::string &where) {
  if (const auto *table = dynamic_cast<const OrvekCUEFile *>(image.Reader)) {
    const int track = table->FindTrackOfSector(sector);
    if (track > 0 || (track == 0 && table->Tracks[0].Mode == CUE_MODE_AUDIO))
      return UnreadText("Track " + std::to_string(table->Tracks[track].TrackNumber), where);
  }
  if (const std::string drive = DriveOfDisc(image); !drive.empty())
    return "The disc in the drive '" + drive + "' could not be read whole: " + where + " of the disc could not be read";
  // A track table's sectors are those of its data file, not of its sheet.
  const auto *table = dynamic_cast<const OrvekCUEFile *>(image.Reader);
  const char *path = image.ImagePath.GetData() ? image.ImagePath.GetData() : "";
  return UnreadText(table && !table->DataFilePath.empty() ? table->DataFilePath : std::string(path), where);
}

// The text of an unread sector (or range) of node's data, or of the image
// when node is the root or none (a sector before any file).
std::string UnreadPlaceText(const OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t sector,
                            const std::string &where) {
  if (node != nullptr && node != image.Root)
    return UnreadText(GetNodePath(node, false), where);
  return UnreadOutsideEntries(image, sector, where);
}

// Names node's data in the image's LastErrorText after a failed read of
// count sectors from first, with the first sector that readsAlone fails on.
int NoteUnread(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count,
               const std::function<bool(uint32_t)> &readsAlone) {
  std::string where = "sectors " + std::to_string(first) + "-" + std::to_string(uint64_t(first) + count - 1);
  uint32_t at = first;
  for (uint32_t i = 0; i < count; ++i)
    if (!readsAlone(first + i)) {
      at = first + i;
      where = "sector " + std::to_string(at);
      break;
    }
  image.LastErrorText = UnreadPlaceText(image, node, at, where);
  return ISO_ERR_READ;
}

} // namespace

int NoteUnreadData(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count) {
  std::vector<char> sector(image.SectorSize);
  return NoteUnread(image, node, first, count,
                    [&](uint32_t at) { return image.ReadSectors(at, 1, sector.data()) == 0; });
}

int NoteUnreadForm2Data(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count) {
  std::vector<uint8_t> payload(kForm2SectorBytes);
  return NoteUnread(image, node, first, count, [&](uint32_t at) {
    return image.Reader != nullptr && image.Reader->ReadForm2Sectors(at, 1, payload.data());
  });
}

std::string UnreadSectorText(const std::string &what, uint32_t sector) {
  return UnreadText(what, "sector " + std::to_string(sector));
}

std::string UnreadFileText(const std::string &what) { return "'" + what + "' could not be read whole"; }

std::string UnreadReadText(const RawReadFailure &failure) {
  if (failure.SectorBytes == 0 || failure.Offset < 0)
    return UnreadFileText(failure.Path);
  return UnreadSectorText(failure.Path, uint32_t(uint64_t(failure.Offset) / failure.SectorBytes));
}

std::string UnreadImageSectorText(const OrvekISOControl &image, uint32_t sector) {
  return UnreadPlaceText(image, NodeHoldingSector(image.Root, sector), sector, "sector " + std::to_string(sector));
}
