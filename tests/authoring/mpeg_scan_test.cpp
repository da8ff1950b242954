// The MPEG scanner against ffprobe on streams ffmpeg made for each Video CD
// kind, RIFF CDXA input against the plain stream, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "authoring/media/mpeg_source.h"
#include "authoring/media/track_mpeg_file.h"
#include "platform/byte_order.h"
#include "engine/image/raw_file.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

struct Probe {
  uint32_t width = 0, height = 0;
  double rate = 0, duration = 0, aspect = 0;
  int iFrames = 0;
};

double Fraction(const std::string &text) {
  const size_t slash = text.find('/');
  return slash == std::string::npos ? std::stod(text)
                                    : std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

Probe ProbeVideo(const std::string &path) {
  Probe probe;
  RequirePeer("ffprobe");
  std::istringstream fields(RunPeer("ffprobe -v error -select_streams v:0 -show_entries "
                                    "stream=width,height,r_frame_rate,duration,sample_aspect_ratio -of "
                                    "default=noprint_wrappers=1 " +
                                    ShellQuote(path)));
  for (std::string line; std::getline(fields, line);) {
    // The key is the text before the first '=' and the value is the text after it. A line without
    // '=' gives npos for both finds, so the key and the value are both the whole line, and no
    // branch below matches.
    const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
    if (key == "width")
      probe.width = uint32_t(std::stoul(value));
    if (key == "height")
      probe.height = uint32_t(std::stoul(value));
    if (key == "r_frame_rate")
      probe.rate = Fraction(value);
    if (key == "duration")
      probe.duration = std::stod(value);
    if (key == "sample_aspect_ratio") {
      std::string ratio = value;
      // ffprobe writes the sample aspect as "N:M". The colon becomes a slash so that Fraction
      // divides N by M.
      probe.aspect = Fraction(ratio.replace(ratio.find(':'), 1, "/"));
    }
  }
  std::istringstream frames(
      RunPeer("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv " + ShellQuote(path)));
  // A frame line reads like "frame,I", so each line containing ",I" adds one to the count.
  for (std::string line; std::getline(frames, line);)
    probe.iFrames += line.find(",I") != std::string::npos;
  return probe;
}

// The ffmpeg target passed to MakeMpegFixture, paired with the VideoFormat and MpegVersion the
// scanner must report for it.
struct Kind {
  const char *target;
  uint8_t format;
  uint8_t version;
};

class ScanAgainstProbe : public ::testing::TestWithParam<Kind> {};

TEST_P(ScanAgainstProbe, SizeRateDurationAndAccessPointsMatchFfprobe) {
  ScratchDir dir;
  const std::string path = MakeMpegFixture(dir.path(), "in.mpg", GetParam().target, 2.0);
  const Probe probe = ProbeVideo(path);
  TOrvekMPEGSource source;
  ASSERT_EQ(source.OpenFile(path.c_str()), MPEG_OK);
  ASSERT_EQ(source.Scan(), MPEG_OK);
  EXPECT_EQ(source.Width, probe.width);
  EXPECT_EQ(source.Height, probe.height);
  EXPECT_NEAR(source.PictureRate, probe.rate, 1e-6);
  // The stream's length by its pictures: the last one shows for one more picture time.
  EXPECT_NEAR(source.Duration + 1 / source.PictureRate, probe.duration, 1.5 / source.PictureRate);
  EXPECT_EQ(source.AccessPoints.GetCount(), probe.iFrames);
  EXPECT_EQ(source.VideoFormat, GetParam().format);
  EXPECT_EQ(source.MpegVersion, GetParam().version);
  EXPECT_EQ(source.AudioLayout, 1);
  // PackCount is the file size divided by 2324, rounded up. For example, 2324 * 3 + 100 bytes
  // gives (6972 + 100 + 2323) / 2324 = 4 packs.
  EXPECT_EQ(source.PackCount, (ReadWholeFile(path).size() + 2323) / 2324);
  // MPEG-1 streams carry the pel aspect ratio itself; ffprobe's sample aspect is its inverse.
  if (GetParam().version == 1) {
    EXPECT_NEAR(1 / source.Aspect, probe.aspect, 0.01);
  }
  // The first access point sits at time zero, whatever the stream's timestamps are.
  EXPECT_EQ(source.AccessPoints[0].Time, 0.0);
}

// There are three cases: pal-vcd must give format 1 and MPEG-1, ntsc-vcd format 2 and MPEG-1, and
// pal-svcd format 4 and MPEG-2. The name generator removes the first '-', so "pal-vcd" becomes
// "palvcd", because test names may not contain hyphens.
INSTANTIATE_TEST_SUITE_P(Kinds, ScanAgainstProbe,
                         ::testing::Values(Kind{"pal-vcd", 1, 1}, Kind{"ntsc-vcd", 2, 1}, Kind{"pal-svcd", 4, 2}),
                         [](const auto &info) {
                           std::string name = info.param.target;
                           name.erase(name.find('-'), 1);
                           return name;
                         });

// Every field the scan fills, compared between two sources.
void ExpectSameScan(const TOrvekMPEGSource &a, const TOrvekMPEGSource &b) {
  // EXPECT_EQ on the doubles here demands bit-identical values, not near ones.
  EXPECT_EQ(a.PackCount, b.PackCount);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Height, b.Height);
  EXPECT_EQ(a.PictureRate, b.PictureRate);
  EXPECT_EQ(a.Duration, b.Duration);
  EXPECT_EQ(a.AudioLayout, b.AudioLayout);
  // ASSERT stops this helper when the counts differ, so the loop below only indexes entries that
  // exist in both lists.
  ASSERT_EQ(a.AccessPoints.GetCount(), b.AccessPoints.GetCount());
  for (int i = 0; i < a.AccessPoints.GetCount(); ++i) {
    EXPECT_EQ(a.AccessPoints[i].Pack, b.AccessPoints[i].Pack);
    EXPECT_EQ(a.AccessPoints[i].Time, b.AccessPoints[i].Time);
  }
}

