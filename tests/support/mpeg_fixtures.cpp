#include "support/mpeg_fixtures.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"

namespace testsupport {

std::string MakeMpegFixture(const std::string &folder, const std::string &name, const std::string &target,
                            double seconds) {
  RequirePeer("ffmpeg");
  const bool svcd = target.find("svcd") != std::string::npos;
  const bool ntsc = target.find("ntsc") != std::string::npos;
  const std::string size = svcd ? (ntsc ? "480x480" : "480x576") : (ntsc ? "352x240" : "352x288");
  const std::string rate = ntsc ? "30000/1001" : "25";
  const std::string path = folder + "/" + name;
  RunPeer("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=" + std::to_string(seconds) +
          ":size=" + size + ":rate=" + rate + " -f lavfi -i sine=duration=" + std::to_string(seconds) + " -target " +
          target + " " + ShellQuote(path));
  return path;
}

void WriteRiffCdxa(const std::string &path, const std::string &stream) {
  const size_t sectors = (stream.size() + 2323) / 2324;
  std::string data(sectors * 2352, '\0');
  for (size_t i = 0; i < sectors; ++i) {
    auto *sector = reinterpret_cast<uint8_t *>(data.data() + i * 2352);
    static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(sector, kSync, 12);
    sector[15] = 2;
    const uint8_t subheader[4] = {1, 1, 0x62, 0x0F};
    std::memcpy(sector + 16, subheader, 4);
    std::memcpy(sector + 20, subheader, 4);
    const size_t take = std::min<size_t>(2324, stream.size() - i * 2324);
    std::memcpy(sector + 24, stream.data() + i * 2324, take);
  }
  uint8_t header[44] = {};
  std::memcpy(header, "RIFF", 4);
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
  RunPeer("cd " + ShellQuote(folder) + " && vcdimager -t vcd2 -c vcd.cue -b vcd.bin clip.mpg >/dev/null 2>&1");
  PeerVideoCd disc;
  disc.cue = folder + "/vcd.cue";
  disc.bin = folder + "/vcd.bin";
  // "[LSN    450]    346276 (   305152)  AVSEQ01.DAT;1": where the file
  // starts, its size as Form 2 data, and the size its record gives.
  const std::string listing = RunPeer("vcd-info --no-banner --cue-file " + ShellQuote(disc.cue) + " 2>&1");
  const size_t name = listing.find("AVSEQ01.DAT");
  const size_t line = listing.rfind("[LSN", name);
  unsigned first = 0, size = 0;
  if (name == std::string::npos || line == std::string::npos ||
      std::sscanf(listing.c_str() + line, "[LSN %u] %u", &first, &size) != 2) {
    ADD_FAILURE() << "vcd-info lists no AVSEQ01.DAT:\n" << listing;
    return disc;
  }
  disc.listedSize = size;
  const std::string raw = ReadWholeFile(disc.bin);
  for (uint32_t i = 0; i < (disc.listedSize + 2323) / 2324 && (first + i + 1) * 2352ull <= raw.size(); ++i)
    disc.mpegFile += raw.substr((first + i) * 2352ull + 24, 2324);
  return disc;
}

bool Mode2SectorVerifies(const uint8_t *sector) {
  static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  if (std::memcmp(sector, kSync, 12) != 0 || sector[15] != 2 || HeaderAddress(sector) < 0)
    return false;
  if (std::memcmp(sector + 16, sector + 20, 4) != 0)
    return false;
  if (sector[18] & 0x20) {
    const uint32_t stored = get_le32(sector + 2348);
    return stored == BitSerialEdc(sector + 16, 2332);
  }
  return Mode2Form1SectorVerifies(sector);
}

} // namespace testsupport
