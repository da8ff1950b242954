// Where the sessions of a one-file CUE sheet lie on the disc when no remark
// says where a session ends: an Enhanced CD's BIN keeps the run between its
// sessions (a disc read into one file), or its sessions back to back
// (tracks ripped one by one and joined). The data session's volume gives
// disc addresses and tells which; a sheet where it cannot tell is read no
// further than the sessions it can place, and says why.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/track_span.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sessions.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

constexpr uint32_t kSound1 = 225, kSound2 = 300;
constexpr uint32_t kLeadOut = kSound1 + kSound2;
constexpr uint32_t kDisc = kLeadOut + 11400; // where a recorder puts session 2

// A volume of 24 sectors whose addresses count from disc address `start`:
// its root directory at start + 18, and there a file "DATA" at start + 20.
std::string VolumeFrom(uint32_t start) {
  testsupport::TinyIso iso(24);
  iso.Primary(16, start + 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {testsupport::TinyIso::Record("DATA;1", start + 20, 2048, false)});
  // "." and ".." name the root by its disc address.
  for (uint32_t record : {0u, 34u}) {
    const uint32_t root = start + 18;
    testsupport::Bytes both(8);
    for (int i = 0; i < 4; ++i) {
      both[size_t(i)] = uint8_t(root >> (8 * i));
      both[size_t(7 - i)] = uint8_t(root >> (8 * i));
    }
    iso.Put(18, record + 2, both);
  }
  std::memset(iso.Sector(20), 'D', 2048);
  return std::string(iso.bytes.begin(), iso.bytes.end());
}

// Writes the BIN: the sound, `gap` sectors of silence left as a hole, the
// data track encoded for disc address `disc`; and its sheet, session 2 at
// the stored sector the data track lands on, with a remark when given
// behind session 1's last track, and remarks at session 2's opening.
std::string WriteEnhancedCd(const testsupport::ScratchDir &dir, const std::string &name, uint32_t gap,
                            const std::string &volume, uint32_t disc, const std::string &remark = "",
                            bool audioSecond = false, const std::string &opening = "") {
  const std::string sound = testsupport::AudioTrack(kSound1, 1) + testsupport::AudioTrack(kSound2, 2);
  const std::string data = audioSecond ? testsupport::AudioTrack(24, 3) : testsupport::EncodeDataTrack(volume, disc);
  {
    std::ofstream bin(dir / (name + ".bin"), std::ios::binary);
    bin.write(sound.data(), std::streamsize(sound.size()));
    bin.seekp(std::streamoff(kLeadOut + gap) * 2352);
    bin.write(data.data(), std::streamsize(data.size()));
  }
  const uint32_t s2 = kLeadOut + gap;
  auto msf = [](uint32_t f) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u:%02u:%02u", f / 4500, f / 75 % 60, f % 75);
    return std::string(t);
  };
  std::string cue = "FILE \"" + name +
                    ".bin\" BINARY\nREM SESSION 01\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 " +
                    msf(kSound1) + "\n" + remark + "REM SESSION 02\n" + opening + "  TRACK 03 " +
                    (audioSecond ? "AUDIO" : "MODE1/2352") + "\n    INDEX 01 " + msf(s2) + "\n";
  testsupport::WriteWholeFile(dir / (name + ".cue"), cue);
  return dir / (name + ".cue");
}

// The 2048 bytes of logical sector `sector` of an open reader.
std::string LogicalSector(OrvekFile &cue, uint32_t sector) {
  std::string bytes(2048, '\0');
  if (cue.Seek(int64_t(sector) * 2048, 0) != 0 || cue.Read(bytes.data(), bytes.size()) != bytes.size())
    return "unread";
  return bytes;
}

// Remarks that measure the run between the sessions (the lead-out's
// length, the next lead-in's and pregap's: 6750 + 4500 + 150 sectors), as
// sheets made of one file per track carry them.
const char kLengthRemark[] = "REM LEAD-OUT 01:30:00\n";
const char kLengthOpening[] = "REM LEAD-IN 01:00:00\nREM PREGAP 00:02:00\n";

