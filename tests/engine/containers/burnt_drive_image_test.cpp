// Multi-session discs burnt by real programs on the emulated recorder (through
// the test preload library, as they burn a /dev/srN drive), opened as images
// from the drive: the last session's tree and bytes, the session the reader
// proposes and the one chosen instead. And a DVD+RW written by growisofs,
// edited and saved in place by us, read back by xorriso and by our reader.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_unit.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/emudisc_tool.h"
#include "support/fake_sr.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;
using Files = std::map<std::string, std::string>;

// Records the session the reader proposes and answers with `choice` (0: the
// proposal stands).
struct SessionAnswer {
  int proposed = -1;
  int choice = 0;
  // The container's own data file comes as `data`; the asker's pointer is
  // the container's OpenCallbackData.
  static int Ask(OrvekFile *container, int code, void *, int *value) {
    auto *self = static_cast<SessionAnswer *>(container->OpenCallbackData);
    if (code == 1) {
      self->proposed = *value;
      if (self->choice)
        *value = self->choice;
    }
    return 0;
  }
};

class BurntDriveImage : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"cdrskin", "growisofs", "genisoimage", "xorriso"})
      testsupport::RequirePeer(peer);
    ASSERT_FALSE(HasFatalFailure());
    testsupport::WriteWholeFile(dir_ / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
    RunPeer("mkdir -p " + ShellQuote(dir_ / "src") + " " + ShellQuote(dir_ / "more/deeper"));
    for (int i = 0; i < 300000; ++i)
      big_ += char(i * 7 + i / 251);
    first_ = {{"/big.bin", big_}, {"/small.txt", "first session\n"}};
    for (const auto &[name, bytes] : first_)
      testsupport::WriteWholeFile(dir_ / ("src" + name), bytes);
    later_ = first_;
    later_["/later.txt"] = "a later session\n";
    later_["/deeper/note.txt"] = std::string(70000, 'n');
    testsupport::WriteWholeFile(dir_ / "more/later.txt", later_["/later.txt"]);
    testsupport::WriteWholeFile(dir_ / "more/deeper/note.txt", later_["/deeper/note.txt"]);
  }
  void TearDown() override { StopDeviceLayer(); }

  void NewMedium(const std::string &profile) {
    RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(dir_ / "medium") + " --profile " +
            profile + " --capacity 100000 >/dev/null");
  }
  std::string Peer(const std::string &command) {
    return testsupport::RunWithFakeSr(dir_.path(), dir_ / "drives", command);
  }

  // The device layer over the drives file, with the drive made ready (a
  // medium that changed reports a unit attention first).
  _CDC_CDROM_INFO StartDeviceLayer() {
    setenv("ORVEK_DRIVES", (dir_ / "drives").c_str(), 1);
    started_ = true;
    EXPECT_EQ(InitDeviceLayer(), 256);
    _Array<_CDC_CDROM_INFO> list;
    GetDriveList(list);
    if (list.GetCount() != 1) {
      ADD_FAILURE() << "expected one drive";
      return _CDC_CDROM_INFO();
    }
    for (int tries = 0; tries < 3; ++tries) {
      uint8_t ready = 0;
      if (TestUnitReady(list[0].handle, ready) && ready)
        break;
    }
    return list[0];
  }
  void StopDeviceLayer() {
    if (!started_)
      return;
    ReleaseDrives();
    ShutdownDeviceLayer();
    unsetenv("ORVEK_DRIVES");
    started_ = false;
  }

  // The disc opened as an image through a drive record, the session chooser
  // answered by `answer`.
  int OpenDisc(OrvekISOControl &image, const _CDC_CDROM_INFO &drive, SessionAnswer *answer) {
    record_ = MakeDriveImagePath(drive.handle, drive.max_transfer, "CD/DVD Disc");
    return OpenImageInto(image, reinterpret_cast<const char *>(&record_), 0, answer ? &SessionAnswer::Ask : nullptr,
                         answer);
  }

  // Both sessions as the reader sees them, then the disc as an image: the
  // last session proposed and its merged tree read, the first when chosen.
  void ExpectTwoSessions(uint32_t secondStart) {
    const _CDC_CDROM_INFO drive = StartDeviceLayer();
    {
      OrvekRawCDImageFile reader;
      SessionAnswer answer;
      reader.OpenCallback = &SessionAnswer::Ask;
      reader.OpenCallbackData = &answer;
      ASSERT_TRUE(reader.OpenDevice(drive.handle, drive.max_transfer)) << reader.ErrorText;
      EXPECT_EQ(answer.proposed, 2);
      ASSERT_EQ(reader.Tracks.GetCount(), 2);
      EXPECT_EQ(reader.Tracks[0].Session, 1);
      EXPECT_EQ(reader.Tracks[0].StartSector, 0u);
      EXPECT_EQ(reader.Tracks[1].Session, 2);
      EXPECT_EQ(reader.Tracks[1].StartSector, secondStart);
    }
    SessionAnswer last;
    OrvekISOControl image;
    ASSERT_EQ(OpenDisc(image, drive, &last), 0) << image.LastErrorText;
    EXPECT_EQ(last.proposed, 2);
    EXPECT_EQ(testsupport::ReadImageFiles(image), later_);

    SessionAnswer first;
    first.choice = 1;
    OrvekISOControl earlier;
    ASSERT_EQ(OpenDisc(earlier, drive, &first), 0) << earlier.LastErrorText;
    EXPECT_EQ(first.proposed, 2);
    EXPECT_EQ(testsupport::ReadImageFiles(earlier), first_);
  }

  testsupport::ScratchDir dir_;
  std::string big_;
  Files first_, later_;
  bool started_ = false;
  _DRIVE_IMAGE_PATH record_{};
};

