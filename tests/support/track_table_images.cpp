/*
 * Models a CD as a list of tracks of raw sectors with start LBAs, pregaps and session numbers, and
 * writes that model out as disc images: several CUE/BIN layouts, CCD with IMG and SUB, MDS with
 * MDF, and NRG. MakeDisc places tracks, jumping over the run between sessions through
 * NextSessionStart, and each writer derives where every track lies in its data file from the
 * model. Other helpers alter written images afterwards, by cutting their data or removing track
 * 1's pregap, or write CUE sheets with impossible track orders along with the message expected for
 * each.
 */
#include "support/track_table_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/sector_encoding.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace testsupport {

namespace {

// Frames to MM:SS:FF at 75 frames a second and 4500 a minute: 4650 gives "01:02:00". Minutes are
// not wrapped.
std::string Msf(uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, (frames / 75) % 60, frames % 75);
  return text;
}

// The sector of the data file at which track i is stored: its LBA, or
// where the sessions are kept back to back, its LBA less the runs between
// the sessions before it.
uint32_t StoredStart(const DiscModel &disc, size_t i, bool backToBack) {
  // With backToBack false the loop does not run. Otherwise each session boundary up to track i
  // takes away the run from the earlier session's lead-out to the later track's start. For
  // example, a lead-out at 1000 and a session 2 track at 12400 leave that track stored at 1000.
  uint32_t unstored = 0;
  for (size_t k = 1; backToBack && k <= i; ++k)
    if (disc.tracks[k].session != disc.tracks[k - 1].session)
      unstored += disc.tracks[k].start - disc.LeadOut(disc.tracks[k - 1].session);
  return disc.tracks[i].start - unstored;
}

// Writes the disc's sectors from LBA 0 to the last lead-out as one file,
// leaving the gaps between sessions as holes, or, backToBack, with nothing
// of them.
void WriteFlatData(const DiscModel &disc, const std::string &path, uint32_t sectorBytes = kRawSectorBytes,
                   bool backToBack = false) {
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const DiscTrack &t = disc.tracks[i];
    // Seeking past the end and writing leaves the skipped part reading as zeros, which is how the
    // gaps between sessions stay empty.
    ASSERT_EQ(std::fseek(file, long(StoredStart(disc, i, backToBack)) * sectorBytes, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(t.raw.data(), 1, t.raw.size(), file), t.raw.size());
  }
  std::fclose(file);
  // Only raw-sector files are extended to the final lead-out; files of other sector sizes end
  // after the last track's data.
  if (sectorBytes == kRawSectorBytes && !disc.tracks.empty()) {
    // The file ends at the last lead-out even when it is a hole.
    const size_t last = disc.tracks.size() - 1;
    // The last track's stored start plus its distance to the final lead-out: stored at 1000 with
    // LBA 12400 and a lead-out at 12900 gives 1500 sectors.
    const uint32_t end = StoredStart(disc, last, backToBack) + disc.LeadOut(disc.Sessions()) - disc.tracks[last].start;
    ASSERT_EQ(truncate(path.c_str(), off_t(end) * kRawSectorBytes), 0);
  }
}

// The control nibble of the Q channel, 4 for a data track and 0 for audio. The CCD, MDS and NRG
// writers all take it from here.
uint8_t Control(const DiscTrack &t) { return t.audio ? 0x00 : 0x04; }

// A data track whose first sector's header says Mode 2.
bool IsMode2(const DiscTrack &t) { return !t.audio && t.raw.size() > 15 && t.raw[15] == 2; }

// Bytes an NRG keeps of each sector of the track.
uint32_t StoredNrgSectorBytes(const DiscTrack &t) {
  // Audio keeps whole raw sectors, Mode 2 drops the 16 bytes of sync and header, and Mode 1 keeps
  // only its 2048 user bytes.
  return t.audio ? kRawSectorBytes : IsMode2(t) ? kRawSectorBytes - 16 : 2048;
}

// Track numbers are positions in tracks plus one. The result is 0 when no track belongs to the
// session.
uint32_t FirstTrackOf(const DiscModel &disc, uint32_t session) {
  for (size_t i = 0; i < disc.tracks.size(); ++i)
    if (disc.tracks[i].session == session)
      return uint32_t(i + 1);
  return 0;
}