// Either way, with no remark, with this program's remark of where the
// lead-out begins, or with remarks of the length form.
TEST(SheetSessions, TheDataSessionsVolumeTellsWhetherTheRunBetweenSessionsIsStored) {
  testsupport::ScratchDir dir;
  const std::string volume = VolumeFrom(kDisc);
  const struct {
    const char *name;
    uint32_t gap;   // sectors stored between the sessions
    uint32_t shift; // session 2's disc addresses less its stored sectors'
    const char *remark = "";
    const char *opening = "";
  } cases[] = {
      {"stored", 11400, 0},
      {"back-to-back", 0, 11400},
      {"stored-place", 11400, 0, "REM LEAD-OUT 00:07:00\n"},
      {"stored-length", 11400, 0, kLengthRemark, kLengthOpening},
      {"back-to-back-length", 0, 11400, kLengthRemark, kLengthOpening},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteEnhancedCd(dir, c.name, c.gap, volume, kDisc, c.remark, false, c.opening);
    OrvekCUEFile cue;
    ASSERT_TRUE(cue.Open(path.c_str(), "rb")) << cue.ErrorText;
    EXPECT_EQ(cue.SessionLayoutError, "");
    EXPECT_EQ(cue.SheetLeadOut(1), kLeadOut);
    EXPECT_EQ(cue.SessionShift(2), c.shift);
    EXPECT_TRUE(SheetEndsSessions(cue));
    EXPECT_EQ(UnplacedSheetSessions(cue), "");
    // Session 1's last track ends at its lead-out, not at the volume.
    const TrackSpan last = TrackSpanOf(cue, 1, cue.File, cue.SectorCount);
    EXPECT_EQ(last.start, kSound1);
    EXPECT_EQ(last.end, kLeadOut);
    // Session 2 is mounted (the last data session), its file read at its
    // disc address; the run between the sessions reads as zeros.
    EXPECT_EQ(LogicalSector(cue, kDisc + 20), std::string(2048, 'D'));
    EXPECT_EQ(LogicalSector(cue, kLeadOut + 100), std::string(2048, '\0'));
    EXPECT_EQ(cue.Length, uint64_t(kDisc + 24) * 2048);
  }
}

// A third session lies the shorter run of a later session (6900 sectors)
// behind the second one's lead-out; back to back in the BIN, each session
// runs further ahead of its stored sectors.
TEST(SheetSessions, ALaterSessionFollowsTheShorterRun) {
  testsupport::ScratchDir dir;
  const uint32_t third = kDisc + 24 + 6900;
  const std::string sound = testsupport::AudioTrack(kLeadOut, 1);
  testsupport::WriteWholeFile(dir / "three.bin", sound + testsupport::EncodeDataTrack(VolumeFrom(kDisc), kDisc) +
                                                     testsupport::EncodeDataTrack(VolumeFrom(third), third));
  testsupport::WriteWholeFile(dir / "three.cue",
                              "FILE \"three.bin\" BINARY\nREM SESSION 01\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                              "REM SESSION 02\nTRACK 02 MODE1/2352\nINDEX 01 00:07:00\n"
                              "REM SESSION 03\nTRACK 03 MODE1/2352\nINDEX 01 00:07:24\n");
  OrvekCUEFile cue;
  ASSERT_TRUE(cue.Open((dir / "three.cue").c_str(), "rb")) << cue.ErrorText;
  EXPECT_EQ(cue.SessionLayoutError, "");
  EXPECT_EQ(cue.SheetLeadOut(1), kLeadOut);
  EXPECT_EQ(cue.SheetLeadOut(2), kLeadOut + 24);
  EXPECT_EQ(cue.SessionShift(2), 11400u);
  EXPECT_EQ(cue.SessionShift(3), 11400u + 6900u);
  // The last session is mounted: its file at its disc address.
  EXPECT_EQ(LogicalSector(cue, third + 20), std::string(2048, 'D'));
}

// A disc of data sessions read into one BIN: each session's volume of 24
// sectors (VolumeFrom) at the disc address a recorder gives it, the runs
// between them stored as zeros (a hole). The BIN's path.
std::string WriteDataSessions(const testsupport::ScratchDir &dir, const std::string &name,
                              const std::vector<uint32_t> &starts) {
  std::ofstream bin(dir / name, std::ios::binary);
  for (uint32_t start : starts) {
    const std::string data = testsupport::EncodeDataTrack(VolumeFrom(start), start);
    bin.seekp(std::streamoff(start) * 2352);
    bin.write(data.data(), std::streamsize(data.size()));
  }
  return dir / name;
}

