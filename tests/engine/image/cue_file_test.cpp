// The CUE container over raw 2352-byte data files built here: sector
// mapping, mounted sessions, the open-time callback and the audio-only case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/image/cue_file.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"

namespace {

using testsupport::ScratchDir;
using testsupport::TinyIso;

// A small ISO 9660 volume of `sectors` sectors labelled `label`, with its
// descriptors at 16 and 17 and a creation date in the primary descriptor.
TinyIso Volume(const std::string &label, uint32_t sectors = 24) {
  // The 16 digits at byte 813 of the primary descriptor are the creation date that the track
  // reports, formatted, in the test below.
  TinyIso iso(sectors);
  iso.Primary(16, 18, label);
  std::memcpy(iso.Sector(16) + 813, "2021030405060708", 16);
  iso.Terminator(17);
  iso.Directory(18, 18, {});
  return iso;
}

// A scratch folder holding the sheet and the disc.bin file that the sheets name.
struct Disc {
  ScratchDir dir;
  std::string cue = dir / "disc.cue";
  void Write(const std::string &sheet, const std::string &data) {
    testsupport::WriteWholeFile(cue, sheet);
    testsupport::WriteWholeFile(dir / "disc.bin", data);
  }
};

// The sector is taken at byte offset sector * 2048 of the logical image, and the result is
// shortened to whatever Read returned.
std::string Sector(OrvekCUEFile &cue, uint32_t sector) {
  std::string out(2048, '\0');
  EXPECT_EQ(cue.Seek(int64_t(sector) * 2048, 0), 0);
  out.resize(cue.Read(out.data(), out.size()));
  return out;
}

std::string UserData(const TinyIso &iso, uint32_t sector) {
  return std::string(iso.bytes.begin() + sector * 2048, iso.bytes.begin() + (sector + 1) * 2048);
}

// There are 24 data sectors and 10 audio sectors, so track 2's INDEX 00:00:24 starts at frame 24
// and the count is 34. The 7 bytes of "partial" do not make a sector.
TEST(OrvekCUEFile, MixedModeDiscServesDataAndAudioSectors) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    TinyIso iso = Volume("DATA");
    std::string audio = testsupport::RawAudioSectors(10, 7);
    Disc disc;
    disc.Write("FILE \"disc.bin\" BINARY\r\nTRACK 01 MODE" + std::to_string(mode) +
                   "/2352\r\n INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\n INDEX 01 00:00:24\r\n",
               testsupport::RawDataSectors(iso.bytes, 0, mode) + audio + "partial");
    OrvekCUEFile cue;
    ASSERT_TRUE(cue.Open(disc.cue.c_str(), "rb")) << cue.ErrorText;
    EXPECT_EQ(cue.ReadOnly, 1);
    EXPECT_EQ(cue.SectorCount, 34u); // the partial last sector does not count
    ASSERT_EQ(cue.Tracks.GetCount(), 2);
    EXPECT_EQ(cue.Tracks[0].FileSystemFound, 1);
    EXPECT_STREQ(cue.Tracks[0].CreationDate, "2021-03-04-05 06:07:08");
    EXPECT_EQ(cue.Tracks[1].FileSystemFound, 0);
    EXPECT_EQ(cue.MountedDescriptors.GetCount(), 2);

    EXPECT_EQ(Sector(cue, 16), UserData(iso, 16));
    EXPECT_EQ(Sector(cue, 18), UserData(iso, 18));
    // Logical sector 25 is the second audio sector, so it begins 2352 bytes into the audio.
    EXPECT_EQ(Sector(cue, 25), audio.substr(2352, 2048)); // the first 2048 bytes of an audio sector
    uint32_t offset = 99;
    EXPECT_EQ(cue.FindTrackOfSector(24, &offset), 1);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(cue.FindTrackOfSector(3, &offset), 0);
    // Inside a data track the offset is where user data starts in a raw sector: 16 for mode 1 and
    // 24 for mode 2.
    EXPECT_EQ(offset, mode == 1 ? 16u : 24u);
    EXPECT_EQ(cue.FindTrackOfSector(34), -1);

    // A read across a sector end continues in the next sector.
    ASSERT_EQ(cue.Seek(16 * 2048 + 2000, 0), 0);
    std::string across(100, '\0');
    ASSERT_EQ(cue.Read(across.data(), across.size()), 100u);
    EXPECT_EQ(across, (UserData(iso, 16) + UserData(iso, 17)).substr(2000, 100));

