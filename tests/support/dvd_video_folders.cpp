/*
 * Makes VIDEO_TS folders in two ways. AuthorVideoTs has ffmpeg make short PAL clips and dvdauthor
 * build a real folder from an XML description of them. WriteMadeUpVideoTs writes IFO headers and
 * filler VOBs straight from a MadeUpVideoTs: it first sums where each title set starts, then
 * writes those starts into the manager's title table and the set headers, so every file agrees on
 * one layout.
 */
#include "support/dvd_video_folders.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Each sector is zero except for a text tag at its start, e.g. "VTS_01_1.VOB sector 3", so a
// sector found anywhere tells which file and place it came from.
std::string Filler(const std::string &name, uint32_t sectors) {
  std::string bytes(size_t(sectors) * kSectorBytes, '\0');
  for (uint32_t s = 0; s < sectors; ++s) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "%s sector %u", name.c_str(), s);
    bytes.replace(size_t(s) * kSectorBytes, std::char_traits<char>::length(tag), tag);
  }
  return bytes;
}

// A zeroed header of the given number of sectors: the identifier fills bytes 0 to 11, then
// big-endian words at 12, 28, 192 and 196. WriteMadeUpVideoTs fills them with the last sector of
// the whole manager or set, the last IFO sector, the menu VOB's start (0 without one) and, at 196,
// 1 for the manager or the title VOBs' start for a set.
std::string Header(const char *identifier, uint32_t sectors, uint32_t lastSet, uint32_t lastIfo, uint32_t menu,
                   uint32_t word196) {
  std::string bytes(size_t(sectors) * kSectorBytes, '\0');
  auto *p = reinterpret_cast<uint8_t *>(bytes.data());
  std::memcpy(p, identifier, 12);
  put_be32(p + 12, lastSet);
  put_be32(p + 28, lastIfo);
  put_be32(p + 192, menu);
  put_be32(p + 196, word196);
  return bytes;
}

// Set 1, part 0, "IFO" gives VTS_01_0.IFO; part 0 names the IFO, BUP or menu VOB, and parts from 1
// name the title VOBs.
std::string SetName(int set, const char *extension, int part) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_%d.%s", set, part, extension);
  return name;
}

} // namespace

std::string AuthorVideoTs(const std::string &folder, int titleSets, bool withMenus) {
  RequirePeer("ffmpeg");
  RequirePeer("dvdauthor");
  fs::create_directories(folder);
  // Each clip is one second of test picture with a sine tone at the frequency the caller picks.
  auto clip = [&](const std::string &name, int frequency) {
    const std::string path = folder + "/" + name;
    RunPeer("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=" +
            std::to_string(frequency) + ":sample_rate=48000 -t 1 -target pal-dvd -y " + ShellQuote(path));
    return path;
  };
  std::string xml = "<dvdauthor dest=\"" + folder + "/out\">\n";
  if (withMenus) {
    const std::string menu = clip("menu.mpg", 330);
    xml += " <vmgm><menus><video format=\"pal\"/><pgc entry=\"title\"><vob file=\"" + menu +
           "\"/><post>jump title 1;</post></pgc></menus></vmgm>\n";
  } else {
    xml += " <vmgm/>\n";
  }
  for (int set = 1; set <= titleSets; ++set) {
    const std::string title = clip("title" + std::to_string(set) + ".mpg", 440 + 110 * set);
    xml += " <titleset>";
    if (withMenus && set == 1) {
      const std::string menu = clip("setmenu.mpg", 550);
      xml += "<menus><video format=\"pal\"/><pgc entry=\"root\"><vob file=\"" + menu +
             "\"/><post>jump title 1;</post></pgc></menus>";
    }
    xml += "<titles><video format=\"pal\"/><pgc><vob file=\"" + title + "\"/></pgc></titles></titleset>\n";
  }
  xml += "</dvdauthor>\n";
  WriteWholeFile(folder + "/dvd.xml", xml);
  // dvdauthor builds below folder/out, the dest named in the XML; its normal output is discarded.
  RunPeer("VIDEO_FORMAT=PAL dvdauthor -x " + ShellQuote(folder + "/dvd.xml") + " >/dev/null");
  return folder + "/out/VIDEO_TS";
}