// A BIN of several sessions is read as the sheet of those sessions reads
// it, its last data session mounted and every sector at its disc address,
// bare or beside its sheet, whether it stores the runs between the
// sessions or keeps the sessions back to back: an Enhanced CD's, and a
// disc of two or three data sessions read into one file. Its tracks for a
// burn are those sessions, placed as the sheet's are. Before, the bare
// back-to-back BIN and the BIN beside its back-to-back sheet were read
// from the volume on (its root far past the file's end), and a BIN of data
// sessions as its first session alone, the rest as one audio track.
TEST(SheetSessions, ABinOfSeveralSessionsIsReadAsItsSheetReadsIt) {
  testsupport::ScratchDir dir;
  const uint32_t second = 24 + 11400, third = second + 24 + 6900;
  WriteEnhancedCd(dir, "stored", 11400, VolumeFrom(kDisc), kDisc);
  WriteEnhancedCd(dir, "joined", 0, VolumeFrom(kDisc), kDisc);
  std::filesystem::copy_file(dir / "stored.bin", dir / "bare-stored.bin");
  std::filesystem::copy_file(dir / "joined.bin", dir / "bare-joined.bin");
  WriteEnhancedCd(dir, "remark", 11400, VolumeFrom(kDisc), kDisc, "REM LEAD-OUT 00:07:00\n");
  const struct {
    std::string bin;
    uint32_t mounted;               // the disc address of the mounted session's track
    std::vector<int32_t> sessions;  // of each track its sectors show
    std::vector<uint32_t> leadOuts; // the stored sector of each session's lead-out
    std::vector<uint32_t> shifts;   // per session
  } cases[] = {
      {dir / "stored.bin", kDisc, {1, 1, 2}, {kLeadOut, 0}, {0, 0}},
      {dir / "bare-stored.bin", kDisc, {1, 2}, {kLeadOut, 0}, {0, 0}},
      {dir / "remark.bin", kDisc, {1, 1, 2}, {kLeadOut, 0}, {0, 0}},
      {dir / "joined.bin", kDisc, {1, 1, 2}, {kLeadOut, 0}, {0, 11400}},
      {dir / "bare-joined.bin", kDisc, {1, 2}, {kLeadOut, 0}, {0, 11400}},
      {WriteDataSessions(dir, "two.bin", {0, second}), second, {1, 2}, {24, 0}, {0, 0}},
      {WriteDataSessions(dir, "three.bin", {0, second, third}), third, {1, 2, 3}, {24, second + 24, 0}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bin);
    OrvekBINFile bin;
    ASSERT_TRUE(bin.Open(c.bin.c_str(), "rb"));
    EXPECT_TRUE(bin.ServesDiscAddresses());
    // The last session's descriptors, its file at its disc address.
    EXPECT_TRUE(LogicalSector(bin, 16) == VolumeFrom(c.mounted).substr(16 * 2048, 2048));
    EXPECT_TRUE(LogicalSector(bin, c.mounted + 20) == std::string(2048, 'D'));
    EXPECT_EQ(bin.Length, uint64_t(c.mounted + 24) * 2048);
    uint64_t failed = 0;
    const std::unique_ptr<OrvekCUEFile> tracks = RawBinTracks(c.bin.c_str(), bin, &failed);
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(size_t(tracks->Tracks.GetCount()), c.sessions.size());
    for (size_t i = 0; i < c.sessions.size(); ++i)
      EXPECT_EQ(tracks->Tracks[int(i)].Session, c.sessions[i]) << "track " << i + 1;
    EXPECT_EQ(tracks->SessionLeadOuts, c.leadOuts);
    EXPECT_EQ(tracks->SessionShifts, c.shifts);
    EXPECT_TRUE(SheetEndsSessions(*tracks));
  }
}

// Where the sheet cannot tell, it opens as it always did, its sessions
// numbered as the data file numbers them, and a burn has the reason; a
// remark is taken as it stands.
TEST(SheetSessions, ASessionThatCannotBePlacedIsNamedWithTheReason) {
  testsupport::ScratchDir dir;
  const struct {
    const char *name;
    std::string path;
    const char *why; // "" when it is placed
  } cases[] = {
      // A volume of its own addresses, not the disc's.
      {"own-addresses", WriteEnhancedCd(dir, "own", 0, VolumeFrom(0), 0),
       "Session 2 of the CUE sheet starts at 00:07:00 of its data file, and no remark says where session 1 ends: "
       "its volume gives no disc addresses"},
      // A volume of the file's numbers, with no room for the run between.
      {"short-run", WriteEnhancedCd(dir, "short", 1000, VolumeFrom(kLeadOut + 1000), kLeadOut + 1000),
       "Session 2 of the CUE sheet starts at 00:20:25 of its data file, and no remark says where session 1 ends: "
       "the run a recorder leaves between two sessions (11400 sectors) does not fit before it"},
      {"audio-second", WriteEnhancedCd(dir, "audio", 0, "", 0, "", true),
       "Session 2 of the CUE sheet starts with an audio track"},
      {"remark", WriteEnhancedCd(dir, "remark", 11400, VolumeFrom(kDisc), kDisc, "REM LEAD-OUT 00:07:00\n"), ""},
      // Remarks that measure a run of 11400 sectors, 1000 of them stored.
      {"short-measured-run",
       WriteEnhancedCd(dir, "measured", 1000, VolumeFrom(kLeadOut + 1000), kLeadOut + 1000, kLengthRemark, false,
                       kLengthOpening),
       "Session 2 of the CUE sheet starts at 00:20:25 of its data file, and no remark says where session 1 ends: "
       "the run its remarks put between two sessions (11400 sectors) does not fit before it"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OrvekCUEFile cue;
    // A sheet of sound alone mounts no session.
    EXPECT_EQ(cue.Open(c.path.c_str(), "rb"), std::string(c.name) != "audio-second") << cue.ErrorText;
    EXPECT_EQ(cue.SessionShift(2), 0u);
    EXPECT_EQ(cue.SessionLayoutError.rfind(c.why, 0), 0u) << cue.SessionLayoutError;
    if (std::string(c.why).empty()) {
      EXPECT_EQ(cue.SheetLeadOut(1), kLeadOut);
      EXPECT_TRUE(SheetEndsSessions(cue));
      continue;
    }
    EXPECT_EQ(cue.SheetLeadOut(1), 0u);
    EXPECT_FALSE(SheetEndsSessions(cue));
    EXPECT_EQ(UnplacedSheetSessions(cue).rfind(c.why, 0), 0u) << UnplacedSheetSessions(cue);
  }
}

} // namespace