// The last match wins, so this is the highest-numbered track of the session, or 0 when there is
// none.
uint32_t LastTrackOf(const DiscModel &disc, uint32_t session) {
  uint32_t last = 0;
  for (size_t i = 0; i < disc.tracks.size(); ++i)
    if (disc.tracks[i].session == session)
      last = uint32_t(i + 1);
  return last;
}

} // namespace

// The last track's session serves as the count, which holds when sessions run 1, 2 and on in
// order.
uint32_t DiscModel::Sessions() const { return tracks.empty() ? 0 : tracks.back().session; }

// One past the last sector of the session's last track in list order, or 0 for a session without
// tracks.
uint32_t DiscModel::LeadOut(uint32_t session) const {
  uint32_t end = 0;
  for (const DiscTrack &t : tracks)
    if (t.session == session)
      end = t.start + t.Length();
  return end;
}

// Any LBA outside every track, such as one in the run between sessions, reads as a zero sector.
std::string DiscModel::RawSector(uint32_t lba) const {
  for (const DiscTrack &t : tracks)
    if (lba >= t.start && lba < t.start + t.Length())
      return t.raw.substr(size_t(lba - t.start) * kRawSectorBytes, kRawSectorBytes);
  return std::string(kRawSectorBytes, '\0');
}

// Wraps each 2048-byte block of iso into a raw Mode 1 sector numbered from lba. Sync and header
// come first and the user data sits at offset 16; then EncodeMode1Sector finishes the sector. A
// trailing partial block is dropped: 5000 bytes make two sectors.
std::string EncodeDataTrack(const std::string &iso, uint32_t lba) {
  std::string raw;
  const size_t sectors = iso.size() / 2048;
  raw.resize(sectors * kRawSectorBytes);
  for (size_t i = 0; i < sectors; ++i) {
    uint8_t *sector = reinterpret_cast<uint8_t *>(&raw[i * kRawSectorBytes]);
    WriteSyncAndHeader(sector, int64_t(lba + i), 1);
    std::memcpy(sector + 16, iso.data() + i * 2048, 2048);
    EncodeMode1Sector(sector);
  }
  return raw;
}

// A seeded linear congruential sequence; each byte is taken from bits 16 to 23 of the state.
std::string AudioTrack(uint32_t sectors, uint32_t seed) {
  std::string raw(size_t(sectors) * kRawSectorBytes, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char &c : raw) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return raw;
}

// A track with start 0 is placed right after the previous one. When the session number changes,
// the next start first moves to NextSessionStart of the previous end. An explicit start is kept as
// given, and the tracks after it follow on from it.
DiscModel MakeDisc(const std::vector<DiscTrack> &tracks) {
  DiscModel disc;
  uint32_t next = 0, session = 1;
  // Taken by value, so a start can be filled in without changing the caller's list.
  for (DiscTrack t : tracks) {
    if (t.session != session) {
      next = NextSessionStart(next);
      session = t.session;
    }
    if (t.start == 0)
      t.start = next;
    next = t.start + t.Length();
    disc.tracks.push_back(t);
  }
  return disc;
}

