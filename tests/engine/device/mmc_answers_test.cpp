// The answer parsers of the command routines: regular answers, and short,
// oversized and self-contradicting ones, which are read only as far as the
// bytes received and never past the buffer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/device/mmc_commands.h"
#include "platform/byte_order.h"
#include "support/scripted_drive.h"

namespace {

using MmcAnswers = ScriptedDriveTest;

// A READ TOC format 0 answer for tracks first..last, each track t starting at
// t * 1000, in LBA or MSF form. data_length overrides the header's length.
std::vector<uint8_t> TocAnswer(int first, int last, bool msf, int descriptors, int data_length = -1) {
  // Four header bytes, then eight per descriptor. The descriptor count is set apart from
  // first..last, so an answer can carry the lead-out, fewer tracks than it names, or none at all.
  std::vector<uint8_t> a(4 + 8 * size_t(descriptors), 0);
  // The header length counts the bytes after its own two: four descriptors give 2 + 32 = 34. A
  // non-negative data_length replaces it, so the claimed size can differ from the bytes actually
  // sent.
  put_be16(a.data(), uint16_t(data_length >= 0 ? data_length : 2 + 8 * descriptors));
  a[2] = uint8_t(first);
  a[3] = uint8_t(last);
  for (int i = 0; i < descriptors; ++i) {
    uint8_t *d = a.data() + 4 + 8 * i;
    // 0x14 packs ADR 1 in the high nibble and control 4 in the low one, the two values every entry
    // is checked for.
    d[1] = 0x14;
    d[2] = uint8_t(first + i);
    // Track 3, for example, starts at LBA 3000.
    const uint32_t lba = uint32_t(first + i) * 1000;
    if (msf) {
      // MSF counts from LBA -150, at 75 frames a second and 4500 a minute. Track 3 gives 3150,
      // which is minute 0, second 42, frame 0.
      d[5] = uint8_t((lba + 150) / 4500);
      d[6] = uint8_t((lba + 150) / 75 % 60);
      d[7] = uint8_t((lba + 150) % 75);
    } else {
      put_be32(d + 4, lba);
    }
  }
  return a;
}

// Each case queues an LBA answer and then an MSF answer, the order in which ReadTocEntries sends
// its two requests. The entry count is the smallest of three: the track range, the LBA header's
// length and the LBA bytes received. The lead-out descriptor never becomes an entry, so four
// descriptors for tracks 1..3 give three entries.
TEST_F(MmcAnswers, TocEntriesHoldEveryTrackOfTheAnswer) {
  struct Case {
    const char *name;
    int first, last, descriptors, lba_length, msf_descriptors;
    int expected;
  } cases[] = {
      {"three tracks and the lead-out", 1, 3, 4, -1, 4, 3},
      {"more than 24 tracks", 1, 40, 41, -1, 41, 40},
      {"99 tracks", 1, 99, 100, -1, 100, 99},
      {"answer length cut short", 1, 5, 6, 2 + 8 * 2, 6, 2},
      {"drive sends less than it claims", 1, 5, 3, 2 + 8 * 6, 6, 3},
      {"last below first", 3, 2, 0, -1, 0, 0},
      {"MSF answer shorter than the LBA one", 1, 4, 5, -1, 2, 4},
  };
  // Cut short: the header claims 18 bytes, two descriptors, though six arrive, so there are two
  // entries. Less than claimed: 50 bytes are claimed but only three descriptors arrive, so there
  // are three. Last below first gives an empty list. An MSF answer with two descriptors leaves the
  // MSF fields of tracks 3 and 4 at zero.
  for (const Case &c : cases) {
    drive.ThenData(TocAnswer(c.first, c.last, false, c.descriptors, c.lba_length));
    drive.ThenData(TocAnswer(c.first, c.last, true, c.msf_descriptors));
    // first and last start as an empty range, and the call overwrites them from the LBA answer's
    // header.
    uint8_t first = 1, last = 0;
    _Array<_CDC_TOC_DESC> list;
    ASSERT_TRUE(ReadTocEntries(drive.Handle(), first, last, list)) << c.name;
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
    ASSERT_EQ(list.GetCount(), c.expected) << c.name;
    for (int i = 0; i < list.GetCount(); ++i) {
      const uint32_t lba = uint32_t(c.first + i) * 1000;
      EXPECT_EQ(list[i].adr, 1);
      EXPECT_EQ(list[i].control, 4);
      EXPECT_EQ(list[i].track_number, c.first + i);
      EXPECT_EQ(list[i].start_lba, lba) << c.name;
      // Reverses the builder's encoding: minute*4500 + second*75 + frame must come back to lba +
      // 150.
      if (i < c.msf_descriptors) {
        EXPECT_EQ(list[i].minute * 4500 + list[i].second * 75 + list[i].frame, int(lba + 150)) << c.name;
      } else {
        // Entries past the MSF answer's descriptors keep zero in all three MSF fields.
        EXPECT_EQ(list[i].minute + list[i].second + list[i].frame, 0) << c.name << ": not in the MSF answer";
      }
    }
  }
}

// The first full-TOC request asks for 1024 bytes. When the header's length plus its own two bytes
// is larger, the routine sends the command again with that total as the allocation length and
// returns the second answer whole.
TEST_F(MmcAnswers, FullTocLongerThanOneKilobyteIsAskedForAgain) {
  // 120 descriptors: 4 + 1320 bytes.
  std::vector<uint8_t> whole(4 + 11 * 120);
  // A pattern that depends on position, so the byte comparison catches any shift or truncation of
  // the copy.
  for (size_t i = 0; i < whole.size(); ++i)
    whole[i] = uint8_t(i * 7);
  // Length 1322 plus the two length bytes is 1324, which is 300 more than the first request holds.
  put_be16(whole.data(), 2 + 11 * 120);
  drive.ThenData(whole);
  drive.ThenData(whole);
  _bufferPtr<char> toc = ReadFullToc(drive.Handle(), 1);
  ASSERT_EQ(drive.sent.size(), 2u);
  // The second command block differs from the first only in its allocation bytes, 0x052C = 1324.
  EXPECT_EQ(ScriptedDrive::Hex(drive.sent[1].cdb), "43000200000001052c00"); // 1324 bytes
  ASSERT_EQ(toc.GetSize(), 1324);
  EXPECT_EQ(0, std::memcmp(toc.GetData(), whole.data(), whole.size()));
}

// When the drive claims more than was read and the larger request fails, the routine keeps the
// first 1024 bytes. It rewrites the header length so that it covers only the whole descriptors
// inside them.
TEST_F(MmcAnswers, FullTocLengthNeverClaimsMoreThanTheBuffer) {
  // The drive claims 5000 bytes and fails the second request.
  std::vector<uint8_t> first(1024, 0x11);
  put_be16(first.data(), 4998);
  drive.ThenData(first);
  drive.Then({false, 0, {}, {}});
  _bufferPtr<char> toc = ReadFullToc(drive.Handle(), 1);
  ASSERT_EQ(toc.GetSize(), 1024);
  // The descriptors are eleven bytes after a four-byte header. 4 + 92*11 = 1016 fits in 1024, and
  // a 93rd would end at 1027, so the length becomes 2 + 1012 = 1014.
  EXPECT_EQ(get_be16(reinterpret_cast<uint8_t *>(toc.GetData())), 2 + 92 * 11);

  // A session information answer that claims more than its 32 bytes.
  std::vector<uint8_t> info(32, 0);
  put_be16(info.data(), 200);
  drive.ThenData(info);
  _bufferPtr<char> session = ReadSessionInfo(drive.Handle(), 1);
  ASSERT_EQ(session.GetSize(), 32);
  // Session information uses eight-byte descriptors in a 32-byte answer. Three fit (4 + 24 = 28)
  // and a fourth would need 36, so the claimed 200 becomes 2 + 24.
  EXPECT_EQ(get_be16(reinterpret_cast<uint8_t *>(session.GetData())), 2 + 3 * 8);
}

// A MODE SENSE(10) answer carrying page 0x2A behind block descriptors; the
// page is cut to page_length + 2 bytes.
std::vector<uint8_t> CapabilitiesAnswer(uint16_t block_descriptors, uint8_t page_length, uint16_t speed_count,
                                        uint8_t write_bits = 0x03) {
  // The MODE SENSE(10) header is eight bytes and its bytes 6..7 give the block descriptor length,
  // so the page starts right after both.
  const size_t page_at = 8 + size_t(block_descriptors);
  // Room for the full 32-byte page plus four bytes per speed descriptor, before the page is cut to
  // its length.
  std::vector<uint8_t> a(page_at + 32 + 4 * size_t(speed_count), 0);
  uint8_t *p = a.data() + page_at;
  p[0] = 0x2A | 0x80; // the PS bit does not hide the page code
  p[1] = page_length;
  // 0x3F here and 0x30 in the next byte include DVD bits. The tests expect GetDriveCapabilities to
  // leave the DVD flags at 0 and GetWriteSpeeds to set them.
  p[2] = 0x3F; // every read bit
  // The low two bits come from write_bits, and 0x34 adds the test-write and DVD write bits. With
  // write_bits 0 the write speeds read back as 0.
  p[3] = uint8_t(write_bits | 0x34);
  p[6] = 0x03;
  // Fields sit at fixed page offsets: 8 maximum read speed, 12 buffer size, 14 current read speed,
  // 18 maximum write speed, 20 current write speed and 30 the speed descriptor count.
  put_be16(p + 8, 7056);
  put_be16(p + 12, 2048);
  put_be16(p + 14, 5645);
  put_be16(p + 18, 8467);
  put_be16(p + 20, 4234);
  put_be16(p + 30, speed_count);
  // Each four-byte descriptor holds rotation control in byte 1 and a speed in bytes 2..3. The
  // speeds descend from 10000, so the order of the parsed list can be checked.
  for (uint16_t i = 0; i < speed_count; ++i) {
    p[32 + 4 * i + 1] = 1;
    put_be16(p + 32 + 4 * i + 2, uint16_t(10000 - i));
  }
  // Cutting to page_length + 2 drops every field and descriptor past the page's own length, which
  // is how the short-page cases are built.
  a.resize(page_at + 2 + page_length);
  // The mode data length counts everything after its own two bytes.
  put_be16(a.data(), uint16_t(a.size() - 2));
  put_be16(a.data() + 6, block_descriptors);
  return a;
}

TEST_F(MmcAnswers, CapabilitiesAreReadFromThePageBehindTheBlockDescriptors) {
  drive.ThenData(CapabilitiesAnswer(8, 24, 0));
  _CDC_CAPABILITIES caps;
  ASSERT_TRUE(GetDriveCapabilities(drive.Handle(), caps));
  EXPECT_EQ(caps.read_cdr + caps.read_cdrw + caps.method2, 3);
  EXPECT_EQ(caps.read_dvdrom + caps.read_dvdr + caps.read_dvdram + caps.write_dvdr + caps.write_dvdram, 0)
      << "the DVD flags come with GetWriteSpeeds only";
  EXPECT_EQ(caps.write_cdr + caps.write_cdrw + caps.test_write, 3);
  EXPECT_EQ(caps.lock_supported + caps.locked, 2);
  EXPECT_EQ(caps.max_read_speed, 7056);
  EXPECT_EQ(caps.buffer_size_kb, 2048);
  EXPECT_EQ(caps.current_read_speed, 5645);
  EXPECT_EQ(caps.max_write_speed, 8467);
  EXPECT_EQ(caps.current_write_speed, 4234);

  // A reader: no write speeds.
  drive.ThenData(CapabilitiesAnswer(0, 24, 0, 0));
  ASSERT_TRUE(GetDriveCapabilities(drive.Handle(), caps));
  // Neither CD write bit is set, so both write speeds are 0 even though their bytes still hold
  // 8467 and 4234.
  EXPECT_EQ(caps.max_write_speed + caps.current_write_speed, 0);

  // A short page: fields past its end stay 0.
  drive.ThenData(CapabilitiesAnswer(0, 12, 0));
  // A page length of 12 keeps page bytes 0..13: the maximum read speed at 8..9 is read, and the
  // current read speed at 14..15 is not.
  ASSERT_TRUE(GetDriveCapabilities(drive.Handle(), caps));
  EXPECT_EQ(caps.max_read_speed, 7056);
  EXPECT_EQ(caps.current_read_speed, 0);
}

// None of these answers carries a usable page 0x2A, so the call must fail rather than take speeds
// from the wrong bytes.
TEST_F(MmcAnswers, CapabilitiesPageThatIsNotThereFails) {
  struct Case {
    const char *name;
    std::vector<uint8_t> answer;
  } cases[] = {
      {"block descriptors past the buffer", CapabilitiesAnswer(248, 0, 0)},
      {"another page",
       [] {
         auto a = CapabilitiesAnswer(0, 24, 0);
         // Replacing the page code byte makes the bytes at the page position belong to page 5.
         a[8] = 0x05;
         return a;
       }()},
      {"mode data ends before the page",
       [] {
         auto a = CapabilitiesAnswer(0, 24, 0);
         // A mode data length of 6 ends the data at byte 8, exactly where the page would start.
         put_be16(a.data(), 6);
         return a;
       }()},
      {"empty answer", {}},
  };
  // With 248 block descriptor bytes the page would start at offset 256, past the 256 bytes the
  // capabilities request allocates.
  for (const Case &c : cases) {
    drive.ThenData(c.answer);
    _CDC_CAPABILITIES caps;
    EXPECT_FALSE(GetDriveCapabilities(drive.Handle(), caps)) << c.name;
  }
}

// The parsed count is bounded by the page's count field, by what the page length holds after byte
// 32 and by what the 256-byte buffer holds.
TEST_F(MmcAnswers, WriteSpeedListsAreClampedToPageAndBuffer) {
  struct Case {
    const char *name;
    uint16_t block_descriptors;
    uint8_t page_length;
    uint16_t count;
    int expected;
  } cases[] = {
      {"five speeds", 0, 32 + 4 * 5 - 2, 5, 5},
      {"the count beyond 55 is cut to 55", 0, 255, 60, 54}, // and the buffer holds 54 after the header
      {"more claimed than the page holds", 0, 32 + 4 * 3 - 2, 10, 3},
      {"page length 20: no list", 0, 20, 4, 0},
      {"block descriptors leave room for fewer", 64, 255, 60, 38},
  };
  // With page length 255 and no block descriptors, the 256-byte buffer leaves 248 page bytes: (248
  // - 32) / 4 = 54 descriptors. With 64 descriptor bytes the page starts at 72: (184 - 32) / 4 =
  // 38. Page length 42 gives 44 page bytes, room for 3 of the 10 claimed. At page length 20 even
  // the count field lies past the page.
  for (const Case &c : cases) {
    std::vector<uint8_t> answer = CapabilitiesAnswer(c.block_descriptors, c.page_length, c.count);
    // The answer is cut to the 256 bytes the command block requests.
    answer.resize(std::min<size_t>(answer.size(), 256));
    drive.ThenData(answer);
    _CDC_CAPABILITIES caps;
    _Array<_CDC_WRITE_SPEED_DESC> speeds;
    // A stale entry placed beforehand must be gone, which shows the list is cleared before it is
    // filled.
    speeds.Add(_CDC_WRITE_SPEED_DESC());
    ASSERT_TRUE(GetWriteSpeeds(drive.Handle(), caps, speeds)) << c.name;
    // GetWriteSpeeds sets the DVD flags that GetDriveCapabilities leaves at 0.
    EXPECT_EQ(caps.write_dvdr + caps.write_dvdram + caps.read_dvdrom, 3) << c.name;
    ASSERT_EQ(speeds.GetCount(), c.expected) << c.name;
    for (int i = 0; i < speeds.GetCount(); ++i) {
      EXPECT_EQ(speeds[i].rotation_control, 1);
      EXPECT_EQ(speeds[i].write_speed, 10000 - i);
    }
  }
  // A failing request leaves the list empty.
  drive.Then({false, 0, {}, {}});
  _CDC_CAPABILITIES caps;
  _Array<_CDC_WRITE_SPEED_DESC> speeds;
  speeds.Add(_CDC_WRITE_SPEED_DESC());
  EXPECT_FALSE(GetWriteSpeeds(drive.Handle(), caps, speeds));
  EXPECT_EQ(speeds.GetCount(), 0);
}

// The list length in header byte 3 is read as unsigned: 128 gives 16 descriptors and 248 gives 31,
// where a signed byte would make both negative. Fewer than eight bytes, 7 or 0, yields no
// descriptor and false.
TEST_F(MmcAnswers, FormatCapacitiesCountsTheListLengthUnsigned) {
  struct Case {
    uint8_t list_length;
    int expected; // -1: false
  } cases[] = {{8, 1}, {24, 3}, {128, 16}, {248, 31}, {7, -1}, {0, -1}};
  for (const Case &c : cases) {
    // A 4-byte header and room for 32 eight-byte descriptors, all filled whatever the claimed list
    // length, so only the length decides how many are read.
    std::vector<uint8_t> a(4 + 256, 0);
    a[3] = c.list_length;
    for (int i = 0; i < 32; ++i) {
      put_be32(a.data() + 4 + 8 * i, uint32_t(1000 + i));
      // Byte 4 packs the format type in its upper six bits and the descriptor type in its lower
      // two: (0x10 << 2) | 2 = 0x42.
      a[4 + 8 * i + 4] = uint8_t((0x10 << 2) | 2);
      put_be24(a.data() + 4 + 8 * i + 5, uint32_t(i));
    }
    drive.ThenData(a);
    _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list;
    // A stale entry. Every case expects the list to hold only what was parsed, and nothing on
    // failure.
    list.Add(_CDC_FORMAT_CAPACITY_DESCRIPTOR());
    const bool ok = ReadFormatCapacities(drive.Handle(), list);
    EXPECT_EQ(ok, c.expected >= 0) << int(c.list_length);
    ASSERT_EQ(list.GetCount(), std::max(c.expected, 0)) << int(c.list_length);
    for (int i = 0; i < list.GetCount(); ++i) {
      EXPECT_EQ(list[i].blocks, uint32_t(1000 + i));
      EXPECT_EQ(list[i].format_type, 0x10);
      EXPECT_EQ(list[i].descriptor_type, 2);
      EXPECT_EQ(list[i].parameter, uint32_t(i));
    }
  }
}

// A GET CONFIGURATION answer: header with the current profile, then the
// given feature descriptors (code, additional bytes).
std::vector<uint8_t> Configuration(uint16_t current,
                                   const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &features,
                                   int data_length = -1) {
  // An eight-byte header whose bytes 6..7 carry the current profile.
  std::vector<uint8_t> a(8, 0);
  put_be16(a.data() + 6, current);
  for (const auto &[code, body] : features) {
    const size_t at = a.size();
    // Each descriptor is a four-byte header, with the code in bytes 0..1 and the additional length
    // in byte 3, followed by its body.
    a.resize(at + 4 + body.size());
    put_be16(a.data() + at, code);
    a[at + 3] = uint8_t(body.size());
    std::copy(body.begin(), body.end(), a.begin() + long(at) + 4);
  }
  // The data length counts the bytes after its own four, unless data_length gives another value.
  put_be32(a.data(), uint32_t(data_length >= 0 ? data_length : int(a.size()) - 4));
  return a;
}

std::vector<uint8_t> ProfileList(std::initializer_list<std::pair<uint16_t, bool>> profiles) {
  std::vector<uint8_t> body;
  for (auto [profile, current] : profiles) {
    // Four bytes per profile: the big-endian profile number, a current flag, then a reserved zero.
    body.push_back(uint8_t(profile >> 8));
    body.push_back(uint8_t(profile));
    body.push_back(current ? 1 : 0);
    body.push_back(0);
  }
  return body;
}

TEST_F(MmcAnswers, ProfilesAreReadFromTheProfileList) {
  // Feature 0 holds the profile list, and GetProfiles takes the current profile from the header.
  drive.ThenData(Configuration(0x0A, {{0x0000, ProfileList({{0x0A, true}, {0x09, false}, {0x08, false}})}}));
  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t current = 0;
  ASSERT_TRUE(GetProfiles(drive.Handle(), profiles, &current));
  EXPECT_EQ(current, 0x0A);
  ASSERT_EQ(profiles.GetCount(), 3);
  EXPECT_EQ(profiles[0].profile, 0x0A);
  EXPECT_EQ(profiles[0].current, 1);
  EXPECT_EQ(profiles[2].profile, 0x08);
  EXPECT_EQ(profiles[2].current, 0);
}

// A header alone, or a first feature other than 0, fails. A data length of 16 ends the data after
// the 4-byte feature header and two of the three profiles, so two are read and the call succeeds.
TEST_F(MmcAnswers, ProfileAnswersThatCannotBeReadFail) {
  struct Case {
    const char *name;
    std::vector<uint8_t> answer;
    bool ok;
    int count;
  } cases[] = {
      {"empty answer", {}, false, 0},
      {"header only", Configuration(0x08, {}), false, 0},
      {"first feature is not the profile list", Configuration(0x08, {{0x0001, {0, 0, 0, 2}}}), false, 0},
      {"list longer than the data", Configuration(0x08, {{0x0000, ProfileList({{8, 1}, {9, 0}, {10, 0}})}}, 4 + 4 + 8),
       true, 2},
  };
  for (const Case &c : cases) {
    drive.ThenData(c.answer);
    _Array<_CDC_DEVICE_PROFILE> profiles;
    // Seeded, so the expected counts show the list is emptied on failure.
    profiles.Add(_CDC_DEVICE_PROFILE());
    EXPECT_EQ(GetProfiles(drive.Handle(), profiles), c.ok) << c.name;
    EXPECT_EQ(profiles.GetCount(), c.count) << c.name;
  }
}

// Each descriptor is skipped by its additional length, so a zero-length one must still be stepped
// over.
TEST_F(MmcAnswers, FeatureWalkStopsAtTheEndOfTheData) {
  const auto features = Configuration(
      0x10, {{0x0000, ProfileList({{0x10, true}})}, {0x0001, {0, 0, 0, 2}}, {0x001E, {}}, {0x002E, {0x20, 0, 0, 0}}});
  struct Case {
    const char *name;
    std::vector<uint8_t> answer;
    uint16_t feature;
    bool found;
  } cases[] = {
      {"listed", features, 0x002E, true},
      {"zero-length descriptor", features, 0x001E, true},
      {"not listed", features, 0x0020, false},
      {"past the data length", Configuration(0x10, {{0x0001, {0, 0, 0, 2}}, {0x0020, {}}}, 4 + 8), 0x0020, false},
      {"additional length past the buffer", Configuration(0x10, {{0x0001, std::vector<uint8_t>(255, 0)}}, 4000), 0x0000,
       false},
  };
  // Past the data length: length 12 ends the data at byte 16, right after the 0x0001 descriptor,
  // so the 0x0020 one behind it is not seen. In the last case the 4000-byte claim exceeds what
  // arrived, so the walk has to end at the received bytes; feature 0 appears in neither.
  for (const Case &c : cases) {
    drive.ThenData(c.answer);
    EXPECT_EQ(HasFeature(drive.Handle(), c.feature), c.found) << c.name;
  }
  // The answer carries 0x002E, but sense data alone makes HasFeature report false.
  drive.Then({true, 1, features, SenseOf(5, 0x24)});
  EXPECT_FALSE(HasFeature(drive.Handle(), 0x002E)) << "sense data";

  // SupportsReadCd is true when feature 0x001D is listed; 0x001F alone is not enough.
  drive.ThenData(Configuration(0x10, {{0x001D, {}}}));
  EXPECT_TRUE(SupportsReadCd(drive.Handle()));
  drive.ThenData(Configuration(0x10, {{0x001F, {}}}));
  EXPECT_FALSE(SupportsReadCd(drive.Handle()));
}

// The 0x002E descriptor is 12 bytes: its four-byte header and eight body bytes.
TEST_F(MmcAnswers, FeatureDescriptorIsCopiedAsFarAsTheCallerHasRoom) {
  const auto features = Configuration(0x10, {{0x0001, {0, 0, 0, 2}}, {0x002E, {0x20, 1, 2, 3, 4, 5, 6, 7}}});
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof out);
  drive.ThenData(features);
  ASSERT_TRUE(GetFeatureDescriptor(drive.Handle(), 0x002E, out, sizeof out));
  // All 12 bytes are copied and the 13th keeps its 0xEE fill, so nothing is written past the
  // descriptor.
  EXPECT_EQ(ScriptedDrive::Hex({out, out + 13}), "002e00082001020304050607ee");
  std::memset(out, 0xEE, sizeof out);
  drive.ThenData(features);
  ASSERT_TRUE(GetFeatureDescriptor(drive.Handle(), 0x002E, out, 5));
  // With room for 5, only five bytes are written and the sixth still holds 0xEE.
  EXPECT_EQ(ScriptedDrive::Hex({out, out + 6}), "002e000820ee");
  drive.ThenData(features);
  // Without an output buffer the call still reports that the feature is present.
  EXPECT_TRUE(GetFeatureDescriptor(drive.Handle(), 0x002E));
}

