// A DVD+RW in a drive that allows random writes, opened as an image, edited
// and saved in place: the disc then reads back with the new tree (through
// our reader and, as a plain ISO, through isoinfo). The drive is a small
// stand-in answering the commands a formatted DVD+RW answers; a write on
// part of a sector rewrites that sector with the old bytes around the new.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

using testsupport::ShellQuote;

// A formatted DVD+RW: one session, one track over the whole disc.
class FakeDvdPlusRw {
public:
  explicit FakeDvdPlusRw(std::string content, uint32_t blocks) : disc(std::move(content)) {
    disc.resize(size_t(blocks) * kSectorBytes);
    sink_ = [this](_CDC_HANDLE1 *, _CDC_SCSI_COMMAND *c) { return Carry(*c); };
    SetScsiCommandSink(&sink_);
  }
  ~FakeDvdPlusRw() { SetScsiCommandSink(nullptr); }

  uint32_t Blocks() const { return uint32_t(disc.size() / kSectorBytes); }

  std::string disc;
  std::vector<std::pair<uint32_t, uint32_t>> writes; // lba, blocks

private:
  bool Carry(_CDC_SCSI_COMMAND &c) {
    c.request_status = 1;
    uint8_t *data = static_cast<uint8_t *>(c.data);
    std::vector<uint8_t> answer;
    switch (c.cdb[0]) {
    case 0x00: // TEST UNIT READY
      break;
    case 0x46: { // GET CONFIGURATION: profile list, Random Writable
      answer.assign(8 + 8 + 4, 0);
      put_be32(&answer[0], uint32_t(answer.size() - 4));
      put_be16(&answer[6], 0x001A);
      put_be16(&answer[8], 0x0000);
      answer[10] = 0x03;
      answer[11] = 4;
      put_be16(&answer[12], 0x001A);
      answer[14] = 1;
      put_be16(&answer[16], 0x0020);
      answer[18] = 0x01;
      break;
    }
    case 0x51: // READ DISC INFORMATION: complete, one session of track 1
      answer.assign(34, 0);
      put_be16(&answer[0], 32);
      answer[2] = 0x02 | 0x0C | 0x10;
      answer[3] = answer[4] = answer[5] = answer[6] = 1;
      break;
    case 0x52: // READ TRACK INFORMATION of track 1
      if (get_be32(&c.cdb[2]) != 1)
        return Sense(c);
      answer.assign(36, 0);
      put_be16(&answer[0], 34);
      answer[2] = answer[3] = 1;
      answer[5] = 0x04;
      answer[6] = 0x01; // data mode 1
      put_be32(&answer[24], Blocks());
      put_be32(&answer[28], Blocks() - 1);
      answer[7] = 0x02; // last recorded address valid
      break;
    case 0x25: // READ CAPACITY
      answer.assign(8, 0);
      put_be32(&answer[0], Blocks() - 1);
      put_be32(&answer[4], kSectorBytes);
      break;
    case 0x28: { // READ(10)
      const uint32_t lba = get_be32(&c.cdb[2]), n = get_be16(&c.cdb[7]);
      if (uint64_t(lba) + n > Blocks())
        return Sense(c);
      answer.assign(disc.begin() + size_t(lba) * kSectorBytes, disc.begin() + size_t(lba + n) * kSectorBytes);
      break;
    }
    case 0x2A: { // WRITE(10)
      const uint32_t lba = get_be32(&c.cdb[2]), n = get_be16(&c.cdb[7]);
      if (uint64_t(lba) + n > Blocks() || c.data_length < n * kSectorBytes)
        return Sense(c);
      std::memcpy(&disc[size_t(lba) * kSectorBytes], data, size_t(n) * kSectorBytes);
      writes.emplace_back(lba, n);
      break;
    }
    default: // READ TOC, READ CD, GET PERFORMANCE ...: not on this disc
      return Sense(c);
    }
    if (!answer.empty() && data) {
      const size_t n = std::min<size_t>(answer.size(), c.data_length);
      std::memcpy(data, answer.data(), n);
      c.transferred = uint32_t(n);
    }
    return true;
  }
  static bool Sense(_CDC_SCSI_COMMAND &c) {
    if (c.sense && c.sense_length >= 14) {
      c.sense[0] = 0x70;
      c.sense[2] = 0x05;
      c.sense[7] = 10;
      c.sense[12] = 0x24;
    }
    c.request_status = 0x01 | 0x80;
    c.transferred = 0;
    return true;
  }