namespace {

// How a one-file sheet keeps a disc of several sessions (or of one, begun
// before its first track).
enum class CueLayout {
  // Sessions sit at their LBAs in the bin, with the runs between them as holes; only REM SESSION
  // lines mark them.
  GapStored,
  // Adds a REM LEAD-OUT line with each earlier session's lead-out position.
  GapStoredWithLeadOuts,
  // Sessions follow one another in the bin with nothing of the runs between them.
  BackToBack,
  // The runs stay in the bin, and remarks give the lead-out, lead-in and pregap lengths of each
  // run.
  GapStoredWithLengths,
  // The same length remarks, with the sessions packed back to back.
  BackToBackWithLengths,
  // The bin starts with kEarlySectors zero sectors before LBA 0.
  BegunEarly
};

// The sectors before LBA 0 that a copy begun at -150 holds.
constexpr uint32_t kEarlySectors = 150;

// The bin is written first, then for BegunEarly rewritten with the zero sectors in front, which
// moves every index by that many frames.
std::string WriteCue(const DiscModel &disc, const std::string &folder, const std::string &name, CueLayout layout) {
  const std::string bin = folder + "/" + name + ".bin";
  const bool backToBack = layout == CueLayout::BackToBack || layout == CueLayout::BackToBackWithLengths,
             leadOuts = layout == CueLayout::GapStoredWithLeadOuts,
             lengths = layout == CueLayout::GapStoredWithLengths || layout == CueLayout::BackToBackWithLengths;
  const uint32_t early = layout == CueLayout::BegunEarly ? kEarlySectors : 0;
  WriteFlatData(disc, bin, kRawSectorBytes, backToBack);
  if (early != 0)
    WriteWholeFile(bin, std::string(size_t(early) * kRawSectorBytes, '\0') + ReadWholeFile(bin));
  std::string cue = "FILE \"" + name + ".bin\" BINARY\r\n";
  uint32_t session = 0;
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const DiscTrack &t = disc.tracks[i];
    // Session remarks appear only on discs of more than one session, so a one-session disc gives a
    // plain sheet.
    if (disc.Sessions() > 1 && t.session != session) {
      if (leadOuts && session != 0)
        cue += "REM LEAD-OUT " + Msf(disc.LeadOut(session)) + "\r\n";
      // The run to this track: lead-out, lead-in of 4500 sectors, pregap of 150.
      if (lengths && session != 0)
        cue += "REM LEAD-OUT " + Msf(t.start - disc.LeadOut(session) - 4650) + "\r\n";
      // Taken before session changes, so the lead-in and pregap remarks follow only the second and
      // later REM SESSION lines.
      const bool opening = lengths && session != 0;
      session = t.session;
      char line[32];
      std::snprintf(line, sizeof line, "REM SESSION %02u\r\n", session);
      cue += line;
      if (opening)
        cue += "REM LEAD-IN 01:00:00\r\nREM PREGAP 00:02:00\r\n";
    }
    char line[96];
    // Data tracks are always written as MODE1/2352 here, whatever their sector header says.
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\r\n", i + 1, t.audio ? "AUDIO" : "MODE1/2352");
    cue += line;
    const uint32_t stored = StoredStart(disc, i, backToBack) + early;
    // INDEX 00 comes for a track with a pregap, or for track 1 of a sheet begun early. In that
    // case it points at the file's start: stored 150 less early 150 gives 00:00:00.
    if (t.pregap || (i == 0 && early != 0)) {
      std::snprintf(line, sizeof line, "    INDEX 00 %s\r\n", Msf(stored - (i == 0 ? early : t.pregap)).c_str());
      cue += line;
    }
    std::snprintf(line, sizeof line, "    INDEX 01 %s\r\n", Msf(stored).c_str());
    cue += line;
  }
  const std::string path = folder + "/" + name + ".cue";
  WriteWholeFile(path, cue);
  return path;
}

} // namespace

std::string WriteCueImage(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::GapStored);
}

std::string WriteCueImageWithLeadOuts(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::GapStoredWithLeadOuts);
}

std::string WriteCueImageBackToBack(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::BackToBack);
}

std::string WriteCueImageWithLengthRemarks(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::GapStoredWithLengths);
}

std::string WriteCueImageBackToBackWithLengthRemarks(const DiscModel &disc, const std::string &folder,
                                                     const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::BackToBackWithLengths);
}

std::string WriteCueImageBegunEarly(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCue(disc, folder, name, CueLayout::BegunEarly);
}