TEST(MpegScan, RiffCdxaInputScansLikeThePlainStream) {
  ScratchDir dir;
  const std::string path = MakeMpegFixture(dir.path(), "in.mpg", "pal-vcd", 1.0);
  // The plain stream is wrapped into a RIFF CDXA file of raw sectors, which must scan to the same
  // results.
  WriteRiffCdxa(dir / "in.dat", ReadWholeFile(path));
  TOrvekMPEGSource plain, riff;
  ASSERT_EQ(plain.OpenFile(path.c_str()), MPEG_OK);
  ASSERT_EQ(riff.OpenFile((dir / "in.dat").c_str()), MPEG_OK);
  EXPECT_TRUE(riff.IsSectorBased());
  ASSERT_EQ(plain.Scan(), MPEG_OK);
  ASSERT_EQ(riff.Scan(), MPEG_OK);
  ExpectSameScan(plain, riff);
  uint64_t position = 0;
  uint32_t length = 0;
  uint8_t subheader[8];
  ASSERT_EQ(riff.GetSectorPosition(2, &position, &length, subheader), 0);
  // The expected offset is 44 bytes of RIFF header, plus two raw sectors of 2352 bytes, plus 24
  // bytes into sector 2: 4772 in all. The payload after that offset is 2324 bytes long.
  EXPECT_EQ(position, 44u + 2 * 2352 + 24);
  EXPECT_EQ(length, 2324u);
  // The third subheader byte of this sector is compared with the value that WriteRiffCdxa puts
  // there.
  EXPECT_EQ(subheader[2], 0x62);
}