std::string WriteMadeUpVideoTs(const std::string &folder, const MadeUpVideoTs &layout) {
  fs::create_directories(folder);
  // Where each title set starts, counted from the video manager's first sector.
  const uint32_t managerSectors =
      layout.IfoSectors + layout.VobSectors + (layout.Bup ? layout.IfoSectors : 0) + layout.ExtraSetSectors;
  std::vector<uint32_t> starts;
  // Default layout: the manager has 2 IFO + 0 VOB + 2 BUP = 4 sectors, so set 1 starts at 4; its 2
  // + 0 + 2 + 5 = 9 sectors would put a second set at 13.
  uint32_t next = managerSectors;
  for (const MadeUpTitleSet &set : layout.Sets) {
    starts.push_back(next);
    uint32_t total = set.IfoSectors + set.MenuSectors + (set.Bup ? set.IfoSectors : 0);
    for (uint32_t vob : set.TitleVobSectors)
      total += vob;
    next += total;
  }

  // For the default manager this gives last sector 3 and last IFO sector 1 (before
  // LastIfoSectorDelta is added); the menu start is 0 because there is no VIDEO_TS.VOB.
  std::string manager = Header("DVDVIDEO-VMG", layout.IfoSectors, managerSectors - 1,
                               uint32_t(int32_t(layout.IfoSectors) - 1 + layout.LastIfoSectorDelta),
                               layout.VobSectors ? layout.IfoSectors : 0, 1);
  put_be16(reinterpret_cast<uint8_t *>(manager.data()) + 0x3e, uint16_t(layout.Sets.size())); // title sets
  auto *table = reinterpret_cast<uint8_t *>(manager.data()) + kSectorBytes;
  put_be16(table, uint16_t(layout.Sets.size()));
  // The table sector holds the set count and the offset of its last byte (8 + 12 per set − 1). One
  // 12-byte row per set follows, with the set's start sector at row byte 8.
  put_be32(table + 4, uint32_t(8 + 12 * layout.Sets.size() - 1));
  for (size_t i = 0; i < layout.Sets.size(); ++i) {
    uint8_t *row = table + 8 + 12 * i;
    row[0] = 0x3c;
    row[1] = 1;
    row[6] = uint8_t(i + 1);
    row[7] = 1;
    put_be32(row + 8, starts[i]);
  }
  const std::string videoTs = folder + "/VIDEO_TS.IFO";
  WriteWholeFile(videoTs, manager);
  if (layout.VobSectors)
    WriteWholeFile(folder + "/VIDEO_TS.VOB", Filler("VIDEO_TS.VOB", layout.VobSectors));
  if (layout.Bup)
    WriteWholeFile(folder + "/VIDEO_TS.BUP", manager);

  for (size_t i = 0; i < layout.Sets.size(); ++i) {
    const MadeUpTitleSet &set = layout.Sets[i];
    const int number = int(i) + 1;
    uint32_t total = set.IfoSectors + set.MenuSectors + (set.Bup ? set.IfoSectors : 0);
    for (uint32_t vob : set.TitleVobSectors)
      total += vob;
    // Title VOBs follow the IFO and the menu VOB; with no title VOBs the field is 0.
    const uint32_t titleStart = set.TitleVobSectors.empty() ? 0 : set.IfoSectors + set.MenuSectors;
    const std::string ifo = Header("DVDVIDEO-VTS", set.IfoSectors, total - 1, set.IfoSectors - 1,
                                   set.MenuSectors ? set.IfoSectors : 0, titleStart);
    WriteWholeFile(folder + "/" + SetName(number, "IFO", 0), ifo);
    if (set.Bup)
      WriteWholeFile(folder + "/" + SetName(number, "BUP", 0), ifo);
    if (set.MenuSectors)
      WriteWholeFile(folder + "/" + SetName(number, "VOB", 0), Filler(SetName(number, "VOB", 0), set.MenuSectors));
    for (size_t k = 0; k < set.TitleVobSectors.size(); ++k) {
      const std::string name = SetName(number, "VOB", int(k) + 1);
      WriteWholeFile(folder + "/" + name, Filler(name, set.TitleVobSectors[k]));
    }
  }
  return videoTs;
}

} // namespace testsupport
