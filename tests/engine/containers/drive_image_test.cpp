// The disc in a drive opened as an image: pressed discs in emulated drives
// (a CD-ROM and a DVD-ROM from one ISO, a two-session CD with audio) list
// and read back equal to their sources; only a record naming a listed drive
// opens; discs that are not random-writable DVD+RW take no writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/iso_error.h"
#include "engine/containers/raw_cd.h"
#include "engine/containers/raw_image.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "platform/byte_order.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "engine/image/unread_data.h"
#include "platform/emudrive/medium_state.h"
#include "support/emudisc_tool.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/scripted_drive.h"
#include "support/track_table_images.h"
#include "platform/sector_geometry.h"

namespace {

using testsupport::ShellQuote;

class DriveImage : public ::testing::Test {
protected:
  // The discs are pressed once for the whole suite; each test starts the
  // device layer anew.
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchDir;
    const testsupport::ScratchDir &dir = *folder_;
    first_ = MakeIso("alpha");
    const uint32_t start = uint32_t(first_.size() / 2048) + 200 + platform::emu::kFirstSessionGap;
    second_ = MakeIso("beta", start, dir / "alpha.iso");
    // The two-session CD: data and audio, then a data session.
    std::string bin = testsupport::EncodeDataTrack(first_, 0);
    audio_ = testsupport::AudioTrack(200, 3);
    bin += audio_ + testsupport::EncodeDataTrack(second_, start);
    testsupport::WriteWholeFile(dir / "two.bin", bin);
    const uint32_t audioAt = uint32_t(first_.size() / 2048), secondAt = audioAt + 200;
    testsupport::WriteWholeFile(dir / "two.cue", "FILE \"two.bin\" BINARY\nREM SESSION 01\n  TRACK 01 MODE1/2352\n"
                                                 "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 " +
                                                     Msf(audioAt) +
                                                     "\nREM SESSION 02\n  TRACK 03 MODE1/2352\n    INDEX 01 " +
                                                     Msf(secondAt) + "\n");
    secondStart_ = start;
    const std::string tool = ShellQuote(testsupport::EmudiscToolPath());
    testsupport::RunPeer(tool + " press " + ShellQuote(dir / "cd") + " --from " + ShellQuote(dir / "alpha.iso"));
    testsupport::RunPeer(tool + " press " + ShellQuote(dir / "dvd") + " --from " + ShellQuote(dir / "alpha.iso") +
                         " --profile dvd-rom");
    testsupport::RunPeer(tool + " press " + ShellQuote(dir / "two") + " --from " + ShellQuote(dir / "two.cue"));
    testsupport::WriteWholeFile(dir / "drives",
                                "vendor=ORVEK product=\"EMU CD\" kind=reader medium=cd\n"
                                "vendor=ORVEK product=\"EMU DVD\" kind=reader medium=dvd\n"
                                "vendor=ORVEK product=\"EMU TWO\" kind=writer medium=two\n"
                                "vendor=ORVEK product=\"EMU BADCD\" kind=reader medium=cd read_errors=" +
                                    std::to_string(BadSector()) +
                                    "\n"
                                    "vendor=ORVEK product=\"EMU BADDVD\" kind=reader medium=dvd "
                                    "read_errors=" +
                                    std::to_string(BadSector()) + "\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    testsupport::RequirePeer("genisoimage");
    ASSERT_FALSE(HasFatalFailure());
    setenv("ORVEK_DRIVES", (*folder_ / "drives").c_str(), 1);
    ASSERT_EQ(InitDeviceLayer(), 256);
  }
  void TearDown() override {
    ReleaseDrives();
    ShutdownDeviceLayer();
    unsetenv("ORVEK_DRIVES");
  }

  static std::string Msf(uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, (frames / 75) % 60, frames % 75);
    return text;
  }