// A READ TRACK INFORMATION answer with its length field.
std::vector<uint8_t> TrackAnswer(uint16_t length) {
  // 36 bytes: eight header bytes and six 32-bit addresses.
  std::vector<uint8_t> a(36, 0);
  put_be16(a.data(), length);
  // Byte 2 is the track number and byte 3 the session number.
  a[2] = 2;
  a[3] = 1;
  a[5] = 0x34; // damage, copy, mode 4
  a[6] = 0x71; // RT Blank Packet, data mode 1
  a[7] = 0x03; // LRA and NWA valid
  for (int i = 0; i < 6; ++i)
    put_be32(a.data() + 8 + 4 * i, uint32_t(0x1000 * (i + 1)));
  return a;
}

TEST_F(MmcAnswers, TrackInformationFillsTheRecord) {
  // Length 34 plus its own two bytes covers all 36.
  drive.ThenData(TrackAnswer(34));
  _CDC_TRACK_INFO t;
  ASSERT_TRUE(ReadTrackInfo(drive.Handle(), 2, 1, t));
  EXPECT_EQ(t.track_number, 2);
  EXPECT_EQ(t.session_number, 1);
  EXPECT_EQ(t.damage, 1);
  EXPECT_EQ(t.copy, 1);
  EXPECT_EQ(t.track_mode, 4);
  EXPECT_EQ(t.data_mode, 1);
  // The upper bits 0x70 of 0x71 give the RT, Blank and Packet flags together as 7, and the low
  // nibble is the data mode.
  EXPECT_EQ(t.rt_blank_packet_fp, 7);
  EXPECT_EQ(t.lra_valid, 1);
  EXPECT_EQ(t.nwa_valid, 1);
  EXPECT_EQ(t.track_start, 0x1000u);
  EXPECT_EQ(t.next_writable, 0x2000u);
  EXPECT_EQ(t.free_blocks, 0x3000u);
  EXPECT_EQ(t.fixed_packet_size, 0x4000u);
  EXPECT_EQ(t.track_size, 0x5000u);
  EXPECT_EQ(t.last_recorded, 0x6000u);

  // An older drive's 28-byte answer: the last recorded address is not there.
  drive.ThenData(TrackAnswer(26));
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive.Handle(), t));
  EXPECT_EQ(t.track_size, 0x5000u);
  // Length 26 ends the data at byte 28, so the address at 28..31 stays 0 while the track size at
  // 24..27 is read.
  EXPECT_EQ(t.last_recorded, 0u);
}

