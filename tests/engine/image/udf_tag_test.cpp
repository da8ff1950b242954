// UDF descriptor tags, entity identifiers, d-strings and block mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/udf_tag.h"
#include "engine/image/udf_text.h"
#include "engine/image/udf_volume.h"

namespace {

// A descriptor of `length` bytes with a filled body and a correct tag.
std::vector<uint8_t> Descriptor(uint16_t id, uint32_t location, size_t length) {
  // Bytes 0 to 15 stay zero for MakeUdfTag to fill, and every later byte holds i*7 cut to a byte
  // (byte 20 holds 140). The body is therefore not uniform, and a flipped bit anywhere in it
  // changes the CRC.
  std::vector<uint8_t> d(length);
  for (size_t i = 16; i < length; ++i)
    d[i] = uint8_t(i * 7);
  // The last argument is the whole length, and MakeUdfTag records a CRC length of that minus the
  // 16-byte tag: 496 for 512, as the MakeUdfTag test reads back.
  MakeUdfTag(d.data(), location, id, 1, uint32_t(length));
  return d;
}

TEST(UdfCrc, KnownValueAndNoLengthLimit) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UdfCrc(text, sizeof text), 0x31C3); // CRC-CCITT with initial value 0 (XMODEM)
  // With no bytes the result is the initial value, 0.
  EXPECT_EQ(UdfCrc(text, 0), 0);
  // Descriptors longer than one sector (sparing tables) are checked whole.
  std::vector<uint8_t> big(2033, 0x5A);
  // This only checks that 2033 bytes are taken whole; agreement with the bit-serial model at such
  // lengths is checked in the next test.
  EXPECT_NE(UdfCrc(big.data(), big.size()), 0xFFFF);
}

// The checksum a bit at a time, as the polynomial division is written out.
uint16_t BitSerialCrc(const uint8_t *bytes, size_t count) {
  // Shifts most significant bit first with polynomial 0x1021, starting from 0 with no final xor,
  // the same form as the known value above.
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each byte enters the top eight bits before its eight shifts.
    crc ^= uint16_t(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

TEST(UdfCrc, SameAsBitSerialModelForEveryByteAndLength) {
  // Every byte value at every position of a mixed run, and lengths from 0
  // past a block, so no table entry and no length goes unchecked.
  std::vector<uint8_t> bytes(2100);
  uint32_t state = 12345;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A linear congruential step whose bits from 16 up give the bytes past position 255, while
    // positions 0 to 255 hold their own index so every byte value is fed at least once.
    state = state * 1103515245u + 12345u;
    bytes[i] = i < 256 ? uint8_t(i) : uint8_t(state >> 16);
  }
  // Every length from 0 to 2100 inclusive, all starting at the buffer's beginning.
  for (size_t length = 0; length <= bytes.size(); ++length)
    ASSERT_EQ(UdfCrc(bytes.data(), length), BitSerialCrc(bytes.data(), length)) << "length " << length;
  // Fixed 500-byte runs from starts 1 to 299, so unaligned starts are compared too.
  for (size_t start = 1; start < 300; ++start)
    ASSERT_EQ(UdfCrc(bytes.data() + start, 500), BitSerialCrc(bytes.data() + start, 500)) << "from " << start;
}

TEST(CheckUdfTag, EachFailureKindAndItsResult) {
  // An identifier of -1 accepts any tag identifier, and min and max bound the recorded CRC length.
  // result is the return value and kind the diagnostic kind, both 0 when the tag passes.
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> damage;
    int identifier;
    uint32_t location, min, max;
    int result;
    uint32_t kind;
  } cases[] = {
      {"clean", [](auto &) {}, 6, 40, 0, 496, 0, 0},
      {"any identifier", [](auto &) {}, -1, 40, 0, 496, 0, 0},
      {"checksum", [](auto &d) { d[4] ^= 1; }, 6, 40, 0, 496, ISO_ERR_UDF_WRONG_TAG, UDF_CHECK_CHECKSUM},
      {"identifier", [](auto &) {}, 5, 40, 0, 496, ISO_ERR_UDF_UNEXPECTED_TAG, UDF_CHECK_IDENTIFIER},
      {"CRC length out of range", [](auto &) {}, 6, 40, 500, 600, ISO_ERR_UDF_TAG_CRC, UDF_CHECK_CRC_LENGTH},
      {"CRC", [](auto &d) { d[100] ^= 1; }, 6, 40, 0, 496, ISO_ERR_UDF_WRONG_TAG, UDF_CHECK_CRC},
      {"location", [](auto &) {}, 6, 41, 0, 496, ISO_ERR_UDF_TAG_CRC, UDF_CHECK_LOCATION},
  };
  // Each case damages a fresh 512-byte descriptor with identifier 6 at 40 and CRC length 496. Byte
  // 4 is the tag checksum byte, byte 100 lies in the CRC-covered body, a minimum of 500 puts 496
  // out of range, and 41 or 5 mismatch an intact tag.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> d = Descriptor(6, 40, 512);
    c.damage(d);
    // A fresh volume per case, because a volume's diagnostic keeps the first failure it sees, as
    // the next test shows.
    UdfVolume volume;
    EXPECT_EQ(volume.CheckUdfTag(d.data(), d.size(), c.location, c.identifier, c.min, c.max), c.result);
    EXPECT_EQ(volume.UdfDiagnostic.Kind, c.kind);
  }
}