namespace {

// Writes a CCD set. The IMG holds the flat data with session gaps as holes, and the SUB is
// zero-filled at 96 bytes per sector up to the last lead-out. The CCD text holds entries for the
// A0, A1 and A2 points and for each track of every session, then MODE and INDEX lines per track.
std::string WriteCcd(const DiscModel &disc, const std::string &folder, const std::string &name, bool indexZero) {
  WriteFlatData(disc, folder + "/" + name + ".img");
  // The subchannel file: 96 bytes per sector, all zero here (readers of the
  // image do not need it).
  FILE *sub = std::fopen((folder + "/" + name + ".sub").c_str(), "wb");
  // The SUB exists only if it could be opened; truncate then extends it with zeros to its full
  // size.
  if (sub) {
    std::fclose(sub);
    (void)truncate((folder + "/" + name + ".sub").c_str(), off_t(disc.LeadOut(disc.Sessions())) * 96);
  }
  std::string entries;
  int count = 0;
  auto entry = [&](uint32_t session, uint32_t point, uint32_t adr, uint32_t control, uint32_t pframes,
                   bool plainMinute) {
    char text[400];
    // A0 and A1 carry a track number in PMin, so their PSec and PFrame are 0; other points split
    // their frames into minutes, seconds and frames.
    const uint32_t pmin = plainMinute ? pframes : pframes / 4500, psec = plainMinute ? 0 : (pframes / 75) % 60,
                   pframe = plainMinute ? 0 : pframes % 75;
    std::snprintf(text, sizeof text,
                  "[Entry %d]\r\nSession=%u\r\nPoint=0x%02x\r\nADR=0x%02x\r\nControl=0x%02x\r\nTrackNo=0\r\n"
                  "AMin=0\r\nASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=%u\r\nPSec=%u\r\nPFrame=%u\r\n"
                  "PLBA=%d\r\n",
                  count++, session, point, adr, control, pmin, psec, pframe,
                  plainMinute ? int(pframes * 4500 - 150) : int(pframes) - 150);
    entries += text;
  };
  for (uint32_t s = 1; s <= disc.Sessions(); ++s) {
    const uint32_t first = FirstTrackOf(disc, s), last = LastTrackOf(disc, s);
    const uint8_t control = Control(disc.tracks[first - 1]);
    entry(s, 0xA0, 1, control, first, true);
    entry(s, 0xA1, 1, control, last, true);
    // Addresses are passed with 150 added, the two-second offset between LBA and absolute time.
    entry(s, 0xA2, 1, control, disc.LeadOut(s) + 150, false);
    for (uint32_t n = first; n <= last; ++n)
      entry(s, n, 1, Control(disc.tracks[n - 1]), disc.tracks[n - 1].start + 150, false);
  }
  // Built after the entries, so TocEntries can use the final count.
  std::string text = "[Summary]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" + std::to_string(count) +
                     "\r\nSessions=" + std::to_string(disc.Sessions()) +
                     "\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n";
  for (uint32_t s = 1; s <= disc.Sessions(); ++s)
    text += "[Session " + std::to_string(s) +
            "]\r\nPreGapMode=" + (disc.tracks[FirstTrackOf(disc, s) - 1].audio ? "0" : "1") + "\r\nPreGapSubC=0\r\n";
  text += entries;
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const DiscTrack &t = disc.tracks[i];
    text += "[TRACK " + std::to_string(i + 1) + "]\r\nMODE=" + (t.audio ? "0" : "1") + "\r\n";
    // Tracks that follow another in their session have only the pregap
    // the model gives them.
    if (indexZero && i > 0 && disc.tracks[i - 1].session == t.session)
      text += "INDEX 0=" + std::to_string(t.start - t.pregap) + "\r\n";
    text += "INDEX 1=" + std::to_string(t.start) + "\r\n";
  }
  const std::string path = folder + "/" + name + ".ccd";
  WriteWholeFile(path, text);
  return path;
}

} // namespace

std::string WriteCcdImage(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCcd(disc, folder, name, true);
}

std::string WriteCcdImageWithoutIndexZero(const DiscModel &disc, const std::string &folder, const std::string &name) {
  return WriteCcd(disc, folder, name, false);
}