// With sense data both routines return true yet leave the record and the buffer zeroed. With no
// answer bytes, or when the request is not carried, both fail, and the record is zeroed either
// way.
TEST_F(MmcAnswers, TrackInformationWithSenseOrWithoutAnswer) {
  struct Case {
    const char *name;
    ScriptedAnswer answer;
    bool record_result, buffer_result;
  } cases[] = {
      {"check condition", {true, 1, TrackAnswer(34), SenseOf(5, 0x24)}, true, true},
      {"empty answer", {true, 1, TrackAnswer(0), {}}, false, false},
      {"not carried", {false, 0, {}, {}}, false, false},
  };
  for (const Case &c : cases) {
    drive.Then(c.answer);
    _CDC_TRACK_INFO t;
    // Nonzero values, so the check below shows the routine clears the record on every path.
    t.track_number = 9;
    t.track_start = 9;
    EXPECT_EQ(ReadTrackInfo(drive.Handle(), 1, 1, t), c.record_result) << c.name;
    EXPECT_EQ(t.track_number + t.track_start, 0u) << c.name << ": the record is zeroed";

    drive.Then(c.answer);
    uint8_t buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(ReadTrackInformation(drive.Handle(), 1, 1, buffer, sizeof buffer), c.buffer_result) << c.name;
    if (c.answer.sense.size()) {
      // Answer bytes 2 and 8 are nonzero, so zeros here mean the data was not copied.
      EXPECT_EQ(buffer[2] + buffer[8], 0) << c.name << ": the buffer stays zeroed";
    }
  }
  // A buffer too short for the length field counts as an empty answer.
  drive.ThenData(TrackAnswer(34));
  uint8_t one = 0;
  EXPECT_FALSE(ReadTrackInformation(drive.Handle(), 1, 1, &one, 1));
}

