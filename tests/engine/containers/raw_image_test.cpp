// The sector server: which descriptors it loads, and READ CD of every kind
// of stored track (whole raw sectors, user data only, Form 2), pregaps,
// sector types, full buffers and gaps between tracks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "engine/containers/raw_image.h"
#include "platform/sector_encoding.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "platform/sector_geometry.h"

namespace {

_ORVEK_TRACK_STRUCTURE Row(uint8_t session, uint8_t point, uint8_t adrControl, uint32_t frames) {
  _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(session, point);
  row.AdrControl = adrControl;
  SetTrackRowAddress(row, frames);
  return row;
}

// A data track row of mode and stored size at lba with its data at offset.
_ORVEK_TRACK_STRUCTURE Track(uint8_t point, uint8_t adrControl, uint8_t mode, uint32_t size, uint32_t lba,
                             uint32_t length, uint64_t offset, uint32_t pregap = 150) {
  _ORVEK_TRACK_STRUCTURE row = Row(1, point, adrControl, lba + 150);
  row.Mode = mode;
  row.StoredSectorSize = row.DeclaredSectorSize = size;
  row.Length = length;
  row.DataOffset = offset;
  row.Pregap = pregap;
  EXPECT_TRUE(SetStoredLayout(row));
  return row;
}

std::vector<uint8_t> UserData(uint32_t lba, size_t bytes = 2048) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i)
    data[i] = uint8_t(lba * 7 + i * 13);
  return data;
}

class RawImage : public ::testing::Test {
protected:
  // Loads rows (a lead-out row is added behind the last track) over data.
  bool Load(std::vector<_ORVEK_TRACK_STRUCTURE> rows, const std::string &data, uint32_t leadOut) {
    rows.push_back(Row(1, 0xA2, 0x14, leadOut + 150));
    testsupport::WriteWholeFile(dir / "data.bin", data);
    const std::vector<uint8_t> block = BuildDiscDescriptor(dir / "data.bin", dir / "disc.x", rows);
    return server.LoadDescriptor(block.data());
  }

  std::string Read(uint32_t lba, uint32_t count, uint32_t flags, uint32_t type, bool *ok = nullptr,
                   uint32_t room = 20000, uint32_t *sectors = nullptr) {
    std::string out(room, '\x55');
    uint32_t done = 0, bytes = 0;
    const bool result = server.ReadCD(lba, count, out.data(), room, &done, &bytes, flags, type);
    if (ok)
      *ok = result;
    if (sectors)
      *sectors = done;
    out.resize(result ? bytes : 0);
    return out;
  }

  testsupport::ScratchDir dir;
  OrvekRAWImage server;
};

TEST_F(RawImage, RefusesDescriptorsWithoutTracksOrOutOfOrder) {
  EXPECT_FALSE(Load({}, "", 10)); // the lead-out row alone
  EXPECT_FALSE(server.IsOpen());
  _ORVEK_TRACK_STRUCTURE second = Row(1, 2, 0x14, 160);
  EXPECT_FALSE(Load({Row(1, 3, 0x14, 150), second}, std::string(kRawSectorBytes * 20, '\0'), 20)); // POINT falls
  EXPECT_FALSE(
      Load({Row(2, 1, 0x14, 150), Row(1, 2, 0x14, 160)}, std::string(kRawSectorBytes * 20, '\0'), 20)); // session falls
  EXPECT_FALSE(server.LoadDescriptor(nullptr));
  EXPECT_TRUE(Load({Row(1, 1, 0x14, 150)}, std::string(kRawSectorBytes * 20, '\0'), 20));
  EXPECT_EQ(server.Size(), int64_t(20) * kRawSectorBytes);
}