// The MDS is laid out as a header, one 24-byte block per session at 88, then 80-byte entries for
// each session (A0, A1, A2, then one per track). An 8-byte extra block per track follows, then a
// 16-byte footer and the name "*.mdf". Every offset is worked out first so the buffer is sized
// once.
std::string WriteMdsImage(const DiscModel &disc, const std::string &folder, const std::string &name) {
  // The data file holds the tracks one after another, without gaps.
  std::string mdf;
  std::vector<uint64_t> offsets;
  for (const DiscTrack &t : disc.tracks) {
    offsets.push_back(mdf.size());
    mdf += t.raw;
  }
  WriteWholeFile(folder + "/" + name + ".mdf", mdf);

  const uint32_t sessions = disc.Sessions();
  const uint32_t sessionsAt = 88;
  std::vector<uint32_t> entryCount(sessions + 1);
  uint32_t totalEntries = 0;
  for (uint32_t s = 1; s <= sessions; ++s) {
    // Three point entries plus one per track: a session of tracks 2 to 4 has 6.
    entryCount[s] = 3 + LastTrackOf(disc, s) - FirstTrackOf(disc, s) + 1;
    totalEntries += entryCount[s];
  }
  const uint32_t entriesAt = sessionsAt + 24 * sessions;
  const uint32_t extrasAt = entriesAt + 80 * totalEntries;
  const uint32_t footerAt = extrasAt + 8 * uint32_t(disc.tracks.size());
  const uint32_t nameAt = footerAt + 16;
  std::string mds(nameAt + 6, '\0');
  uint8_t *m = reinterpret_cast<uint8_t *>(mds.data());
  std::memcpy(m, "MEDIA DESCRIPTOR", 16);
  m[16] = 1, m[17] = 3;
  put_le16(m + 20, uint16_t(sessions));
  put_le32(m + 80, sessionsAt);
  put_le32(m + footerAt, nameAt);
  std::memcpy(m + nameAt, "*.mdf", 6);
  uint32_t entry = entriesAt;
  for (uint32_t s = 1; s <= sessions; ++s) {
    uint8_t *block = m + sessionsAt + 24 * (s - 1);
    const uint32_t first = FirstTrackOf(disc, s), last = LastTrackOf(disc, s);
    // The session start is the first track's LBA less 150, stored as a signed value: -150 for a
    // session starting at LBA 0.
    put_le32(block + 0, uint32_t(int32_t(disc.tracks[first - 1].start) - 150));
    put_le32(block + 4, disc.LeadOut(s));
    put_le16(block + 8, uint16_t(s));
    block[10] = uint8_t(entryCount[s]);
    block[11] = 3;
    put_le16(block + 12, uint16_t(first));
    put_le16(block + 14, uint16_t(last));
    put_le32(block + 20, entry);
    // Fills the fields common to every entry at `entry` and moves on by 80. It returns the entry
    // so that track rows can add more.
    auto row = [&](uint32_t point, uint8_t adrControl, uint32_t pframes, bool plainMinute) {
      uint8_t *e = m + entry;
      e[2] = adrControl;
      e[4] = uint8_t(point);
      e[9] = uint8_t(plainMinute ? pframes : pframes / 4500);
      e[10] = uint8_t(plainMinute ? 0 : (pframes / 75) % 60);
      e[11] = uint8_t(plainMinute ? 0 : pframes % 75);
      entry += 80;
      return e;
    };
    const uint8_t firstControl = Control(disc.tracks[first - 1]);
    // ADR 1 goes in the high nibble, beside the control in the low one.
    row(0xA0, uint8_t(0x10 | firstControl), first, true);
    row(0xA1, uint8_t(0x10 | firstControl), last, true);
    row(0xA2, uint8_t(0x10 | firstControl), disc.LeadOut(s) + 150, false);
    for (uint32_t n = first; n <= last; ++n) {
      const DiscTrack &t = disc.tracks[n - 1];
      uint8_t *e = row(n, uint8_t(0x10 | Control(t)), t.start + 150, false);
      e[0] = t.audio ? 0xA9 : 0xAA;
      const uint32_t extra = extrasAt + 8 * (n - 1);
      // Each track entry points at its own extra block, with pregap then length, and at the shared
      // footer.
      put_le32(e + 12, extra);
      put_le16(e + 16, 2352);
      put_le32(e + 36, t.start);
      // Where the track's raw data begins in the MDF, since tracks are stored end to end.
      put_le64(e + 40, offsets[n - 1]);
      put_le32(e + 48, 1);
      put_le32(e + 52, footerAt);
      const bool firstOfSession = n == first;
      // A track's pregap lies in the data file at the end of the track
      // before it, which is that much shorter.
      const uint32_t nextPregap = n < last ? disc.tracks[n].pregap : 0;
      put_le32(m + extra, firstOfSession ? 150 : t.pregap);
      put_le32(m + extra + 4, t.Length() - nextPregap);
    }
  }
  const std::string path = folder + "/" + name + ".mds";
  WriteWholeFile(path, mds);
  return path;
}