  ScsiCommandSink sink_;
};

class DriveInPlace : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("genisoimage");
    ASSERT_FALSE(HasFatalFailure());
    // Any listed drive will do: the stand-in answers in its place.
    testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU DVD\" kind=writer medium=none\n");
    setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
    ASSERT_EQ(InitDeviceLayer(), 256);
    _Array<_CDC_CDROM_INFO> list;
    GetDriveList(list);
    ASSERT_EQ(list.GetCount(), 1);
    drive = list[0];
  }
  void TearDown() override {
    ReleaseDrives();
    ShutdownDeviceLayer();
    unsetenv("ORVEK_DRIVES");
  }

  testsupport::ScratchDir dir;
  _CDC_CDROM_INFO drive;
};

TEST_F(DriveInPlace, EditedDvdPlusRwReadsBackWithTheNewTree) {
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "tree"));
  testsupport::WriteWholeFile(dir / "tree/old.txt", "old file");
  testsupport::RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir / "disc.iso") + " " + ShellQuote(dir / "tree"));
  FakeDvdPlusRw fake(testsupport::ReadWholeFile(dir / "disc.iso"), 4000);

  const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drive.handle, drive.max_transfer, "CD/DVD Disc");
  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, reinterpret_cast<const char *>(&record), 0, nullptr, nullptr), 0)
      << image.LastErrorText;
  EXPECT_EQ(image.Reader->ReadOnly, 0);
  testsupport::WriteWholeFile(dir / "new.txt", std::string(5000, 'n'));
  OrvekISONodeObject *node = nullptr;
  ASSERT_EQ(image.Root->AddPath((dir / "new.txt").c_str(), &node), 0);
  image.SetModified(1);
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  EXPECT_FALSE(fake.writes.empty());

  const std::map<std::string, std::string> expected{{"/new.txt", std::string(5000, 'n')}, {"/old.txt", "old file"}};
  EXPECT_TRUE(testsupport::ReadImageFiles(image) == expected);
  // The disc, read as a plain ISO by a peer.
  testsupport::WriteWholeFile(dir / "back.iso", fake.disc);
  EXPECT_TRUE(testsupport::RunPeer("isoinfo -R -i " + ShellQuote(dir / "back.iso") + " -x /new.txt") ==
              std::string(5000, 'n'));
  EXPECT_EQ(testsupport::RunPeer("isoinfo -R -i " + ShellQuote(dir / "back.iso") + " -x /old.txt"), "old file");
}

TEST_F(DriveInPlace, PartialSectorsAreMergedWithWhatTheDiscHolds) {
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "t"));
  testsupport::RunPeer("genisoimage -quiet -o " + ShellQuote(dir / "small.iso") + " " + ShellQuote(dir / "t"));
  const std::string iso = testsupport::ReadWholeFile(dir / "small.iso");
  FakeDvdPlusRw fake(iso, 400);
  const std::string before = fake.disc;
  OrvekRawCDImageFile reader;
  ASSERT_TRUE(reader.OpenDevice(drive.handle, drive.max_transfer)) << reader.ErrorText;
  const std::string bytes(5000, 'W');
  ASSERT_EQ(reader.Seek(int64_t(300) * kSectorBytes + 1000, 0), 0);
  EXPECT_EQ(reader.Write(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(reader.Tell(), uint64_t(300) * kSectorBytes + 6000);
  const std::vector<std::pair<uint32_t, uint32_t>> writes{{300, 1}, {301, 1}, {302, 1}};
  EXPECT_EQ(fake.writes, writes);
  std::string expected = before;
  std::memcpy(&expected[size_t(300) * kSectorBytes + 1000], bytes.data(), bytes.size());
  EXPECT_TRUE(fake.disc == expected);
}

} // namespace