TEST(MpegScan, FindPackGivesEveryPackInOrderAndAgain) {
  ScratchDir dir;
  const std::string path = MakeMpegFixture(dir.path(), "in.mpg", "ntsc-vcd", 1.0);
  TOrvekMPEGSource source;
  ASSERT_EQ(source.OpenFile(path.c_str()), MPEG_OK);
  ASSERT_EQ(source.Scan(), MPEG_OK);
  PackKind kind;
  uint64_t position = 0;
  uint32_t length = 0;
  // Counts per pack kind, indexed by kind.Kind. The test only requires that kinds 1 and 2 each
  // occur at least once.
  int kinds[6] = {};
  for (uint32_t i = 0; i < source.PackCount; ++i) {
    ASSERT_EQ(source.FindPack(i, &position, &length, &kind), 0) << i;
    // In a plain stream, pack i starts exactly at i * 2324.
    EXPECT_EQ(position, uint64_t(i) * 2324);
    EXPECT_EQ(length, 2324u);
    ++kinds[kind.Kind];
  }
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0);
  // PackCount is one past the last pack, and FindPack returns -1 for it.
  EXPECT_EQ(source.FindPack(source.PackCount, &position, &length, &kind), -1);
  ASSERT_EQ(source.FindPack(1, &position, &length, &kind), 0); // back to an earlier pack
  EXPECT_EQ(position, 2324u);
}

TEST(MpegScan, ZerosAreAnEmptyStreamAndDurationFormats) {
  ScratchDir dir;
  // Three full packs plus 100 bytes count as 4 packs. The zeros hold no pictures, so the scan
  // succeeds with no access points and a duration of zero.
  WriteWholeFile(dir / "zero.mpg", std::string(2324 * 3 + 100, '\0'));
  TOrvekMPEGSource source;
  ASSERT_EQ(source.OpenFile((dir / "zero.mpg").c_str()), MPEG_OK);
  ASSERT_EQ(source.Scan(), MPEG_OK);
  EXPECT_EQ(source.PackCount, 4u);
  EXPECT_EQ(source.AccessPoints.GetCount(), 0);
  EXPECT_EQ(source.Duration, 0.0);
  source.Duration = 125.5;
  source.PictureRate = 25;
  // FormatDuration reads the Duration and PictureRate set just above. For 125.5 s at 25 pictures a
  // second it must give 2 minutes, 5 seconds and "12": the half second is 12.5 picture times,
  // shown as 12.
  EXPECT_EQ(source.FormatDuration(), "02:05.12");
  EXPECT_EQ(GetVideoFormat(352, 240, 24000.0 / 1001), 3);
}

// Hostile inputs, each built from a good stream, end in the scan's error.
TEST(MpegScan, DamagedStreamsFailTheScan) {
  ScratchDir dir;
  const std::string good = ReadWholeFile(MakeMpegFixture(dir.path(), "in.mpg", "pal-vcd", 1.0));
  // The offset of the MPEG sequence header's start code, 00 00 01 B3.
  const size_t header = good.find(std::string("\x00\x00\x01\xB3", 4));
  ASSERT_NE(header, std::string::npos);
  struct Case {
    const char *name;
    std::string bytes;
  };
  // The truncated case keeps the first pack plus 1000 bytes of the second.
  std::string zeroRate = good, reservedRate = good, longPacket = good, truncated = good.substr(0, 2324 + 1000);
  // Byte 7 of the sequence header holds the aspect code in its high nibble and the picture-rate
  // code in its low nibble. Setting the rate code to 0 makes it forbidden, and 0x0C is a reserved
  // code.
  zeroRate[header + 7] = char(zeroRate[header + 7] & 0xF0);
  reservedRate[header + 7] = char((reservedRate[header + 7] & 0xF0) | 0x0C);
  // The first packet behind the pack header claims 65535 bytes.
  const size_t packet = good.find(std::string("\x00\x00\x01", 3), 12);
  longPacket[packet + 4] = char(0xFF);
  longPacket[packet + 5] = char(0xFF);
  const Case cases[] = {
      {"zero picture rate", zeroRate},
      {"reserved picture rate", reservedRate},
      {"packet longer than a sector", longPacket},
      {"truncated pack", truncated},
      {"no pack header", "GARBAGE" + good},
  };
  for (const Case &c : cases) {
    WriteWholeFile(dir / "bad.mpg", c.bytes);
    TOrvekMPEGSource source;
    ASSERT_EQ(source.OpenFile((dir / "bad.mpg").c_str()), MPEG_OK) << c.name;
    EXPECT_EQ(source.Scan(), MPEG_NOT_PROGRAM_STREAM) << c.name;
    // A failed scan must leave Scanned at 0.
    EXPECT_EQ(source.Scanned, 0) << c.name;
  }
}