// For CCD and MDS, truncates the data file to keptSectors raw sectors. For NRG, keeps track 1's
// 150-sector pregap plus keptSectors, moves the chunks up behind them and rewrites the footer's
// chunk offset. The NRG count of 2048 bytes a sector fits a Mode 1 first track.
void CutImageData(const std::string &imagePath, uint32_t keptSectors) {
  // The last four characters choose the kind, so the path must end in .ccd, .mds or .nrg.
  const std::string stem = imagePath.substr(0, imagePath.size() - 4), kind = imagePath.substr(imagePath.size() - 4);
  if (kind == ".ccd" || kind == ".mds") {
    const std::string data = stem + (kind == ".ccd" ? ".img" : ".mdf");
    ASSERT_EQ(truncate(data.c_str(), off_t(keptSectors) * kRawSectorBytes), 0) << data;
    return;
  }
  ASSERT_EQ(kind, ".nrg");
  std::string bytes = ReadWholeFile(imagePath);
  ASSERT_GE(bytes.size(), 12u);
  // The last 8 bytes are the footer's big-endian offset of the first chunk, as WriteNrgImage
  // writes it.
  const uint64_t chunksAt = get_be64(reinterpret_cast<const uint8_t *>(bytes.data() + bytes.size() - 8));
  // Track 1 is stored behind its 150-sector pregap, 2048 bytes a sector.
  const uint64_t kept = (uint64_t(150) + keptSectors) * 2048;
  ASSERT_LT(kept, chunksAt);
  std::string cut = bytes.substr(0, kept) + bytes.substr(chunksAt);
  put_be64(reinterpret_cast<uint8_t *>(cut.data() + cut.size() - 8), kept);
  WriteWholeFile(imagePath, cut);
}

// Writes two images for their data, joined.bin with packed sessions and mixed.bin, then four
// hand-made sheets over them that a reader should refuse, each with its expected message. The
// enhanced sheets place session 2 at frame 525 (00:07:00), so they assume an `enhanced` disc laid
// out that way.
std::vector<RefusedSheet> WriteSheetsWithTracksWithoutSectors(const std::string &folder, const DiscModel &enhanced,
                                                              const DiscModel &mixed) {
  WriteCueImageBackToBack(enhanced, folder, "joined");
  WriteCueImage(mixed, folder, "mixed");
  auto sheet = [&folder](const std::string &name, const std::string &bin, const std::string &tracks) {
    WriteWholeFile(folder + "/" + name, "FILE \"" + bin + "\" BINARY\n" + tracks);
    return folder + "/" + name;
  };
  auto track = [](int number, const char *mode, uint32_t at) {
    // These sheets use bare "\n" line ends, unlike the "\r\n" that WriteCue writes.
    return "  TRACK 0" + std::to_string(number) + " " + mode + "\n    INDEX 01 " + Msf(at) + "\n";
  };
  auto enhancedSheet = [&](const std::string &name, uint32_t secondTrack) {
    return sheet(name, "joined.bin",
                 "REM SESSION 01\n" + track(1, "AUDIO", 0) + track(2, "AUDIO", secondTrack) + "REM SESSION 02\n" +
                     track(3, "MODE1/2352", 525));
  };
  // Under the gap-stored layout, mixed's first track fills the bin from frame 0, so its length is
  // the frame where the audio starts.
  const uint32_t sound = mixed.tracks[0].Length(); // where the sound starts
  return {
      {enhancedSheet("late-track.cue", 600), "Session 2 of the CUE sheet starts at 00:07:00 of its data file, before "
                                             "track 2 of session 1 (at 00:08:00): nothing was written"},
      {enhancedSheet("empty-last-track.cue", 525), "Track 2 of the CUE sheet holds no sector: session 2 starts where "
                                                   "it does, at 00:07:00 of its data file: nothing was written"},
      {sheet("empty-track.cue", "mixed.bin",
             track(1, "MODE1/2352", 0) + track(2, "AUDIO", sound) + track(3, "AUDIO", sound)),
       "Track 2 of the CUE sheet holds no sector: track 3 starts where it does, at " + Msf(sound) +
           " of its data file: nothing was written"},
      {sheet("backwards.cue", "mixed.bin",
             track(1, "MODE1/2352", 0) + track(2, "AUDIO", sound + 100) + track(3, "AUDIO", sound)),
       "Track 3 of the CUE sheet starts at " + Msf(sound) + " of its data file, before track 2 (at " +
           Msf(sound + 100) + "): nothing was written"},
  };
}