    // Whence 2 seeks from the end, and a seek past the end stops at 34 * 2048. A negative position
    // returns 1, and Write takes nothing because the sheet opens read-only.
    ASSERT_EQ(cue.Seek(0, 2), 0);
    EXPECT_EQ(cue.Tell(), 34u * 2048);
    ASSERT_EQ(cue.Seek(50 * 2048, 0), 0); // clamped to the end
    EXPECT_EQ(cue.Tell(), 34u * 2048);
    EXPECT_EQ(cue.Length, 34u * 2048);
    EXPECT_EQ(cue.Seek(-1, 0), 1);
    EXPECT_EQ(cue.Write("x", 1), 0u);
  }
}

// With no data track Open fails, yet the tracks are still parsed: 00:00:05 gives start sector 5,
// and the data file path is resolved beside the sheet.
TEST(OrvekCUEFile, AudioOnlySheetFailsButKeepsItsTracks) {
  Disc disc;
  disc.Write("FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n",
             testsupport::RawAudioSectors(20, 3));
  OrvekCUEFile cue;
  EXPECT_FALSE(cue.Open(disc.cue.c_str(), "rb"));
  EXPECT_FALSE(cue.IsOpen());
  EXPECT_EQ(cue.Tracks.GetCount(), 2);
  EXPECT_EQ(cue.Tracks[1].StartSector, 5u);
  EXPECT_EQ(cue.DataFilePath, disc.dir / "disc.bin");
  EXPECT_EQ(cue.Cancelled, 0);
}

// Records each callback: how often it ran, the session it was offered, the value to return and an
// optional session to choose instead.
struct CallbackLog {
  int calls = 0;
  int proposed = 0;
  int answer = 0;
  int choose = 0; // 0: keep the proposal
};

// Choose checks that it gets code 1 and the container's File, and records the proposed session.
// When choose is nonzero it replaces the session, and a nonzero return cancels the open.
int Choose(OrvekFile *container, int code, void *data, int *session) {
  auto *log = static_cast<CallbackLog *>(container->OpenCallbackData);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(data, container->File);
  ++log->calls;
  log->proposed = *session;
  if (log->choose)
    *session = log->choose;
  return log->answer;
}

// The second session's volume is encoded from sector 24. Each case must see session 2 proposed;
// answer 1 cancels the open and sets Cancelled, while choose 1 mounts the first volume. The label
// is read at byte 40 of sector 16.
TEST(OrvekCUEFile, ProposesTheLastDataSessionAndAsksTheCallback) {
  TinyIso first = Volume("FIRST"), second = Volume("SECOND", 24);
  Disc disc;
  disc.Write("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
             "REM SESSION 02\nTRACK 02 MODE1/2352\nINDEX 01 00:00:24\n",
             testsupport::RawDataSectors(first.bytes, 0, 1) +
                 testsupport::RawDataSectors(std::vector<uint8_t>(second.bytes.begin(), second.bytes.end()), 24, 1));
  struct Case {
    int answer, choose;
    bool opens;
    const char *label;
  } cases[] = {{0, 0, true, "SECOND"}, {0, 1, true, "FIRST"}, {1, 0, false, ""}};
  for (const Case &c : cases) {
    CallbackLog log{0, 0, c.answer, c.choose};
    OrvekCUEFile cue;
    cue.OpenCallback = Choose;
    cue.OpenCallbackData = &log;
    EXPECT_EQ(cue.Open(disc.cue.c_str(), "rb"), c.opens);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.proposed, 2);
    EXPECT_EQ(cue.Cancelled, c.opens ? 0 : 1);
    if (c.opens) {
      EXPECT_EQ(Sector(cue, 16).substr(40, std::strlen(c.label)), c.label);
    }
  }
  // Without a callback the proposal is mounted.
  OrvekCUEFile cue;
  ASSERT_TRUE(cue.Open(disc.cue.c_str(), "rb"));
  EXPECT_EQ(Sector(cue, 16).substr(40, 6), "SECOND");
}

// A missing data file fails with its name in ErrorText, and a missing sheet also fails. Naming the
// root folder as the data file is refused as "not a regular file", and Create is refused too.
TEST(OrvekCUEFile, RefusalsSayWhy) {
  Disc disc;
  disc.Write("FILE \"missing.bin\" BINARY\nTRACK 01 MODE1/2352\n", "");
  OrvekCUEFile cue;
  EXPECT_FALSE(cue.Open(disc.cue.c_str(), "rb"));
  EXPECT_NE(cue.ErrorText.find("missing.bin"), std::string::npos);
  EXPECT_FALSE(cue.Open((disc.dir / "nothing.cue").c_str(), "rb"));
  // A folder (or a pipe, a device) is never opened as the data file.
  testsupport::WriteWholeFile(disc.cue, "FILE \"/\" BINARY\nTRACK 01 MODE1/2352\n");
  EXPECT_FALSE(cue.Open(disc.cue.c_str(), "rb"));
  EXPECT_NE(cue.ErrorText.find("not a regular file"), std::string::npos) << cue.ErrorText;
  EXPECT_FALSE(cue.Create("x"));
}

} // namespace