  static std::string MakeIso(const std::string &tag, uint32_t start = 0, const std::string &previous = "") {
    const testsupport::ScratchDir &dir = *folder_;
    const std::string tree = dir / ("tree-" + tag);
    testsupport::RunPeer("mkdir -p " + ShellQuote(tree + "/sub"));
    testsupport::WriteWholeFile(tree + "/" + tag + ".txt", "file of " + tag);
    testsupport::WriteWholeFile(tree + "/sub/" + tag + ".dat", std::string(90000, tag[0]));
    std::string command = "genisoimage -quiet -R -J -o " + ShellQuote(dir / (tag + ".iso"));
    if (!previous.empty())
      command += " -C 0," + std::to_string(start) + " -M " + ShellQuote(previous);
    testsupport::RunPeer(command + " " + ShellQuote(tree));
    return testsupport::ReadWholeFile(dir / (tag + ".iso"));
  }

  // A sector of alpha.dat, the last file of the first image, which the
  // drives of the bad discs cannot read.
  static uint32_t BadSector() { return uint32_t(first_.size() / 2048) - 2; }

  // The drive of that product name, made ready (a loaded medium first
  // reports a unit attention).
  _CDC_CDROM_INFO Drive(const char *product) {
    _Array<_CDC_CDROM_INFO> list;
    GetDriveList(list);
    for (const _CDC_CDROM_INFO &drive : list)
      if (std::string(drive.name).find(product) != std::string::npos) {
        for (int tries = 0; tries < 3; ++tries) {
          uint8_t ready = 0;
          if (TestUnitReady(drive.handle, ready) && ready)
            break;
        }
        return drive;
      }
    ADD_FAILURE() << "no drive " << product;
    return _CDC_CDROM_INFO();
  }

  static testsupport::ScratchDir *folder_;
  static std::string first_, second_, audio_;
  static uint32_t secondStart_;
};

testsupport::ScratchDir *DriveImage::folder_ = nullptr;
std::string DriveImage::first_, DriveImage::second_, DriveImage::audio_;
uint32_t DriveImage::secondStart_ = 0;

TEST_F(DriveImage, PressedDiscsOpenListAndReadAsTheirSources) {
  struct Case {
    const char *product;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"EMU CD", {{"/alpha.txt", "file of alpha"}, {"/sub/alpha.dat", std::string(90000, 'a')}}},
      {"EMU DVD", {{"/alpha.txt", "file of alpha"}, {"/sub/alpha.dat", std::string(90000, 'a')}}},
      {"EMU TWO",
       {{"/alpha.txt", "file of alpha"},
        {"/beta.txt", "file of beta"},
        {"/sub/alpha.dat", std::string(90000, 'a')},
        {"/sub/beta.dat", std::string(90000, 'b')}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.product);
    const _CDC_CDROM_INFO drive = Drive(c.product);
    const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drive.handle, drive.max_transfer, "CD/DVD Disc");
    const char *path = reinterpret_cast<const char *>(&record);
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, path, 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(testsupport::ReadImageFiles(image), c.files);
    EXPECT_EQ(std::string(image.ImagePath.GetData()), "?*\\CD/DVD Disc");
  }
}

TEST_F(DriveImage, TwoSessionCdServesItsTracksAndRawSectors) {
  const _CDC_CDROM_INFO drive = Drive("EMU TWO");
  OrvekRawCDImageFile reader;
  ASSERT_TRUE(reader.OpenDevice(drive.handle, drive.max_transfer)) << reader.ErrorText;
  ASSERT_EQ(reader.Tracks.GetCount(), 3);
  const uint32_t audioAt = uint32_t(first_.size() / 2048);
  EXPECT_EQ(reader.Tracks[1].StartSector, audioAt);
  EXPECT_EQ(reader.Tracks[1].Mode, uint32_t(CUE_MODE_AUDIO));
  EXPECT_EQ(reader.Tracks[2].StartSector, secondStart_);
  EXPECT_EQ(reader.Tracks[2].Session, 2);
  // The last session's data, sector for sector behind its descriptors.
  std::string data(second_.size() - 18 * 2048, '\0');
  ASSERT_EQ(reader.Seek(int64_t(secondStart_ + 18) * 2048, 0), 0);
  ASSERT_EQ(reader.Read(data.data(), data.size()), data.size());
  EXPECT_TRUE(data == second_.substr(18 * 2048));
  // Raw sectors: the audio track as pressed.
  OrvekRAWImage *server = reader.SectorServer();
  ASSERT_NE(server, nullptr);
  std::string raw(audio_.size(), '\0');
  uint32_t sectors = 0;
  ASSERT_TRUE(server->ReadCD(audioAt, 200, raw.data(), uint32_t(raw.size()), &sectors, nullptr, kFieldsWholeSector,
                             kSectorCdda));
  EXPECT_EQ(sectors, 200u);
  EXPECT_TRUE(raw == audio_);
  // A pressed CD takes no writes.
  EXPECT_EQ(reader.Write("x", 1), 0u);
}