// For CCD, inserts "INDEX 0=" equal to track 1's INDEX 1, giving it a pregap of zero. For MDS,
// finds session 1's entry for point 1 and sets the pregap in its extra block to 0. Either way, the
// file is rewritten whole.
void DropFirstTrackPregap(const std::string &imagePath) {
  std::string bytes = ReadWholeFile(imagePath);
  if (imagePath.ends_with(".ccd")) {
    const size_t track = bytes.find("[TRACK 1]\r\n");
    const size_t index = bytes.find("INDEX 1=", track);
    ASSERT_NE(track, std::string::npos);
    ASSERT_NE(index, std::string::npos);
    // The number between "INDEX 1=" (8 characters) and the "\r" that ends the line.
    const std::string start = bytes.substr(index + 8, bytes.find('\r', index) - index - 8);
    bytes.insert(index, "INDEX 0=" + start + "\r\n");
  } else {
    ASSERT_TRUE(imagePath.ends_with(".mds")) << imagePath;
    ASSERT_GE(bytes.size(), 84u);
    auto *m = reinterpret_cast<uint8_t *>(bytes.data());
    // Session 1's block, its entries, and track 1's extra block: pregap first.
    const uint8_t *session = m + get_le32(m + 80);
    const uint8_t *entry = m + get_le32(session + 20);
    // Walks at most the session's entry count, stopping at the entry whose point byte is 1.
    for (uint32_t e = 0; e < session[10] && entry[4] != 1; ++e)
      entry += 80;
    ASSERT_EQ(entry[4], 1);
    put_le32(m + get_le32(entry + 12), 0);
  }
  WriteWholeFile(imagePath, bytes);
}