TEST_F(RawImage, CookedMode1SectorsGetHeadersAndCodes) {
  std::string data;
  for (uint32_t lba = 0; lba < 30; ++lba) {
    const std::vector<uint8_t> user = UserData(lba);
    data.append(user.begin(), user.end());
  }
  ASSERT_TRUE(Load({Track(1, 0x14, 1, 2048, 0, 30, 0)}, data, 30));
  const std::string whole = Read(5, 1, kFieldsWholeSector, kSectorMode1);
  std::vector<uint8_t> expected(kRawSectorBytes, 0);
  WriteSyncAndHeader(expected.data(), 5, 1);
  const std::vector<uint8_t> user = UserData(5);
  std::memcpy(&expected[16], user.data(), 2048);
  EncodeMode1Sector(expected.data());
  EXPECT_TRUE(whole == std::string(expected.begin(), expected.end()));
  EXPECT_EQ(whole.substr(12, 4), std::string("\x00\x02\x05\x01", 4));
  EXPECT_TRUE(Read(5, 1, kFieldUserData, kSectorAny) == std::string(user.begin(), user.end()));
  // The pregap of track 1: Mode 1 sectors of zeros with their own headers,
  // as a raw copy of the disc holds them.
  std::vector<uint8_t> gap(kRawSectorBytes, 0);
  const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::memcpy(gap.data(), sync, 12);
  gap[15] = 1; // 00:00:00, Mode 1
  EncodeMode1Sector(gap.data());
  EXPECT_TRUE(Read(uint32_t(-150), 1, kFieldsWholeSector, kSectorAny) == std::string(gap.begin(), gap.end()));
  EXPECT_EQ(Read(uint32_t(-1), 1, kFieldUserData, kSectorAny), std::string(2048, '\0'));
  // C2 error bytes follow the sector.
  EXPECT_EQ(Read(5, 1, kFieldsWholeSector | 0x02, kSectorAny).size(), kRawSectorBytes + 294);
  bool ok = true;
  Read(5, 1, kFieldsWholeSector, kSectorCdda, &ok);
  EXPECT_FALSE(ok);
  Read(5, 1, 0, kSectorAny, &ok);
  EXPECT_FALSE(ok);
  Read(uint32_t(-151), 1, kFieldsWholeSector, kSectorAny, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(RawImage, FullBufferEndsTheRequestWithWholeFields) {
  const std::string iso(2048 * 4, 'i');
  ASSERT_TRUE(Load({Track(1, 0x14, 1, kRawSectorBytes, 0, 4, 0)}, testsupport::EncodeDataTrack(iso, 0), 4));
  bool ok = false;
  uint32_t sectors = 9;
  const std::string got = Read(0, 2, kFieldsWholeSector, kSectorAny, &ok, 3000, &sectors);
  EXPECT_TRUE(ok);
  EXPECT_EQ(sectors, 1u);
  EXPECT_EQ(got.size(), 2368u); // the second sector's sync and header fitted
}

TEST_F(RawImage, Mode2Form2UserDataCarriesItsEdc) {
  std::string data;
  for (uint32_t lba = 0; lba < 10; ++lba) {
    const std::vector<uint8_t> user = UserData(lba, 2324);
    data.append(user.begin(), user.end());
  }
  ASSERT_TRUE(Load({Track(1, 0x14, 2, 2324, 0, 10, 0)}, data, 10));
  const std::vector<uint8_t> user = UserData(3, 2324);
  EXPECT_TRUE(Read(3, 1, kFieldUserData, kSectorMode2Form2) ==
              std::string(user.begin(), user.end()) + std::string(4, '\0'));
  bool ok = true;
  Read(3, 1, kFieldUserData, kSectorMode2Form1, &ok);
  EXPECT_FALSE(ok);
  const std::string whole = Read(3, 1, kFieldsWholeSector, kSectorAny);
  ASSERT_EQ(whole.size(), kRawSectorBytes);
  EXPECT_EQ(uint8_t(whole[15]), 2);
  EXPECT_EQ(uint8_t(whole[18]), 0x28);
}

// The pregap sectors an image holds before a track's data (a live disc's
// sound) are served as it holds them; those it does not hold are built.
TEST_F(RawImage, StoredPregapSectorsAreServedFromTheImage) {
  // Track 1 audio (20 sectors), then track 2 audio at LBA 30 behind a
  // pregap of 10 whose last 6 sectors lie just before its data.
  const std::string one = testsupport::AudioTrack(20, 1), held = testsupport::AudioTrack(6, 2),
                    two = testsupport::AudioTrack(10, 3);
  _ORVEK_TRACK_STRUCTURE second = Track(2, 0x10, kRowModeOther, kRawSectorBytes, 30, 10, 26 * kRawSectorBytes, 10);
  second.PregapStored = 6;
  ASSERT_TRUE(Load({Track(1, 0x10, kRowModeOther, kRawSectorBytes, 0, 20, 0), second}, one + held + two, 40));
  const std::string silence(4 * kRawSectorBytes, '\0');
  EXPECT_TRUE(Read(20, 20, kFieldsWholeSector, kSectorAny, nullptr, 60000) == silence + held + two);
  EXPECT_TRUE(Read(27, 1, kFieldUserData, kSectorCdda) == held.substr(3 * kRawSectorBytes, kRawSectorBytes));
  // Through the flat file, from track 1 into track 2.
  std::string flat(30 * kRawSectorBytes, 'x');
  ASSERT_EQ(SeekRawFile(&server, int64_t(10) * kRawSectorBytes, 0), 0);
  ASSERT_EQ(ReadRawFile(flat.data(), 1, flat.size(), &server), flat.size());
  EXPECT_TRUE(flat == one.substr(10 * kRawSectorBytes) + silence + held + two);
}

TEST_F(RawImage, AudioGapsAndRowsThatEndTheSearch) {
  // Track 1 data (10 sectors), a gap of 20 sectors, then track 2 audio with
  // a pregap of 5, then track 3 whose ADR is not 1.
  std::string data = testsupport::EncodeDataTrack(std::string(2048 * 10, 'd'), 0);
  const std::string audio = testsupport::AudioTrack(10, 1);
  data += audio;
  _ORVEK_TRACK_STRUCTURE track3 = Track(3, 0x20, kRowModeOther, kRawSectorBytes, 60, 5, 0);
  ASSERT_TRUE(Load({Track(1, 0x14, 1, kRawSectorBytes, 0, 10, 0),
                    Track(2, 0x10, kRowModeOther, kRawSectorBytes, 30, 10, 10 * kRawSectorBytes, 5), track3},
                   data, 65));
  EXPECT_TRUE(Read(30, 10, kFieldUserData, kSectorAny, nullptr, 30000) == audio);
  EXPECT_TRUE(Read(30, 1, kFieldUserData, kSectorCdda) == audio.substr(0, kRawSectorBytes));
  EXPECT_EQ(Read(26, 1, kFieldsWholeSector, kSectorAny), std::string(kRawSectorBytes, '\0')); // pregap of track 2
  bool ok = true;
  Read(30, 1, kFieldUserData, kSectorMode1, &ok);
  EXPECT_FALSE(ok);
  Read(15, 1, kFieldsWholeSector, kSectorAny, &ok); // between track 1 and track 2's pregap
  EXPECT_FALSE(ok);
  Read(60, 1, kFieldsWholeSector, kSectorAny, &ok); // a row without start address
  EXPECT_FALSE(ok);
  // The flat file delivers zeros for a batch it cannot serve.
  std::string flat(kRawSectorBytes * 3, 'x');
  ASSERT_EQ(SeekRawFile(&server, int64_t(14) * kRawSectorBytes, 0), 0);
  ASSERT_EQ(ReadRawFile(flat.data(), 1, flat.size(), &server), flat.size());
  EXPECT_EQ(flat, std::string(kRawSectorBytes * 3, '\0'));
  // A batch that runs from track 1 into the gap keeps the sectors the image
  // holds: only the gap's are zeros.
  std::string across(kRawSectorBytes * 10, 'x');
  ASSERT_EQ(SeekRawFile(&server, int64_t(5) * kRawSectorBytes, 0), 0);
  ASSERT_EQ(ReadRawFile(across.data(), 1, across.size(), &server), across.size());
  EXPECT_TRUE(across == data.substr(5 * kRawSectorBytes, 5 * kRawSectorBytes) + std::string(kRawSectorBytes * 5, '\0'));
  EXPECT_EQ(SeekRawFile(&server, int64_t(1) << 40, 0), 0);
  EXPECT_EQ(GetRawFilePos(&server), server.Size());
  EXPECT_EQ(SeekRawFile(&server, -5, 0), 0);
  EXPECT_EQ(GetRawFilePos(&server), 0);
}

// A data file that cannot be read where the table puts a sector (here it
// shrank after the image was opened, as a read that fails on a failing
// disk looks to the server) ends a read of the flat file short, before
// that sector: the image's reader sees the failure rather than zeros.
TEST_F(RawImage, DataFileThatFailsToReadEndsTheFlatReadShort) {
  std::string data;
  for (uint32_t lba = 0; lba < 30; ++lba) {
    const std::vector<uint8_t> user = UserData(lba);
    data.append(user.begin(), user.end());
  }
  ASSERT_TRUE(Load({Track(1, 0x14, 1, 2048, 0, 30, 0)}, data, 30));
  ASSERT_EQ(server.Size(), int64_t(30) * kRawSectorBytes);
  testsupport::WriteWholeFile(dir / "data.bin", data.substr(0, 20 * 2048));
  std::string flat(kRawSectorBytes * 30, 'x');
  EXPECT_LE(ReadRawFile(flat.data(), 1, flat.size(), &server), size_t(20) * kRawSectorBytes);
  ASSERT_EQ(SeekRawFile(&server, int64_t(18) * kRawSectorBytes, 0), 0);
  EXPECT_EQ(ReadRawFile(flat.data(), 1, kRawSectorBytes * 2, &server), size_t(2) * kRawSectorBytes);
  EXPECT_EQ(ReadRawFile(flat.data(), 1, kRawSectorBytes, &server), 0u);
  // From within a sector that cannot be read, nothing comes.
  ASSERT_EQ(SeekRawFile(&server, int64_t(25) * kRawSectorBytes + 100, 0), 0);
  EXPECT_EQ(ReadRawFile(flat.data(), 1, 500, &server), 0u);
}

TEST_F(RawImage, RowAddressesAndBcd) {
  _ORVEK_TRACK_STRUCTURE row = MakeTrackRow();
  SetTrackRowAddress(row, 1152000 + 4500 * 3 + 75 * 2 + 1);
  EXPECT_EQ(row.Zero, 1);
  EXPECT_EQ(row.PMin, 3);
  EXPECT_EQ(GetTrackRowAddress(row), 1152000u + 4500 * 3 + 75 * 2 + 1);
  uint8_t msf[3];
  LbaToBcdMsf(msf, 150 + 75 * 61 + 12);
  EXPECT_EQ(msf[0], 0x01);
  EXPECT_EQ(msf[1], 0x03);
  EXPECT_EQ(msf[2], 0x12);
  _ORVEK_TRACK_STRUCTURE odd = MakeTrackRow();
  odd.Mode = 1;
  odd.StoredSectorSize = 2336;
  EXPECT_FALSE(SetStoredLayout(odd));
}

} // namespace