// A sector the drive cannot read, even asked again alone, ends a read
// short right before it, on a CD (READ CD) and on a DVD (frames built
// around READ(10) data): never zeros passed off as the disc's data. The
// image says where the read stopped; the sectors on either side read.
TEST_F(DriveImage, AnUnreadableSectorEndsAReadShortBeforeIt) {
  const uint32_t bad = BadSector();
  for (const char *product : {"EMU BADCD", "EMU BADDVD"}) {
    SCOPED_TRACE(product);
    const _CDC_CDROM_INFO drive = Drive(product);
    const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drive.handle, drive.max_transfer, "CD/DVD Disc");
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, reinterpret_cast<const char *>(&record), 0, nullptr, nullptr), 0)
        << image.LastErrorText;
    std::string sectors(6 * 2048, '\0');
    EXPECT_EQ(image.ReadSectors(bad - 4, 6, sectors.data()), ISO_ERR_READ);
    // Named with the sector, which is read again to be found, and, as no
    // file holds it, with the drive the disc is in (as its menus name it,
    // without INQUIRY's padding).
    EXPECT_EQ(NoteUnreadData(image, image.Root, bad - 4, 6), ISO_ERR_READ);
    std::string name(drive.name, strnlen(drive.name, sizeof drive.name));
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(image.LastErrorText, "The disc in the drive '" + name + "' could not be read whole: sector " +
                                       std::to_string(bad) + " of the disc could not be read");
    EXPECT_EQ(image.ReadSectors(bad - 4, 4, sectors.data()), 0);
    EXPECT_TRUE(sectors.substr(0, 4 * 2048) == first_.substr(size_t(bad - 4) * 2048, 4 * 2048));
    EXPECT_EQ(image.ReadSectors(bad + 1, 1, sectors.data()), 0);
    EXPECT_TRUE(sectors.substr(0, 2048) == first_.substr(size_t(bad + 1) * 2048, 2048));
  }
}

TEST_F(DriveImage, OnlyRecordsOfListedDrivesOpen) {
  OrvekRawCDImageFile reader;
  EXPECT_FALSE(reader.Open("/dev/sr0", "rb"));
  _CDC_HANDLE1 forged;
  const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(&forged, 65536, "CD/DVD Disc");
  EXPECT_FALSE(reader.Open(reinterpret_cast<const char *>(&record), "rb"));
  EXPECT_FALSE(reader.OpenDevice(nullptr, 65536));
}

TEST(RandomWrites, OnlyARandomWritableDiscTakesThemInChunks) {
  ScriptedDrive drive;
  OrvekRAWCD disc;
  disc.Drive = drive.Handle();
  disc.MaxTransfer = 65536;
  std::vector<uint8_t> data(100 * 2048, 0x5A);
  EXPECT_EQ(WriteRandomSectors(&disc, 1000, 100, data.data(), 0), 0u);
  EXPECT_TRUE(drive.sent.empty());
  disc.RandomWritable = 1;
  EXPECT_EQ(WriteRandomSectors(&disc, 1000, 100, data.data(), 0), 100u);
  ASSERT_EQ(drive.sent.size(), 4u);
  const uint32_t lbas[] = {1000, 1032, 1064, 1096}, counts[] = {32, 32, 32, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drive.sent[i].cdb[0], 0x2A);
    EXPECT_EQ(get_be32(&drive.sent[i].cdb[2]), lbas[i]);
    EXPECT_EQ(get_be16(&drive.sent[i].cdb[7]), counts[i]);
  }
  disc.Drive = nullptr; // not attached through the list: nothing to release
}

} // namespace