TEST_F(MmcAnswers, DiscInformationFillsTheRecord) {
  std::vector<uint8_t> a(34, 0);
  put_be16(a.data(), 32);
  a[2] = 0x1E; // erasable, last session complete (3), disc incomplete (2)
  a[3] = 1;
  a[4] = 2;
  a[5] = 3;
  a[6] = 4;
  // The low two bits of byte 7 are the background format status.
  a[7] = 0x02;
  a[8] = 0x20;
  // The disc ID is at bytes 12..15, then the last session lead-in at 16..19 and the last possible
  // lead-out at 20..23.
  put_be32(a.data() + 12, 0xCAFEF00D);
  a[16] = 0xFF;
  a[17] = 97;
  a[18] = 34;
  a[19] = 23;
  a[20] = 0xFF;
  a[21] = 79;
  a[22] = 59;
  a[23] = 74;
  drive.ThenData(a);
  _CDC_DISC_INFO d;
  ASSERT_TRUE(ReadDiscInformation(drive.Handle(), d));
  EXPECT_EQ(d.disc_status, 2);
  EXPECT_EQ(d.last_session_state, 3);
  EXPECT_EQ(d.erasable, 1);
  EXPECT_EQ(d.first_track, 1);
  EXPECT_EQ(d.sessions, 2);
  EXPECT_EQ(d.first_track_last_session, 3);
  EXPECT_EQ(d.last_track_last_session, 4);
  EXPECT_EQ(d.background_format_status, 2);
  EXPECT_EQ(d.disc_type, 0x20);
  EXPECT_EQ(d.disc_id, 0xCAFEF00Du);
  // The leading 0xFF of each address comes back as 00; only the three bytes 97, 34 and 23 keep
  // their values.
  EXPECT_EQ(ScriptedDrive::Hex({d.last_session_lead_in, d.last_session_lead_in + 4}), "00612217");
  EXPECT_EQ(ScriptedDrive::Hex({d.last_possible_lead_out, d.last_possible_lead_out + 4}), "004f3b4a");

  // A short answer: fields past its length stay 0.
  put_be16(a.data(), 10);
  drive.ThenData(a);
  ASSERT_TRUE(ReadDiscInformation(drive.Handle(), d));
  EXPECT_EQ(d.disc_type, 0x20);
  EXPECT_EQ(d.disc_id, 0u);
  EXPECT_EQ(d.last_possible_lead_out[1], 0);

  // A zero length fails and leaves the record zeroed.
  put_be16(a.data(), 0);
  drive.ThenData(a);
  EXPECT_FALSE(ReadDiscInformation(drive.Handle(), d));
  EXPECT_EQ(d.disc_status + d.first_track, 0);
}

// The 32-bit length at bytes 0..3 must reach 20 so that the descriptor starting at byte 8 is
// complete; one byte less fails.
TEST_F(MmcAnswers, PerformanceNeedsTwentyBytesOfData) {
  std::vector<uint8_t> a(24, 0);
  a[8] = 0x0A;
  // Descriptor fields: flags at byte 8, end LBA at 12, read speed at 16 and write speed at 20.
  put_be32(a.data() + 12, 2295103);
  put_be32(a.data() + 16, 11080);
  put_be32(a.data() + 20, 5540);
  for (uint32_t length : {20u, 19u, 0u}) {
    put_be32(a.data(), length);
    drive.ThenData(a);
    _CDC_PERFORMANCE p;
    // Set beforehand, so the check shows the record is cleared even when the call fails.
    p.write_speed = 1;
    EXPECT_EQ(GetPerformance(drive.Handle(), p), length >= 20) << length;
    EXPECT_EQ(p.write_speed, length >= 20 ? 5540u : 0u);
    if (length >= 20) {
      EXPECT_EQ(p.flags, 0x0A);
      EXPECT_EQ(p.end_lba, 2295103u);
      EXPECT_EQ(p.read_speed, 11080u);
    }
  }
}

} // namespace