TEST_F(BurntDriveImage, CdrBurntTwiceByCdrskin) {
  NewMedium("cd-r");
  RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir_ / "one.iso") + " " + ShellQuote(dir_ / "src"));
  Peer("cdrskin dev=/dev/sr7 -multi -tao -data one.iso");
  // The second session's image continues the first, placed where the disc
  // can take it.
  const std::string msinfo = Peer("cdrskin dev=/dev/sr7 -msinfo");
  const size_t comma = msinfo.find(',');
  ASSERT_NE(comma, std::string::npos) << msinfo;
  const uint32_t next = uint32_t(std::stoul(msinfo.substr(comma + 1)));
  RunPeer("genisoimage -quiet -R -J -C 0," + std::to_string(next) + " -M " + ShellQuote(dir_ / "one.iso") + " -o " +
          ShellQuote(dir_ / "two.iso") + " " + ShellQuote(dir_ / "more"));
  Peer("cdrskin dev=/dev/sr7 -multi -tao -data two.iso");
  EXPECT_NE(Peer("cdrskin dev=/dev/sr7 -toc").find("2 sessions, 2 tracks"), std::string::npos);
  ExpectTwoSessions(next);
}

TEST_F(BurntDriveImage, DvdPlusRGrownByGrowisofs) {
  NewMedium("dvd+r");
  Peer("growisofs -Z /dev/sr7 -R -J -quiet src");
  const std::string msinfo = Peer("cdrskin dev=/dev/sr7 -msinfo");
  const size_t comma = msinfo.find(',');
  ASSERT_NE(comma, std::string::npos) << msinfo;
  const uint32_t next = uint32_t(std::stoul(msinfo.substr(comma + 1)));
  Peer("growisofs -M /dev/sr7 -R -J -quiet more");
  ExpectTwoSessions(next);
}

TEST_F(BurntDriveImage, DvdPlusRwSavedInPlaceReadsBack) {
  NewMedium("dvd+rw");
  RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir_ / "one.iso") + " " + ShellQuote(dir_ / "src"));
  Peer("growisofs -Z /dev/sr7=one.iso");
  testsupport::WriteWholeFile(dir_ / "added.txt", std::string(5000, 'w'));
  {
    const _CDC_CDROM_INFO drive = StartDeviceLayer();
    OrvekISOControl image;
    ASSERT_EQ(OpenDisc(image, drive, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(image.Reader->ReadOnly, 0);
    EXPECT_EQ(testsupport::ReadImageFiles(image), first_);
    OrvekISONodeObject *node = nullptr;
    ASSERT_EQ(image.Root->AddPath((dir_ / "added.txt").c_str(), &node), 0);
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }
  StopDeviceLayer();
  Files edited = first_;
  edited["/added.txt"] = std::string(5000, 'w');

  Peer("xorriso -indev /dev/sr7 -osirrox on -extract / out");
  for (const auto &[name, bytes] : edited)
    EXPECT_TRUE(testsupport::ReadWholeFile(dir_ / ("out" + name)) == bytes) << name;
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "medium/protocol.log"), "");

  const _CDC_CDROM_INFO drive = StartDeviceLayer();
  OrvekISOControl again;
  ASSERT_EQ(OpenDisc(again, drive, nullptr), 0) << again.LastErrorText;
  EXPECT_EQ(testsupport::ReadImageFiles(again), edited);
}

} // namespace
