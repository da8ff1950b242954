// The CUE sheet of a disc read into one BIN, made from the drive's track
// list and full TOC: a session that ends the standard run before a data
// session gets no remark (the sheet reader finds the data session by its
// volume, and peers that take the remark for the lead-out's length are not
// misled); any other end keeps the remark of where its lead-out begins.
// Each track's control bits become its FLAGS, as its type reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/cue_sheet.h"
#include "engine/image/cue_sheet_writer.h"
#include "gui/dialogs/disc_cue_sheet.h"
#include "platform/byte_order.h"

namespace {

// One track of a disc: its session, CONTROL nibble and start.
struct Track {
  uint8_t session;
  uint8_t control;
  uint32_t start;
};

// The READ TOC format 2 answer of tracks, each session's lead-out at the
// LBA leadOuts gives.
std::vector<uint8_t> FullToc(const std::vector<Track> &tracks, const std::vector<uint32_t> &leadOuts) {
  std::vector<uint8_t> toc(4);
  auto descriptor = [&toc](uint8_t session, uint8_t control, uint8_t point, uint32_t frames, bool plainMinute) {
    const uint8_t d[11] = {session,
                           uint8_t(control << 4 | 1),
                           0,
                           point,
                           0,
                           0,
                           0,
                           0,
                           uint8_t(plainMinute ? frames : frames / 4500),
                           uint8_t(plainMinute ? 0 : frames / 75 % 60),
                           uint8_t(plainMinute ? 0 : frames % 75)};
    toc.insert(toc.end(), d, d + 11);
  };
  for (uint8_t s = 1; s <= leadOuts.size(); ++s) {
    uint8_t first = 0, last = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i].session == s) {
        first = first ? first : uint8_t(i + 1);
        last = uint8_t(i + 1);
      }
    descriptor(s, tracks[first - 1].control, 0xA0, first, true);
    descriptor(s, tracks[last - 1].control, 0xA1, last, true);
    descriptor(s, tracks[last - 1].control, 0xA2, leadOuts[s - 1] + 150, false);
    for (uint8_t n = first; n <= last; ++n)
      descriptor(s, tracks[n - 1].control, n, tracks[n - 1].start + 150, false);
  }
  put_be16(toc.data(), uint16_t(toc.size() - 2));
  toc[2] = 1;
  toc[3] = uint8_t(leadOuts.size());
  return toc;
}

std::string SheetOf(const std::vector<Track> &tracks, const std::vector<uint32_t> &leadOuts) {
  _Array<_CDC_TOC_DESC> list(186);
  for (size_t i = 0; i < tracks.size(); ++i) {
    _CDC_TOC_DESC entry;
    entry.control = tracks[i].control;
    entry.track_number = uint8_t(i + 1);
    entry.start_lba = tracks[i].start;
    list.Add(entry);
  }
  const std::vector<uint8_t> toc = FullToc(tracks, leadOuts);
  const DiscCueSheet sheet = BuildDiscCueSheet("disc.bin", list, toc.data(), toc.size(),
                                               [](uint32_t lba) { return uint8_t(lba < 20000 ? 1 : 3); });
  EXPECT_TRUE(sheet.Complete);
  return sheet.Text;
}

std::string TrackLines(unsigned number, const char *type, const char *start, const char *flags = "") {
  char text[160];
  std::snprintf(text, sizeof text, "   TRACK %02u %s\r\n%s%s%s      INDEX 01 %s\r\n", number, type,
                *flags ? "      FLAGS " : "", flags, *flags ? "\r\n" : "", start);
  return text;
}

TEST(DiscCueSheet, ASessionEndedTheStandardRunBeforeADataSessionNeedsNoRemark) {
  const std::string file = "FILE \"disc.bin\" BINARY\r\n", one = "REM SESSION 01\r\n", two = "REM SESSION 02\r\n";
  const std::string sound = TrackLines(1, "AUDIO", "00:00:00") + TrackLines(2, "AUDIO", "00:03:00");
  const struct {
    const char *what;
    std::vector<Track> tracks;
    std::vector<uint32_t> leadOuts;
    std::string sheet;
  } cases[] = {
      {"an Enhanced CD",
       {{1, 0, 0}, {1, 0, 225}, {2, 4, 11925}},
       {525, 11949},
       file + one + sound + two + TrackLines(3, "MODE1/2352", "02:39:00")},
      {"three data sessions, the later run shorter",
       {{1, 4, 0}, {2, 4, 11925}, {3, 4, 18849}},
       {525, 11949, 18873},
       file + one + TrackLines(1, "MODE1/2352", "00:00:00") + two + TrackLines(2, "MODE1/2352", "02:39:00") +
           "REM SESSION 03\r\n" + TrackLines(3, "MODE1/2352", "04:11:24")},
      {"a run longer than a recorder leaves",
       {{1, 0, 0}, {1, 0, 225}, {2, 4, 12000}},
       {525, 12024},
       file + one + sound + "REM LEAD-OUT 00:07:00\r\n" + two + TrackLines(3, "MODE1/2352", "02:40:00")},
      {"a session opening with sound",
       {{1, 4, 0}, {2, 0, 11925}},
       {525, 11949},
       file + one + TrackLines(1, "MODE1/2352", "00:00:00") + "REM LEAD-OUT 00:07:00\r\n" + two +
           TrackLines(2, "AUDIO", "02:39:00")},
      {"a data session of no mode READ HEADER names",
       {{1, 0, 0}, {2, 4, 20025}},
       {8625, 20049},
       file + one + TrackLines(1, "AUDIO", "00:00:00") + "REM LEAD-OUT 01:55:00\r\n" + two + "   TRACK 02\r\n" +
           "      INDEX 01 04:27:00\r\n"},
      // Copy permitted on any track; pre-emphasis and four channels on
      // sound alone (a data track's bit 0 says it was recorded in packets).
      {"the control bits",
       {{1, 6, 0}, {1, 7, 300}, {1, 3, 400}, {1, 8, 500}, {1, 0xB, 600}},
       {700},
       file + one + TrackLines(1, "MODE1/2352", "00:00:00", "DCP") + TrackLines(2, "MODE1/2352", "00:04:00", "DCP") +
           TrackLines(3, "AUDIO", "00:05:25", "DCP PRE") + TrackLines(4, "AUDIO", "00:06:50", "4CH") +
           TrackLines(5, "AUDIO", "00:08:00", "DCP 4CH PRE")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sheet = SheetOf(c.tracks, c.leadOuts);
    EXPECT_EQ(sheet, c.sheet);
    if (sheet.find("TRACK 02\r\n") != std::string::npos)
      continue; // a track of no type, which the reader refuses
    // The sheet reader takes each track's flags back.
    std::string dataFile, error;
    _Array<_CUE_TRACK_INFO> rows(28);
    ASSERT_TRUE(ParseCueSheet(sheet.c_str(), sheet.size(), "/discs/disc.cue", dataFile, rows, error)) << error;
    ASSERT_EQ(rows.GetCount(), int(c.tracks.size()));
    for (int i = 0; i < rows.GetCount(); ++i)
      EXPECT_EQ(rows[i].Flags, CueFlagsOfControl(c.tracks[size_t(i)].control)) << "track " << i + 1;
  }
}

} // namespace