std::string WriteNrgImage(const DiscModel &disc, const std::string &folder, const std::string &name) {
  // Sectors: track 1's 150-sector pregap is kept in the file, as recorders'
  // disc-at-once images do; Mode 1 tracks as 2048-byte sectors, Mode 2
  // tracks as 2336 (all but sync and header). A track's pregap (the last
  // sectors of the track before it in the model) belongs to the track from
  // its index 0 on, so it is stored in that track's sectors, as the reader
  // sizes it: a pregap behind a track of another kind keeps only what the
  // track's sectors hold of it.
  std::string body;
  // Byte offsets in body of each track's index 0, index 1 and end, which go into its DAOX entry.
  struct Place {
    uint64_t index0, index1, end;
  };
  std::vector<Place> places;
  // Copies sectors from to to of track t, stored in the layout of track kind: its sector size,
  // skipping 16 bytes for data.
  auto append = [&body](const DiscTrack &t, uint32_t from, uint32_t to, const DiscTrack &kind) {
    const uint32_t size = StoredNrgSectorBytes(kind);
    const uint32_t skipped = kind.audio ? 0 : 16;
    for (uint32_t k = from; k < to; ++k)
      body += t.raw.substr(size_t(k) * kRawSectorBytes + skipped, size);
  };
  // The sectors of the pregap a track takes from the end of the one before.
  auto pregapOf = [&disc](size_t i) {
    // No pregap for track 1, for a track that opens a session, or past the last track. Otherwise
    // it is clamped to the earlier track's length.
    if (i == 0 || i >= disc.tracks.size() || disc.tracks[i - 1].session != disc.tracks[i].session)
      return 0u;
    return std::min(disc.tracks[i].pregap, disc.tracks[i - 1].Length());
  };
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const DiscTrack &t = disc.tracks[i];
    Place p{};
    p.index0 = body.size();
    if (i == 0)
      body.append(size_t(150) * StoredNrgSectorBytes(t), '\0');
    const DiscTrack &before = disc.tracks[i == 0 ? 0 : i - 1];
    // For track 1, before is the track itself and pregapOf(0) is 0, so nothing is appended.
    append(before, before.Length() - pregapOf(i), before.Length(), t);
    p.index1 = body.size();
    // A track's own sectors stop where the next track's pregap begins: a 1000-sector track before
    // a 150-sector pregap stores 850.
    append(t, 0, t.Length() - pregapOf(i + 1), t);
    p.end = body.size();
    places.push_back(p);
  }
  const uint64_t chunksAt = body.size();
  // Each chunk is a 4-character id, a big-endian 32-bit payload length, then the payload.
  auto chunk = [&](const char *id, const std::string &payload) {
    uint8_t head[8];
    std::memcpy(head, id, 4);
    put_be32(head + 4, uint32_t(payload.size()));
    body.append(reinterpret_cast<char *>(head), 8);
    body += payload;
  };
  // Each session gets its own CUEX, DAOX and SINF chunks, in that order, before the closing MTYP
  // and END! chunks.
  for (uint32_t s = 1; s <= disc.Sessions(); ++s) {
    const uint32_t first = FirstTrackOf(disc, s), last = LastTrackOf(disc, s);
    std::string cuex;
    auto cue = [&](uint8_t controlAdr, uint8_t track, uint8_t index, int32_t lba) {
      uint8_t e[8] = {controlAdr, track, index, 0};
      put_be32(e + 4, uint32_t(lba));
      cuex.append(reinterpret_cast<char *>(e), 8);
    };
    // Track numbers in BCD: 12 becomes 0x12.
    const auto bcd = [](uint32_t n) { return uint8_t((n / 10) << 4 | (n % 10)); };
    const uint8_t firstCa = uint8_t(Control(disc.tracks[first - 1]) << 4 | 1);
    // The first entry of the session, track 0 index 0, lies at the first track's LBA less 150.
    cue(firstCa, 0, 0, int32_t(disc.tracks[first - 1].start) - 150);
    for (uint32_t n = first; n <= last; ++n) {
      const DiscTrack &t = disc.tracks[n - 1];
      const uint8_t ca = uint8_t(Control(t) << 4 | 1);
      // Index 0 lies 150 sectors before a session's first track and t.pregap before later tracks.
      cue(ca, bcd(n), 0, int32_t(t.start) - int32_t(n == first ? 150 : t.pregap));
      cue(ca, bcd(n), 1, int32_t(t.start));
    }
    // Track 0xAA marks the lead-out at the session's end LBA.
    cue(uint8_t(Control(disc.tracks[last - 1]) << 4 | 1), 0xAA, 1, int32_t(disc.LeadOut(s)));
    chunk("CUEX", cuex);

    // A 22-byte head whose bytes 20 and 21 hold the first and last track numbers. Its first 4
    // bytes get the chunk's total size once the entries are appended.
    std::string daox(22, '\0');
    daox[20] = char(first);
    daox[21] = char(last);
    for (uint32_t n = first; n <= last; ++n) {
      const DiscTrack &t = disc.tracks[n - 1];
      uint8_t e[42] = {};
      put_be16(e + 12, uint16_t(StoredNrgSectorBytes(t)));
      // The mode code is chosen by the kind of track: audio, Mode 2, or otherwise Mode 1.
      e[14] = t.audio ? 7 : IsMode2(t) ? 3 : 0;
      e[17] = 1;
      put_be64(e + 18, places[n - 1].index0);
      put_be64(e + 26, places[n - 1].index1);
      put_be64(e + 34, places[n - 1].end);
      daox.append(reinterpret_cast<char *>(e), 42);
    }
    put_be32(reinterpret_cast<uint8_t *>(daox.data()), uint32_t(daox.size()));
    chunk("DAOX", daox);
    std::string sinf(4, '\0');
    put_be32(reinterpret_cast<uint8_t *>(sinf.data()), last - first + 1);
    chunk("SINF", sinf);
  }
  std::string mtyp(4, '\0');
  put_be32(reinterpret_cast<uint8_t *>(mtyp.data()), 1);
  chunk("MTYP", mtyp);
  chunk("END!", "");
  uint8_t footer[12];
  std::memcpy(footer, "NER5", 4);
  // The footer points at the first chunk, which is where CutImageData reads it.
  put_be64(footer + 4, chunksAt);
  body.append(reinterpret_cast<char *>(footer), 12);
  const std::string path = folder + "/" + name + ".nrg";
  WriteWholeFile(path, body);
  return path;
}

} // namespace testsupport
