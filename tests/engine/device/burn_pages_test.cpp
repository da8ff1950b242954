// The parameter data of burns, byte for byte: write parameters pages, the
// cue sheets of CUE images, track-table sessions and appended sessions, and
// the streaming request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/image/cue_file.h"

namespace {

std::string Hex(const uint8_t *bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i && i % 8 == 0)
      out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

_CUE_TRACK_INFO Track(uint32_t mode, uint32_t start, uint32_t pregap = 0, uint32_t flags = 0) {
  _CUE_TRACK_INFO t{};
  t.Mode = mode;
  t.StartSector = start;
  t.StartMinute = uint8_t(start / 4500);
  t.StartSecond = uint8_t(start / 75 % 60);
  t.StartFrame = uint8_t(start % 75);
  t.Pregap = pregap;
  t.Flags = flags;
  return t;
}

TEST(BurnPages, WritePageCarriesTheFieldsAndThePause) {
  uint8_t list[kWriteParametersLength];
  BuildWriteParameters(list, 0x60, 0xC5, 10, 16);
  EXPECT_EQ(Hex(list, 60), "0000000000000000 053260c50a100000 0000000000000096 0000000000000000 "
                           "0000000000000000 0000000000000000 0000000000000000 00000800")
      << "page 5, incremental, Mode 2 Form 1 with its subheader";
  BuildWriteParameters(list, 0x42, 0x04, 0, 0);
  EXPECT_EQ(list[10], 0x42);
  EXPECT_EQ(list[11], 0x04);
  EXPECT_EQ(list[58], 0);
}

TEST(BurnPages, OneModeOneTrackCueSheet) {
  OrvekCUEFile cue;
  cue.Tracks.Add(Track(CUE_MODE_1, 0));
  uint8_t sheet[kCueSheetBytes];
  const size_t n = BuildCueFileSheet(cue, 1000, 0, sheet);
  ASSERT_EQ(n, 32u);
  // Lead-out at 1000 + 150 frames = 00:15:25.
  EXPECT_EQ(Hex(sheet, n), "4100001400000000 4101001100000000 4101011100000200 01aa010100000f19");
}

// Stored sectors before track 1's INDEX 01. A copy that starts 150
// sectors before the disc's first track: those sectors go into the gap
// before it, and the disc counts from the track. A hidden first track
// (sound from the file's first sector): every stored sector goes onto the
// disc from LBA 0, track 1's index 0 from the lead-in gap on, its index 1
// where the sheet puts it.
TEST(BurnPages, SectorsStoredBeforeTheFirstIndexOne) {
  const struct {
    const char *name;
    uint32_t mode1, start1, start2, sectors, before;
    const char *hex;
  } cases[] = {
      // Track 1 at 00:02:00, track 2 (no pregap) at 300 + 150 frames =
      // 00:06:00, the lead-out at 1000 + 150 frames = 00:15:25.
      {"copy from -150", CUE_MODE_1, 150, 450, 1150, 150,
       "4100001400000000 4101001100000000 4101011100000200 0102000000000600 0102010000000600 01aa010100000f19"},
      // Track 1's index 1 at 600 + 150 frames = 00:10:00, track 2 at 1050 +
      // 150 = 00:16:00, the lead-out at 1500 + 150 = 00:22:00.
      {"hidden first track", CUE_MODE_AUDIO, 600, 1050, 1500, 0,
       "0100000100000000 0101000000000000 0101010000000a00 0102000000001000 0102010000001000 01aa010100001600"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OrvekCUEFile cue;
    cue.Tracks.Add(Track(c.mode1, c.start1));
    cue.Tracks.Add(Track(CUE_MODE_AUDIO, c.start2));
    uint8_t sheet[kCueSheetBytes];
    const size_t n = BuildCueFileSheet(cue, c.sectors, c.before, sheet);
    ASSERT_EQ(n, 48u);
    EXPECT_EQ(Hex(sheet, n), c.hex);
  }
}

TEST(BurnPages, CueSheetFlagsAndTrackLimit) {
  OrvekCUEFile cue;
  cue.Tracks.Add(Track(CUE_MODE_AUDIO, 0, 0, CUE_FLAG_DCP));
  for (int i = 1; i < 70; ++i)
    cue.Tracks.Add(Track(i % 2 ? CUE_MODE_2 : CUE_MODE_AUDIO, uint32_t(i) * 300, i == 1 ? 150 : 0));
  uint8_t sheet[kCueSheetBytes];
  const size_t n = BuildCueFileSheet(cue, 70 * 300, 0, sheet);
  ASSERT_EQ(n, size_t(2 * 63 + 2) * 8) << "only the first 63 tracks are described";
  EXPECT_EQ(Hex(sheet, 24), "0100000100000000 2101000000000000 2101010000000200") << "DCP on an audio track";
  // Track 2 (Mode 2): index 0 at its start + 150, index 1 behind its pregap too.
  EXPECT_EQ(Hex(sheet + 24, 16), "4102003100000600 4102013100000800");
  EXPECT_EQ(sheet[n - 8 + 1], 0xAA);
}

_ORVEK_TRACK_STRUCTURE Row(uint8_t session, uint8_t point, uint8_t adrControl, uint8_t mode, uint32_t frames,
                           uint32_t pregap = 150) {
  _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(session, point);
  row.AdrControl = adrControl;
  row.Mode = mode;
  row.Pregap = pregap;
  SetTrackRowAddress(row, frames);
  return row;
}

TEST(BurnPages, TrackTableSheetOfASecondSession) {
  // A data track (Mode 2) at LBA 20000 behind its 150-sector pregap, an
  // audio track after it, the lead-out at LBA 30000.
  const std::vector<_ORVEK_TRACK_STRUCTURE> tracks = {Row(2, 3, 0x14, 2, 20150), Row(2, 4, 0x10, 15, 25150, 0)};
  const _ORVEK_TRACK_STRUCTURE leadOut = Row(2, 0xA2, 0x10, 15, 30150);
  uint8_t sheet[kCueSheetBytes];
  const size_t n = BuildTrackTableSheet(tracks, leadOut, sheet);
  ASSERT_EQ(n, 48u);
  EXPECT_EQ(Hex(sheet, n), "4100003400000000 4103002100041a32 4103012100041c32 0104000000052319 "
                           "0104010000052319 01aa010100062a00");
  EXPECT_EQ(BuildTrackTableSheet({}, leadOut, sheet), 0u);
}

TEST(BurnPages, AppendedSessionSheet) {
  uint8_t sheet[kContinuationSheetBytes];
  // Pregap from LBA 20000, 300 sectors: data at 20150, lead-out at 20450.
  ASSERT_EQ(BuildContinuationSheet(20000, 2, 300, sheet), 32u);
  EXPECT_EQ(Hex(sheet, 32), "4100001400000000 4102001000041c32 4102011000041e32 41aa010100042232");
}

TEST(BurnPages, StreamingRequestIsCappedAt1760) {
  _CDC_PERFORMANCE performance;
  performance.end_lba = 2295103;
  performance.read_speed = 11080;
  performance.write_speed = 5540;
  const _CDC_STREAMING_DESC desc = StreamingFromPerformance(performance);
  EXPECT_EQ(desc.start_lba, 0u);
  EXPECT_EQ(desc.end_lba, 2295103u);
  EXPECT_EQ(desc.read_size, 11080u);
  EXPECT_EQ(desc.write_size, 1760u);
  EXPECT_EQ(desc.read_time, 1000u);
  EXPECT_EQ(desc.write_time, 1000u);
  performance.write_speed = 1385;
  EXPECT_EQ(StreamingFromPerformance(performance).write_size, 1385u);
}

} // namespace

TEST(BurnPages, AudioCdSheetPutsEachTrackBehindTheOneBefore) {
  uint8_t sheet[kCueSheetBytes];
  // Two tracks of 13650 and 2000 sectors, pauses included: the first
  // track's index 0 at 00:00:00, the second's index 0 on its index 1, the
  // lead-out at 15650 + 150 frames = 3:30:50 (binary, not BCD).
  ASSERT_EQ(BuildAudioCueSheet({13650, 2000}, 15650, 0, sheet), 48u);
  EXPECT_EQ(Hex(sheet, 48), "0100000100000000 0101000000000000 0101010000000200 0102000000030400 "
                            "0102010000030400 01aa010100031e32");
  // The same behind 600 sectors of the first track's index 0 from LBA 0:
  // its index 1 at 600 + 150 frames = 00:10:00, the second's at 14250 +
  // 150 = 3:12:00, the lead-out at 16250 + 150 = 3:38:50.
  ASSERT_EQ(BuildAudioCueSheet({13650, 2000}, 15650, 600, sheet), 48u);
  EXPECT_EQ(Hex(sheet, 48), "0100000100000000 0101000000000000 0101010000000a00 0102000000030c00 "
                            "0102010000030c00 01aa010100032632");
  // Only the first 63 tracks are described; the lead-out still lies
  // behind every sector.
  std::vector<uint32_t> many(70, 300);
  ASSERT_EQ(BuildAudioCueSheet(many, 70 * 300, 0, sheet), size_t(2 * 63 + 2) * 8);
  const uint8_t *leadOut = sheet + 127 * 8;
  EXPECT_EQ(Hex(leadOut, 4), "01aa0101");
  EXPECT_EQ(leadOut[5] * 4500 + leadOut[6] * 75 + leadOut[7], 70 * 300 + 150);
}
