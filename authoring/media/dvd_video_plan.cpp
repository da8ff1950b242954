// Planning a DVD-Video layout: every IFO, VOB and BUP at the sector its IFO
// headers declare, from sector 284 on, the video manager first and then the
// title sets in number order. Players seek the title sets by these sectors,
// so a set whose files do not add up to what its IFO declares is refused
// rather than written as a disc that does not play.
#include <cstdio>
#include <vector>

#include "Torvekdvdimager.h"
#include "Torvekisoobjfile.h"
#include "Torvekisoobjtree.h"
#include "dvd_ifo_header.h"
#include "dvd_video_names.h"
#include "image_node.h"
#include "platform/sector_geometry.h"

namespace {

uint32_t SectorsOf(const OrvekISONodeObject *node) { return SectorsFor(uint64_t(node->Size)); }

} // namespace

uint32_t TOrvekDVDControl::PlanRow(OrvekISONodeObject *node, uint32_t start, uint32_t count) {
  _OBJ_FIX_BLOCK row;
  row.Node = node;
  row.Start = start;
  row.Count = count;
  FixBlocks.Add(row);
  return start + count;
}

int TOrvekDVDControl::IfoFailure(const OrvekISONodeFile *ifo, int readError) {
  if (readError == 0)
    return ISO_ERR_DVD_BAD_IFO;
  const char *source = ifo->SourcePath.GetData();
  LastErrorText = "'" + (source && *source ? std::string(source) : GetNodePath(ifo, false)) + "' could not be read";
  return readError;
}

OrvekISONodeFile *TOrvekDVDControl::ManagerIfo() {
  if (!IsOpen() || !FindDvdFolder(Root, kAudioTsFolder))
    return nullptr;
  return FindDvdFile(FindDvdFolder(Root, kVideoTsFolder), "VIDEO_TS.IFO");
}

int TOrvekDVDControl::PlanFixedBlocks() {
  FixBlocks.Clear();
  OrvekISONodeFile *managerIfo = ManagerIfo();
  if (!managerIfo)
    return ISO_ERR_DVD_MISSING;
  OrvekISONodeTree *videoTs = FindDvdFolder(Root, kVideoTsFolder);

  // The video manager: IFO, menu VOB and BUP, then a gap up to the size its
  // header declares (the title sets start where its table of titles says).
  // An IFO that failed to read is named, not taken for a wrong one.
  IfoHeader manager;
  int read = 0;
  if (!ReadIfoHeader(managerIfo, IfoKind::VideoManager, manager, &read))
    return read != 0 ? IfoFailure(managerIfo, read) : IsDVDVideo(this) ? ISO_ERR_DVD_BAD_IFO : ISO_ERR_DVD_MISSING;
  const uint32_t ifoSectors = SectorsOf(managerIfo);
  if (uint64_t(manager.LastIfoSector) + 1 != ifoSectors)
    return ISO_ERR_DVD_BAD_IFO;
  OrvekISONodeFile *managerVob = FindDvdFile(videoTs, "VIDEO_TS.VOB");
  OrvekISONodeFile *managerBup = FindDvdFile(videoTs, "VIDEO_TS.BUP");
  if (managerBup && SectorsOf(managerBup) != ifoSectors)
    return ISO_ERR_DVD_BAD_IFO; // a backup IFO is a copy of the IFO
  if ((managerVob != nullptr) != (manager.MenuVobSector != 0) || (managerVob && manager.MenuVobSector != ifoSectors))
    return ISO_ERR_DVD_LENGTH;
  const uint64_t managerFiles =
      uint64_t(ifoSectors) + (managerVob ? SectorsOf(managerVob) : 0) + (managerBup ? SectorsOf(managerBup) : 0);
  if (managerFiles > uint64_t(manager.LastSetSector) + 1)
    return ISO_ERR_DVD_LENGTH;

  uint32_t next = PlanRow(managerIfo, kVideoManagerSector, ifoSectors);
  uint32_t rest = manager.LastSetSector + 1 - ifoSectors;
  for (OrvekISONodeFile *file : {managerVob, managerBup}) {
    if (file) {
      next = PlanRow(file, next, SectorsOf(file));
      rest -= SectorsOf(file);
    }
  }
  if (rest > 0)
    next = PlanRow(nullptr, next, rest);

  // The title sets: IFO, menu VOB (when there are menus), title VOBs, BUP,
  // filling exactly the size the set's IFO declares.
  std::vector<uint32_t> setStarts; // by title set number - 1
  for (int set = 1; set <= kMaxTitleSets; ++set) {
    OrvekISONodeFile *ifo = FindDvdFile(videoTs, TitleSetFileName(set, "IFO", 0));
    if (!ifo)
      break;
    IfoHeader header;
    if (!ReadIfoHeader(ifo, IfoKind::TitleSet, header, &read))
      return IfoFailure(ifo, read);
    const uint32_t sectors = SectorsOf(ifo);
    if (uint64_t(header.LastIfoSector) + 1 != sectors)
      return ISO_ERR_DVD_BAD_IFO;
    OrvekISONodeFile *bup = FindDvdFile(videoTs, TitleSetFileName(set, "BUP", 0));
    if (bup && SectorsOf(bup) != sectors)
      return ISO_ERR_DVD_BAD_IFO;

    const uint32_t setStart = next;
    setStarts.push_back(setStart - kVideoManagerSector);
    next = PlanRow(ifo, next, sectors);
    // A set without menus has no VTS_nn_0.VOB; its title VOBs follow the IFO.
    OrvekISONodeFile *menuVob = FindDvdFile(videoTs, TitleSetFileName(set, "VOB", 0));
    if ((menuVob != nullptr) != (header.MenuVobSector != 0) || (menuVob && header.MenuVobSector != sectors))
      return ISO_ERR_DVD_LENGTH;
    if (menuVob)
      next = PlanRow(menuVob, next, SectorsOf(menuVob));
    bool titles = false;
    for (int part = 1; part <= kMaxVobParts; ++part) {
      OrvekISONodeFile *vob = FindDvdFile(videoTs, TitleSetFileName(set, "VOB", part));
      if (!vob)
        break;
      if (!titles && header.TitleVobSector != next - setStart)
        return ISO_ERR_DVD_LENGTH;
      titles = true;
      next = PlanRow(vob, next, SectorsOf(vob));
    }
    if (bup)
      next = PlanRow(bup, next, SectorsOf(bup));
    if (uint64_t(next) - setStart != uint64_t(header.LastSetSector) + 1)
      return ISO_ERR_DVD_LENGTH;
  }

  // Every title must find its set where the video manager says it starts.
  std::vector<IfoTitleRow> titles;
  if (!ReadIfoTitleTable(managerIfo, manager, titles, &read))
    return IfoFailure(managerIfo, read);
  for (const IfoTitleRow &title : titles) {
    if (title.TitleSet == 0 || title.TitleSet > setStarts.size())
      return ISO_ERR_DVD_MISSING;
    if (setStarts[title.TitleSet - 1] != title.SetSector)
      return ISO_ERR_DVD_LENGTH;
  }
  return 0;
}
