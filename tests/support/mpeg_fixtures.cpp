/*
 * Makes MPEG streams and Video CD images with peer programs, wraps a stream as a RIFF CDXA file,
 * and checks raw Mode 2 sectors. MakePeerVideoCd builds the reference disc that WriteCueNaming,
 * VcdInfoRecords, VcdxripTrack and ExpectBurntVideoCd then read. ExpectBurntVideoCd dumps the
 * emulated medium and compares it with that disc byte for byte and through both vcd-info and
 * vcdxrip. Each function that runs a peer calls RequirePeer first. Sectors are 2352 raw bytes,
 * with the 2324-byte Form 2 payload at offset 24.
 */
#include "support/mpeg_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/byte_order.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"

namespace testsupport {

std::string MakeMpegFixture(const std::string &folder, const std::string &name, const std::string &target,
                            double seconds) {
  RequirePeer("ffmpeg");
  const bool svcd = target.find("svcd") != std::string::npos;
  const bool ntsc = target.find("ntsc") != std::string::npos;
  // "ntsc-svcd" gives 480x480 at 30000/1001 frames; "pal-vcd" gives 352x288 at 25.
  const std::string size = svcd ? (ntsc ? "480x480" : "480x576") : (ntsc ? "352x240" : "352x288");
  const std::string rate = ntsc ? "30000/1001" : "25";
  const std::string path = folder + "/" + name;
  // Two lavfi inputs of the same length, picture and tone; ffmpeg's -target preset sets the stream
  // format.
  RunPeer("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=" + std::to_string(seconds) +
          ":size=" + size + ":rate=" + rate + " -f lavfi -i sine=duration=" + std::to_string(seconds) + " -target " +
          target + " " + ShellQuote(path));
  return path;
}

void WriteRiffCdxa(const std::string &path, const std::string &stream) {
  // Rounds up: 5000 bytes take 3 sectors, 2324 + 2324 + 352, and the rest of the last one stays
  // zero.
  const size_t sectors = (stream.size() + 2323) / 2324;
  std::string data(sectors * 2352, '\0');
  for (size_t i = 0; i < sectors; ++i) {
    auto *sector = reinterpret_cast<uint8_t *>(data.data() + i * 2352);
    static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(sector, kSync, 12);
    // Byte 15 is the mode; the address bytes 12 to 14 stay zero.
    sector[15] = 2;
    const uint8_t subheader[4] = {1, 1, 0x62, 0x0F};
    // The subheader is written twice, at 16 and 20; Mode2SectorVerifies requires the two copies to
    // match.
    std::memcpy(sector + 16, subheader, 4);
    std::memcpy(sector + 20, subheader, 4);
    // Only the last sector takes less than 2324 bytes.
    const size_t take = std::min<size_t>(2324, stream.size() - i * 2324);
    std::memcpy(sector + 24, stream.data() + i * 2324, take);
  }
  uint8_t header[44] = {};
  std::memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its first 8 bytes: the 36 remaining header bytes plus
  // the data.
  put_le32(header + 4, uint32_t(36 + data.size()));
  std::memcpy(header + 8, "CDXAfmt ", 8);
  put_le32(header + 16, 16);
  const uint8_t xa[16] = {0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(header + 20, xa, 16);
  std::memcpy(header + 36, "data", 4);
  put_le32(header + 40, uint32_t(data.size()));
  WriteWholeFile(path, std::string(reinterpret_cast<char *>(header), 44) + data);
}

PeerVideoCd MakePeerVideoCd(const std::string &folder) {
  RequirePeer("vcdimager");
  RequirePeer("vcd-info");
  MakeMpegFixture(folder, "clip.mpg", "pal-vcd", 1.0);
  // Runs inside folder so that the sheet names the BIN by a relative name, which WriteCueNaming
  // later replaces.
  RunPeer("cd " + ShellQuote(folder) + " && vcdimager -t vcd2 -c vcd.cue -b vcd.bin clip.mpg >/dev/null 2>&1");
  PeerVideoCd disc;
  disc.cue = folder + "/vcd.cue";
  disc.bin = folder + "/vcd.bin";
  // "[LSN    450]    346276 (   305152)  AVSEQ01.DAT;1": where the file
  // starts, its size as Form 2 data, and the size its record gives.
  const std::string listing = RunPeer("vcd-info --no-banner --cue-file " + ShellQuote(disc.cue) + " 2>&1");
  const size_t name = listing.find("AVSEQ01.DAT");
  // Searching back from the name finds the start of that file's own line.
  const size_t line = listing.rfind("[LSN", name);
  unsigned first = 0, size = 0;
  // The spaces in the format skip the padding: "[LSN    450]    346276" reads first 450 and size
  // 346276.
  if (name == std::string::npos || line == std::string::npos ||
      std::sscanf(listing.c_str() + line, "[LSN %u] %u", &first, &size) != 2) {
    // A non-fatal failure: the disc comes back with listedSize 0 and an empty mpegFile.
    ADD_FAILURE() << "vcd-info lists no AVSEQ01.DAT:\n" << listing;
    return disc;
  }
  disc.listedSize = size;
  const std::string raw = ReadWholeFile(disc.bin);
  // 346276 bytes take 149 sectors. The loop stops early if the BIN ends, and offset 24 skips sync,
  // header and subheader.
  for (uint32_t i = 0; i < (disc.listedSize + 2323) / 2324 && (first + i + 1) * 2352ull <= raw.size(); ++i)
    disc.mpegFile += raw.substr((first + i) * 2352ull + 24, 2324);
  return disc;
}

void WriteCueNaming(const PeerVideoCd &disc, const std::string &cue, const std::string &bin) {
  std::string sheet = ReadWholeFile(disc.cue);
  // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  const std::string named = "\"" + disc.bin.substr(disc.bin.rfind('/') + 1) + "\"";
  const size_t at = sheet.find(named);
  // On failure this returns from the function, and no sheet is written.
  ASSERT_NE(at, std::string::npos) << sheet;
  sheet.replace(at, named.size(), "\"" + bin.substr(bin.rfind('/') + 1) + "\"");
  WriteWholeFile(cue, sheet);
}

std::vector<std::string> VcdInfoRecords(const std::string &cue) {
  RequirePeer("vcd-info");
  std::istringstream listing(RunPeer("vcd-info --no-banner --cue-file " + ShellQuote(cue) + " 2>&1"));
  std::vector<std::string> rows;
  // Stays in the rows when vcd-info prints no marker line, so that a missing marker also shows in
  // the comparison.
  std::string marker = "no XA marker line";
  std::string folder;
  for (std::string line; std::getline(listing, line);) {
    if (line.find("XA marker present:") != std::string::npos)
      marker = line.substr(line.find_first_not_of(' '));
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
      fields.push_back(word);
    // A lone word such as "/MPEGAV/:" sets the folder to "/MPEGAV/", and a later record named
    // AVSEQ01.DAT;1 becomes "/MPEGAV/AVSEQ01.DAT;1".
    if (fields.size() == 1 && fields[0].front() == '/' && fields[0].back() == ':') {
      folder = fields[0].substr(0, fields[0].size() - 1);
      continue;
    }
    const size_t lsn = line.find("[LSN");
    // Only record lines carry both a file number and a sector.
    if (line.find("[fn") == std::string::npos || lsn == std::string::npos || fields.empty())
      continue;
    // Everything but the sector, the name first.
    std::istringstream kept(line.substr(0, lsn) + line.substr(line.find(']', lsn) + 1));
    std::string row = folder + fields.back();
    std::vector<std::string> rest;
    for (std::string word; kept >> word;)
      rest.push_back(word);
    // The last word is the name, already put at the front of the row.
    for (size_t i = 0; i + 1 < rest.size(); ++i)
      row += " " + rest[i];
    rows.push_back(row);
  }
  // Sorting makes the listing order irrelevant. The marker goes in after the sort, so it stays
  // first.
  std::sort(rows.begin(), rows.end());
  rows.insert(rows.begin(), marker);
  return rows;
}

std::string VcdxripTrack(const std::string &cue, const std::string &folder) {
  RequirePeer("vcdxrip");
  RunPeer("mkdir -p " + ShellQuote(folder) + " && cd " + ShellQuote(folder) + " && vcdxrip --cue-file " +
          ShellQuote(cue) + " >/dev/null 2>&1");
  return ReadWholeFile(folder + "/avseq01.mpg");
}

void ExpectBurntVideoCd(const std::string &medium, const PeerVideoCd &disc, const std::string &folder,
                        unsigned tracks) {
  RequirePeer("vcd-info");
  RequirePeer("vcdxrip");
  const std::string burnt = folder + "/burnt";
  // Clears the dump and the rips of an earlier call, so that stale files are never compared.
  RunPeer("rm -rf " + ShellQuote(burnt + ".bin") + " " + ShellQuote(folder + "/rip-burnt") + " " +
          ShellQuote(folder + "/rip-image"));
  RunPeer(ShellQuote(EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " + ShellQuote(burnt + ".cue"));
  const std::string sectors = ReadWholeFile(burnt + ".bin"), image = ReadWholeFile(disc.bin);
  EXPECT_EQ(sectors.size(), image.size());
  size_t at = 0;
  while (at < sectors.size() && at < image.size() && sectors[at] == image[at])
    ++at;
  EXPECT_EQ(at, image.size()) << "first difference in sector " << at / 2352;
  const std::string info = RunPeer(ShellQuote(EmudiscToolPath()) + " info " + ShellQuote(medium));
  EXPECT_NE(info.find("disc complete"), std::string::npos) << info;
  const std::string listing = RunPeer("vcd-info --no-banner --cue-file " + ShellQuote(burnt + ".cue") + " 2>&1");
  // For tracks 2 the listing must hold "CD-ROM TRACKS (1 - 2)".
  EXPECT_NE(listing.find("CD-ROM TRACKS (1 - " + std::to_string(tracks) + ")"), std::string::npos) << listing;
  EXPECT_EQ(VcdInfoRecords(burnt + ".cue"), VcdInfoRecords(disc.cue));
  const std::string ripped = VcdxripTrack(disc.cue, folder + "/rip-image");
  // Requiring a non-empty rip keeps two failed rips from passing as equal.
  EXPECT_FALSE(ripped.empty());
  EXPECT_TRUE(VcdxripTrack(burnt + ".cue", folder + "/rip-burnt") == ripped);
}

std::vector<size_t> ChangedForm2Sectors(const std::string &before, const std::string &after) {
  const std::string a = ReadWholeFile(before), b = ReadWholeFile(after);
  std::vector<size_t> changed;
  // Only whole sectors of before are looked at.
  for (size_t i = 0; (i + 1) * 2352 <= a.size(); ++i) {
    // Byte 15 is the mode, and bit 0x20 of subheader byte 18 is the Form 2 bit.
    const bool form2 = a[i * 2352 + 15] == 2 && (uint8_t(a[i * 2352 + 18]) & 0x20) != 0;
    // A sector past the end of after counts as changed.
    if (form2 && ((i + 1) * 2352 > b.size() || a.compare(i * 2352, 2352, b, i * 2352, 2352) != 0))
      changed.push_back(i);
  }
  return changed;
}

bool Mode2SectorVerifies(const uint8_t *sector) {
  static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  // A negative HeaderAddress rejects the header.
  if (std::memcmp(sector, kSync, 12) != 0 || sector[15] != 2 || HeaderAddress(sector) < 0)
    return false;
  if (std::memcmp(sector + 16, sector + 20, 4) != 0)
    return false;
  if (sector[18] & 0x20) {
    // The Form 2 EDC sits little-endian in the last four bytes and covers bytes 16 to 2347:
    // subheader and payload.
    const uint32_t stored = get_le32(sector + 2348);
    return stored == BitSerialEdc(sector + 16, 2332);
  }
  // Any sector without the Form 2 bit is checked as Form 1.
  return Mode2Form1SectorVerifies(sector);
}

} // namespace testsupport
