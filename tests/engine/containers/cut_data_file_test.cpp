// A sector server whose data file is shorter than its table says (an
// interrupted copy or download): the flat file ends at the last sector the
// data file holds whole, nothing past it is served (as zeros or otherwise),
// and the server says it is cut short; a whole data file changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "engine/containers/raw_image.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

// A track row at lba of length sectors stored size bytes each at offset.
_ORVEK_TRACK_STRUCTURE Track(uint8_t point, bool audio, uint32_t lba, uint32_t length, uint32_t size, uint64_t offset) {
  _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(1, point);
  row.AdrControl = audio ? 0x10 : 0x14;
  SetTrackRowAddress(row, lba + 150);
  row.Mode = audio ? kRowModeOther : 1;
  row.StoredSectorSize = row.DeclaredSectorSize = size;
  row.Length = length;
  row.DataOffset = offset;
  EXPECT_TRUE(SetStoredLayout(row));
  return row;
}

TEST(CutDataFile, FlatFileEndsWhereTheStoredSectorsEnd) {
  // A 20-sector Mode 1 track stored as 2048-byte sectors, then a 10-sector
  // audio track right behind it (2352 bytes a sector).
  const std::vector<_ORVEK_TRACK_STRUCTURE> tracks = {Track(1, false, 0, 20, 2048, 0),
                                                      Track(2, true, 20, 10, kRawSectorBytes, 20 * 2048)};
  const uint64_t whole = 20 * 2048 + 10 * kRawSectorBytes;
  const struct Case {
    const char *what;
    uint64_t dataBytes;
    int64_t sectors; // of the flat file
  } cases[] = {
      {"whole", whole, 30},
      {"longer than the table", whole + 5000, 30},
      {"cut in the data track, inside a sector", 12 * 2048 + 1000, 12},
      {"cut in the audio track", 20 * 2048 + 4 * kRawSectorBytes + 7, 24},
      {"cut right behind the data track", 20 * 2048, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    std::vector<_ORVEK_TRACK_STRUCTURE> rows = tracks;
    _ORVEK_TRACK_STRUCTURE leadOut = MakeTrackRow(1, 0xA2);
    leadOut.AdrControl = 0x14;
    SetTrackRowAddress(leadOut, 30 + 150);
    rows.push_back(leadOut);
    testsupport::WriteWholeFile(dir / "data.bin", std::string(c.dataBytes, '\x5a'));
    const std::vector<uint8_t> block = BuildDiscDescriptor(dir / "data.bin", dir / "disc.x", rows);
    OrvekRAWImage server;
    ASSERT_TRUE(server.LoadDescriptor(block.data()));
    EXPECT_EQ(server.Size(), c.sectors * int64_t(kRawSectorBytes));
    EXPECT_EQ(server.CutShort(), c.sectors < 30);

    // The flat file gives what it holds and no byte more.
    std::vector<uint8_t> all(40 * kRawSectorBytes, 0);
    ASSERT_EQ(SeekRawFile(&server, 0, 0), 0);
    EXPECT_EQ(ReadRawFile(all.data(), 1, all.size(), &server), size_t(c.sectors) * kRawSectorBytes);
    ASSERT_EQ(SeekRawFile(&server, 0, 2), 0);
    EXPECT_EQ(GetRawFilePos(&server), c.sectors * int64_t(kRawSectorBytes));
    // A sector the data file does not hold is not read, not made up.
    std::vector<uint8_t> sector(kRawSectorBytes);
    uint32_t done = 0;
    EXPECT_EQ(server.ReadCD(uint32_t(c.sectors - 1), 1, sector.data(), kRawSectorBytes, &done, nullptr,
                            kFieldsWholeSector, kSectorAny),
              true);
    if (c.sectors < 30) {
      EXPECT_FALSE(server.ReadCD(uint32_t(c.sectors), 1, sector.data(), kRawSectorBytes, &done, nullptr,
                                 kFieldsWholeSector, kSectorAny));
    }
  }
}

} // namespace
