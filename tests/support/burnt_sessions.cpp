/*
 * Burns a two-session CD-R onto an emulated medium, checks sector images against what was burnt,
 * and counts refused reads in a drive log. The burn needs its steps in order: two genisoimage
 * images, cdrskin writing and asking msinfo through the fake /dev/sr7, then a check of the
 * medium's track table. The resulting TwoSessionCd feeds CompareCopiedSessions.
 */
#include "support/burnt_sessions.h"

#include <gtest/gtest.h>

#include "platform/emudrive/medium_state.h"
#include "support/emudisc_tool.h"
#include "support/fake_sr.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace testsupport {

namespace {

// Data sector size; lbas and image offsets are counted in these blocks.
constexpr size_t kBlock = 2048;

std::string Sector(const std::string &bytes, size_t index) {
  // Empty when the block lies past the end of bytes.
  return bytes.size() >= (index + 1) * kBlock ? bytes.substr(index * kBlock, kBlock) : std::string();
}

} // namespace

TwoSessionCd BurnTwoSessionCdr(const std::string &work, const std::string &drivesFile, const std::string &medium) {
  RequirePeer("genisoimage");
  RequirePeer("cdrskin");
  TwoSessionCd disc;
  RunPeer("mkdir -p " + ShellQuote(work + "/one") + " " + ShellQuote(work + "/two/deeper"));
  // Sizes that leave the first track a length no read chunk divides.
  std::string data(1000000 + 7 * kBlock, '\0');
  // A pattern that varies between blocks, so a misplaced block does not match.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = char(i * 13 + i / 509);
  WriteWholeFile(work + "/one/data.bin", data);
  WriteWholeFile(work + "/one/a.txt", "first session\n");
  WriteWholeFile(work + "/two/later.txt", "a later session\n");
  WriteWholeFile(work + "/two/deeper/note.txt", std::string(70000, 'n'));
  RunPeer(ShellQuote(EmudiscToolPath()) + " new " + ShellQuote(medium) +
          " --profile cd-r --capacity 100000 >/dev/null");

  // Without padding, so the track ends with file data.
  RunPeer("genisoimage -quiet -no-pad -R -J -o " + ShellQuote(work + "/one.iso") + " " + ShellQuote(work + "/one"));
  // /dev/sr7 is the first drive of drivesFile when ORVEK_FAKE_SR_FIRST is left at its default.
  RunWithFakeSr(work, drivesFile, "cdrskin dev=/dev/sr7 -multi -tao -data one.iso");
  // msinfo prints two numbers with a comma between them; the one after the comma becomes
  // secondStart.
  const std::string msinfo = RunWithFakeSr(work, drivesFile, "cdrskin dev=/dev/sr7 -msinfo");
  const size_t comma = msinfo.find(',');
  EXPECT_NE(comma, std::string::npos) << msinfo;
  if (comma == std::string::npos)
    return disc;
  disc.secondStart = uint32_t(std::stoul(msinfo.substr(comma + 1)));
  // -C and -M make the second image continue the first, with its sectors addressed from
  // secondStart.
  RunPeer("genisoimage -quiet -no-pad -R -J -C 0," + std::to_string(disc.secondStart) + " -M " +
          ShellQuote(work + "/one.iso") + " -o " + ShellQuote(work + "/two.iso") + " " + ShellQuote(work + "/two"));
  RunWithFakeSr(work, drivesFile, "cdrskin dev=/dev/sr7 -multi -tao -data two.iso");
  disc.first = ReadWholeFile(work + "/one.iso");
  disc.second = ReadWholeFile(work + "/two.iso");

  platform::emu::MediumState state;
  std::string error;
  EXPECT_TRUE(platform::emu::LoadMediumState(medium, state, &error)) << error;
  EXPECT_EQ(state.tracks.size(), 2u);
  if (!state.tracks.empty())
    disc.firstTrackLength = state.tracks[0].length;
  // The first track's last read chunk is a short one, and holds the
  // session's data (the burner pads a track by a few blocks at most).
  EXPECT_NE(disc.firstTrackLength % 32, 0u) << disc.firstTrackLength;
  // The first image must have more blocks than the whole 32-block chunks of the track, so data
  // reaches into the short last chunk.
  EXPECT_GT(disc.first.size() / kBlock, disc.firstTrackLength / 32 * 32) << disc.firstTrackLength;
  return disc;
}

// Counts the volume descriptors of the second image, from sector 16 up to and including one of
// type 0xFF, at most 16. Within the first session's range those sectors are expected to hold the
// second image's descriptors; every other sector holds the first image, and the second image is
// expected from secondStart on. Every differing sector is counted but only the first 8 are listed;
// an empty string means no difference.
std::string CompareCopiedSessions(const std::string &image, const TwoSessionCd &disc) {
  size_t descriptors = 0;
  while (16 + descriptors < disc.second.size() / kBlock && descriptors < 16) {
    const uint8_t type = uint8_t(disc.second[(16 + descriptors) * kBlock]);
    ++descriptors;
    if (type == 0xFF)
      break;
  }
  std::string differing;
  size_t count = 0;
  auto check = [&](size_t lba, const std::string &expected) {
    if (Sector(image, lba) == expected)
      return;
    if (++count <= 8)
      differing += " " + std::to_string(lba);
  };
  for (size_t i = 0; i < disc.first.size() / kBlock; ++i)
    check(i, i >= 16 && i < 16 + descriptors ? Sector(disc.second, i) : Sector(disc.first, i));
  for (size_t i = 0; i < disc.second.size() / kBlock; ++i)
    check(disc.secondStart + i, Sector(disc.second, i));
  if (count == 0)
    return "";
  return std::to_string(count) + " sectors differ, from:" + differing;
}

// Counts log lines for READ(10) (cdb=28) or READ CD (cdb=be) that lack " status=00 ". The last
// line is checked even without a closing newline.
size_t RefusedReads(const std::string &log) {
  size_t refused = 0, from = 0;
  while (from < log.size()) {
    size_t end = log.find('\n', from);
    if (end == std::string::npos)
      end = log.size();
    const std::string line = log.substr(from, end - from);
    from = end + 1;
    const bool read = line.find(" cdb=28") != std::string::npos || line.find(" cdb=be") != std::string::npos;
    if (read && line.find(" status=00 ") == std::string::npos)
      ++refused;
  }
  return refused;
}

} // namespace testsupport