TEST(CheckUdfTag, AFailureDoesNotRelaxLaterChecks) {
  UdfVolume volume;
  std::vector<uint8_t> bad = Descriptor(6, 40, 512);
  bad[4] ^= 1;
  EXPECT_EQ(volume.CheckUdfTag(bad.data(), bad.size(), 40, 6, 0, 496), ISO_ERR_UDF_WRONG_TAG);
  // A later descriptor with a bad CRC is still refused, and the diagnostic
  // keeps the first failure.
  std::vector<uint8_t> later = Descriptor(6, 41, 512);
  later[200] ^= 1;
  EXPECT_EQ(volume.CheckUdfTag(later.data(), later.size(), 41, 6, 0, 496), ISO_ERR_UDF_WRONG_TAG);
  // The same bad-CRC descriptor asked for identifier 5 reports the identifier, so the identifier
  // is checked before the CRC.
  EXPECT_EQ(volume.CheckUdfTag(later.data(), later.size(), 41, 5, 0, 496), ISO_ERR_UDF_UNEXPECTED_TAG);
  // Kind and Sector still describe the checksum failure at sector 40, not either later failure.
  EXPECT_EQ(volume.UdfDiagnostic.Kind, UDF_CHECK_CHECKSUM);
  EXPECT_EQ(volume.UdfDiagnostic.Sector, 40u);
}

TEST(CheckUdfTag, VersionAndBounds) {
  UdfVolume volume;
  volume.NsrVersion = 3;
  volume.NsrVersionKnown = 1;
  std::vector<uint8_t> d = Descriptor(6, 40, 512); // version 2
  // The tag's version differs from NSR version 3, so the call fails with the version kind and
  // clears NsrVersionKnown.
  EXPECT_EQ(volume.CheckUdfTag(d.data(), d.size(), 40, 6, 0, 496), ISO_ERR_UDF_TAG_CRC);
  EXPECT_EQ(volume.UdfDiagnostic.Kind, UDF_CHECK_VERSION);
  EXPECT_EQ(volume.NsrVersionKnown, 0);
  // A CRC length beyond the bytes held is never read past them.
  std::vector<uint8_t> table = Descriptor(0, 7, 4000);
  EXPECT_EQ(volume.CheckUdfTag(table.data(), table.size(), 7, 0, 0, 16384), 0);
  // With only 2048 bytes held, the CRC length 3984 reaches past them and the call fails instead of
  // reading on.
  EXPECT_EQ(volume.CheckUdfTag(table.data(), 2048, 7, 0, 0, 16384), ISO_ERR_UDF_TAG_CRC);
  // Ten bytes cannot hold the 16-byte tag, which fails as a wrong tag.
  EXPECT_EQ(volume.CheckUdfTag(table.data(), 10, 7, 0, 0, 16384), ISO_ERR_UDF_WRONG_TAG);
}