TEST(MpegScan, RiffFilesWithBadChunksAreReadAsPlainFiles) {
  ScratchDir dir;
  const std::string good = ReadWholeFile(MakeMpegFixture(dir.path(), "in.mpg", "pal-vcd", 1.0));
  WriteRiffCdxa(dir / "good.dat", good);
  const std::string riff = ReadWholeFile(dir / "good.dat");
  std::string noForm2 = riff, hugeFormat = riff, hugeData = riff;
  // One byte of the format chunk's data is altered. The other two cases make the format chunk's
  // size (offset 16) or the data chunk's size (offset 40) claim far more bytes than the file has.
  noForm2[20 + 4] = 0x05;
  put_le32(reinterpret_cast<uint8_t *>(hugeFormat.data()) + 16, 0xFFFFFFF0u);
  put_le32(reinterpret_cast<uint8_t *>(hugeData.data()) + 40, 0xFFFFFFF0u);
  for (const std::string &bytes : {noForm2, hugeFormat, hugeData}) {
    WriteWholeFile(dir / "bad.dat", bytes);
    TOrvekMPEGSource source;
    ASSERT_EQ(source.OpenFile((dir / "bad.dat").c_str()), MPEG_OK);
    // Each damaged header makes the file count as a plain file. Its bytes still begin with "RIFF"
    // and not with a pack header, so the scan fails.
    EXPECT_FALSE(source.IsSectorBased());
    EXPECT_EQ(source.Scan(), MPEG_NOT_PROGRAM_STREAM);
  }
  // 100 sectors and 10 bytes of data: a 100-sector source.
  std::string extra = riff.substr(0, 44) + std::string(2352 * 100 + 10, '\0');
  // The data size is 100 whole sectors plus 10 bytes. The partial sector is not counted, so
  // SectorCount is 100.
  put_le32(reinterpret_cast<uint8_t *>(extra.data()) + 40, 2352 * 100 + 10);
  WriteWholeFile(dir / "extra.dat", extra);
  TOrvekMPEGSource source;
  ASSERT_EQ(source.OpenFile((dir / "extra.dat").c_str()), MPEG_OK);
  EXPECT_EQ(source.SectorCount, 100u);
}

TEST(TrackMpegFile, ReadsPayloadsBackToBack) {
  ScratchDir dir;
  // Ten raw sectors of 2352 bytes each. Each has a 2324-byte payload at offset 24, filled with (i
  // * 7 + b) & 0xFF, so no two sectors hold the same bytes.
  std::string raw(2352 * 10, '\0');
  for (size_t i = 0; i < 10; ++i)
    for (size_t b = 0; b < 2324; ++b)
      raw[i * 2352 + 24 + b] = char((i * 7 + b) & 0xFF);
  WriteWholeFile(dir / "t.bin", raw);
  OrvekRAWFile *file = OpenRawFile((dir / "t.bin").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  OrvekTrackMpegFile track;
  ASSERT_TRUE(track.OpenSectors(file, 0, 10));
  std::string all(23240, '\0');
  // Read joins the ten payloads end to end, 10 * 2324 = 23240 bytes, leaving out the other 28
  // bytes of each sector.
  EXPECT_EQ(track.Read(all.data(), all.size()), 23240u);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(all.substr(i * 2324, 2324), raw.substr(i * 2352 + 24, 2324));
  uint64_t at = 2300;
  std::string part(100, '\0');
  // The read from 2300 to 2400 crosses the end of payload 0 at 2324. ReadAt moves at forward by
  // the 100 bytes it read.
  EXPECT_EQ(track.ReadAt(&at, part.data(), 100), 100u);
  EXPECT_EQ(part, all.substr(2300, 100));
  EXPECT_EQ(at, 2400u);
  // Sectors 5 to 14 run past a file of 10 sectors. The failed open also leaves the track closed,
  // although it was open before.
  EXPECT_FALSE(track.OpenSectors(file, 5, 10)); // past the file's end
  EXPECT_FALSE(track.IsOpen());
  CloseRawFile(file);
}

} // namespace
