// The SG_IO backend without a device: how requests become SG headers and
// how the kernel's answer becomes a result.
#include <gtest/gtest.h>

#include "platform/sg_backend.h"
#include "support/drive_commands.h"
#include "support/scratch_dir.h"

namespace {

// The header takes its buffers by pointer rather than copying them: cmdp, dxferp and sbp must
// equal the request's own arrays.
TEST(SgIoHeader, CarriesDirectionBuffersAndTimeout) {
  uint8_t data[64] = {};
  uint8_t sense[32] = {};
  platform::ScsiRequest request = testsupport::MakeRequest({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0},
                                                           platform::ScsiDirection::In, data, sizeof(data), sense, 18);
  sg_io_hdr_t hdr;
  ASSERT_TRUE(platform::BuildSgIoHeader(request, hdr));
  EXPECT_EQ(hdr.interface_id, 'S');
  EXPECT_EQ(hdr.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(hdr.cmd_len, 10);
  EXPECT_EQ(hdr.cmdp, request.cdb);
  EXPECT_EQ(hdr.dxferp, data);
  // dxfer_len is the data length of 64, while mx_sb_len is the sense length of 18 passed in, not
  // the 32-byte array size.
  EXPECT_EQ(hdr.dxfer_len, 64u);
  EXPECT_EQ(hdr.sbp, sense);
  EXPECT_EQ(hdr.mx_sb_len, 18);
  // 7200000 milliseconds is 7200 seconds.
  EXPECT_EQ(hdr.timeout, 7200000u);

  struct Case {
    platform::ScsiDirection direction;
    uint32_t length;
    int expected;
  } cases[] = {{platform::ScsiDirection::Out, 64, SG_DXFER_TO_DEV},
               {platform::ScsiDirection::None, 64, SG_DXFER_NONE},
               {platform::ScsiDirection::In, 0, SG_DXFER_NONE}};
  for (const Case &c : cases) {
    request.direction = c.direction;
    request.data_length = c.length;
    ASSERT_TRUE(platform::BuildSgIoHeader(request, hdr));
    EXPECT_EQ(hdr.dxfer_direction, c.expected);
    if (c.expected == SG_DXFER_NONE) {
      EXPECT_EQ(hdr.dxferp, nullptr);
      EXPECT_EQ(hdr.dxfer_len, 0u);
    }
  }
  request.timeout_seconds = 0xFFFFFFFF; // milliseconds would overflow
  ASSERT_TRUE(platform::BuildSgIoHeader(request, hdr));
  // The timeout is clamped to the largest 32-bit millisecond value.
  EXPECT_EQ(hdr.timeout, 0xFFFFFFFFu);
}

TEST(SgIoHeader, RefusesMalformedRequests) {
  platform::ScsiRequest request;
  sg_io_hdr_t hdr;
  EXPECT_FALSE(platform::BuildSgIoHeader(request, hdr)); // no CDB
  // 17 bytes is refused as a CDB length.
  request.cdb_length = 17;
  EXPECT_FALSE(platform::BuildSgIoHeader(request, hdr));
  request.cdb_length = 6;
  request.direction = platform::ScsiDirection::In;
  request.data_length = 10; // without a buffer
  EXPECT_FALSE(platform::BuildSgIoHeader(request, hdr));
}

// carried means the command reached the device and came back, even with a non-zero status; host or
// driver failures, as in the connection and timeout cases, are not carried.
TEST(SgIoResult, SenseIsACarriedCommandAndPathFailuresAreNot) {
  struct Case {
    unsigned host, driver;
    uint8_t status, sense_written;
    int resid;
    bool carried;
    uint8_t sense_length;
    uint32_t residue;
  } cases[] = {
      {0, 0, 0, 0, 0, true, 0, 0},      {0, 0x08, 2, 18, 0, true, 18, 0}, // CHECK CONDITION with sense
      {0, 0, 0, 0, 200, true, 0, 200},                                    // short transfer
      {0, 0, 0, 0, -5, true, 0, 0},                                       // overrun reported negative
      {1, 0, 0, 0, 0, false, 0, 0},                                       // no connection
      {0, 0x06, 0, 0, 0, false, 0, 0},                                    // timeout
      {0, 0x08, 2, 40, 0, true, 18, 0},                                   // more sense than room: cut
  };
  // Each case fills a zeroed header, with mx_sb_len 18 every time.
  for (const Case &c : cases) {
    sg_io_hdr_t hdr{};
    hdr.host_status = uint16_t(c.host);
    hdr.driver_status = uint16_t(c.driver);
    hdr.status = c.status;
    hdr.sb_len_wr = c.sense_written;
    hdr.mx_sb_len = 18;
    hdr.resid = c.resid;
    platform::ScsiResult r = platform::SgIoResult(hdr);
    EXPECT_EQ(r.carried, c.carried);
    EXPECT_EQ(r.status, c.status);
    // The sense length is the smaller of what was written and the room given, so 40 against 18
    // gives 18.
    EXPECT_EQ(r.sense_length, c.sense_length);
    // A negative resid gives a residue of 0, while a positive one passes through, as 200 shows.
    EXPECT_EQ(r.residue, c.residue);
  }
}

// Only names of "sr" followed by digits count, so sda, srx and bare sr are left out, and sorting
// is by number, putting sr2 before sr10 where text order would not.
TEST(SrDevices, ListedInNumericOrder) {
  testsupport::ScratchDir dir;
  for (const char *name : {"sr10", "sr2", "sr0", "sda", "srx", "sr"})
    testsupport::WriteWholeFile(dir / name, "");
  EXPECT_EQ(platform::ListSrDevices(dir.path()), (std::vector<std::string>{dir / "sr0", dir / "sr2", dir / "sr10"}));
  // A backend for a path that does not exist stays closed, and a request on it comes back not
  // carried.
  platform::SgBackend missing(dir / "nothing");
  EXPECT_FALSE(missing.IsOpen());
  platform::ScsiRequest request;
  request.cdb_length = 6;
  EXPECT_FALSE(missing.Execute(request).carried);
}

} // namespace