TEST(CheckUdfRegid, IdentifierOsClassAndRevision) {
  // The identifier sits from byte 1 and the little-endian revision at bytes 24 and 25. A result of
  // 0 means accepted and 1 refused.
  uint8_t regid[32] = {};
  std::memcpy(regid + 1, "*UDF LV Info", 12);
  put_le16(regid + 24, 0x0150);
  EXPECT_EQ(CheckUdfRegid(regid, "*UDF LV Info"), 0);
  // A shorter expected identifier does not match the longer stored one, so the comparison is not a
  // prefix test.
  EXPECT_EQ(CheckUdfRegid(regid, "*UDF LV"), 1);
  put_le16(regid + 24, 0x0201);
  EXPECT_EQ(CheckUdfRegid(regid, "*UDF LV Info"), 0);
  // Revisions 0x0150 and 0x0201 pass, 0x0099 does not.
  put_le16(regid + 24, 0x0099);
  EXPECT_EQ(CheckUdfRegid(regid, "*UDF LV Info"), 1);
  put_le16(regid + 24, 0x0150);
  // With an accepted revision, a nonzero byte 26 alone makes the check fail.
  regid[26] = 7;
  EXPECT_EQ(CheckUdfRegid(regid, "*UDF LV Info"), 1);
}

TEST(FillDString, CutsAndRecordsTheLength) {
  uint8_t field[32];
  // Byte 0 gets the compression identifier 8 and the last byte the used length counting byte 0. So
  // "ABC" gives 4, with zeros between.
  FillDString(field, "ABC", sizeof field, 8);
  EXPECT_EQ(field[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field + 1), 3), "ABC");
  EXPECT_TRUE(std::all_of(field + 4, field + 31, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(field[31], 4);
  EXPECT_EQ(UdfDStringToText(field, sizeof field), "ABC");
  FillDString(field, std::string(40, 'x').c_str(), sizeof field, 8);
  // The last byte holds the length, so at most 31 bytes are used: the identifier and 30 of the 40
  // characters.
  EXPECT_EQ(field[31], 31);
  EXPECT_EQ(UdfDStringToText(field, sizeof field), std::string(30, 'x'));
  // With identifier 16 each of the five characters takes two bytes, 1 + 5 × 2 = 11, and the text
  // comes back as the same UTF-8.
  FillDString(field, "Grüße", sizeof field, 16);
  EXPECT_EQ(field[0], 16);
  EXPECT_EQ(field[31], 11);
  EXPECT_EQ(UdfDStringToText(field, sizeof field), "Grüße");
}

TEST(UdfText, BoundsAndLatin1) {
  uint8_t field[8] = {8, 'a', 'b', 0, 0, 0, 0, 8}; // used length reaches the length byte
  // Such a field is refused and reads as empty text.
  EXPECT_EQ(UdfDStringToText(field, sizeof field), "");
  field[7] = 0;
  // A used length of 0 also yields empty text.
  EXPECT_EQ(UdfDStringToText(field, sizeof field), "");
  const uint8_t latin[] = {8, 'c', 0xE9};
  EXPECT_EQ(UdfIdentifierToText(latin, sizeof latin), "c\xC3\xA9"); // é in UTF-8
  // Identifier 16 with three bytes after it: the pair 0,'A' gives one character and the odd
  // trailing byte is dropped.
  const uint8_t odd[] = {16, 0, 'A', 0};
  EXPECT_EQ(UdfIdentifierToText(odd, sizeof odd), "A");
  // A size of 0 reads nothing, not even the identifier byte.
  EXPECT_EQ(UdfIdentifierToText(odd, 0), "");
}

TEST(MapUdfBlock, EveryPartitionKind) {
  UdfVolume volume;
  volume.Partitions.resize(4);
  _sPart_Info &physical = volume.Partitions[0], &virt = volume.Partitions[1], &sparable = volume.Partitions[2];
  physical.Kind = UDF_PARTITION_PHYSICAL;
  physical.Start = 100;
  physical.Length = 50;
  virt.Kind = UDF_PARTITION_VIRTUAL;
  virt.Start = 100;
  virt.VirtualTable = {7, 0xFFFFFFFFu, 9};
  sparable.Kind = UDF_PARTITION_SPARABLE;
  sparable.Start = 1000;
  sparable.Length = 5000;
  sparable.Sparing.PacketLength = 32;
  sparable.Sparing.Entries = {{0xFFFFFFF0u, 0}, {64, 7000}};
  uint32_t sector = 0;
  // Physical maps to Start plus block while the block is below Length: 100 + 49 = 149. Block 50
  // equals Length and is refused.
  EXPECT_EQ(volume.MapUdfBlock(sector, 49, 0), 0);
  EXPECT_EQ(sector, 149u);
  EXPECT_EQ(volume.MapUdfBlock(sector, 50, 0), ISO_ERR_UDF_BAD_ADDRESS);
  // Virtual adds the block's table entry to Start: 100 + 9 = 109 for block 2. Entry 0xFFFFFFFF and
  // block 3, past the three entries, are refused.
  EXPECT_EQ(volume.MapUdfBlock(sector, 2, 1), 0);
  EXPECT_EQ(sector, 109u);
  EXPECT_EQ(volume.MapUdfBlock(sector, 1, 1), ISO_ERR_UDF_BAD_ADDRESS); // an unused entry
  EXPECT_EQ(volume.MapUdfBlock(sector, 3, 1), ISO_ERR_UDF_BAD_ADDRESS);
  // Sparable: block 70 falls in the 32-block packet at 64, which maps to sector 7000. It keeps its
  // offset 6 there, giving 7006 without adding Start.
  EXPECT_EQ(volume.MapUdfBlock(sector, 70, 2), 0); // inside the spared packet 64..95
  EXPECT_EQ(sector, 7006u);
  // Block 96 starts a packet with no entry, so it maps as a physical block: 1000 + 96.
  EXPECT_EQ(volume.MapUdfBlock(sector, 96, 2), 0);
  EXPECT_EQ(sector, 1096u);
  // A sparable partition ends where its descriptor says, as a physical one does.
  EXPECT_EQ(volume.MapUdfBlock(sector, 4999, 2), 0);
  EXPECT_EQ(volume.MapUdfBlock(sector, 5000, 2), ISO_ERR_UDF_BAD_ADDRESS);
  // This block lies past Length 5000 and is refused like block 5000.
  EXPECT_EQ(volume.MapUdfBlock(sector, 0xFFFFFFF5u, 2), ISO_ERR_UDF_BAD_ADDRESS);
  EXPECT_EQ(volume.MapUdfBlock(sector, 0, 3), ISO_ERR_UDF_BAD_ADDRESS); // an unknown map
  // Index 4 is past the four partitions and gives a read error rather than a bad address;
  // partition 3 has no kind set.
  EXPECT_EQ(volume.MapUdfBlock(sector, 0, 4), ISO_ERR_READ);
}

TEST(MakeUdfTag, TagPassesItsOwnCheck) {
  // Identifier 256 does not fit in a byte. Setting min and max both to 496 demands exactly the CRC
  // length MakeUdfTag wrote.
  std::vector<uint8_t> d = Descriptor(256, 77, 512);
  EXPECT_EQ(get_le16(d.data() + 10), 496);
  UdfVolume volume;
  EXPECT_EQ(volume.CheckUdfTag(d.data(), d.size(), 77, 256, 496, 496), 0);
}

} // namespace
