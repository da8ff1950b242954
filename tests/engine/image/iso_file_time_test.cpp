/*
 * Tests conversion of a seven-byte recorded date into UTC seconds, setting file times by path, and
 * whether a file's modification time survives being added to an image, saved, reopened and
 * extracted. The date cases run under a ZoneGuard to show that the machine's time zone does not
 * matter. SetFileTimes reports success as nonzero and failure as zero.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Torvekisoobject.h"
#include "Torvekisoobjtree.h"
#include "iso_file_time.h"
#include "platform/directory.h"
#include "support/scratch_dir.h"
#include "support/zone_guard.h"

namespace {

using testsupport::ZoneGuard;

struct DateCase {
  const char *name;
  const char *zone;
  // Years since 1900, month, day, hour, minute, second, then an offset from Greenwich in 15-minute
  // steps.
  uint8_t date[7];
  int64_t seconds; // UTC, since 1970
};

class IsoDate : public testing::TestWithParam<DateCase> {};

TEST_P(IsoDate, ConvertsRecordedDateToUtc) {
  const DateCase c = GetParam();
  ZoneGuard zone(c.zone);
  // Starting at -1 shows that the call wrote both fields.
  platform::FileTime time{-1, -1};
  EXPECT_EQ(ConvertIsoDateToFileTime(c.date, &time), 0);
  EXPECT_EQ(time.seconds, c.seconds);
  EXPECT_EQ(time.nanoseconds, 0);
}

// Offset 36 is 36 × 15 minutes = 9 hours east, so UTC is 9 hours earlier. 236 read as a signed
// byte is -20, which is 5 hours west. Year byte 255 is 2155, not negative. Zero month and day
// become 1, day 31 of February 2000 becomes the 29th, and hours, minutes and seconds of 99 become
// 23:59:59.
INSTANTIATE_TEST_SUITE_P(
    Dates, IsoDate,
    testing::Values(DateCase{"Year130Is2030", "UTC", {130, 1, 1, 0, 0, 0, 0}, 1893456000},
                    DateCase{"NineHoursEastOfGreenwich", "UTC", {130, 1, 1, 0, 0, 0, 36}, 1893456000 - 9 * 3600},
                    DateCase{"FiveHoursWestOfGreenwich", "UTC", {130, 1, 1, 0, 0, 0, 236}, 1893456000 + 5 * 3600},
                    DateCase{"YearByteIsUnsigned", "UTC", {255, 12, 31, 23, 59, 59, 0}, 5869583999},
                    DateCase{"AllZeroClampsTo1900", "UTC", {0, 0, 0, 0, 0, 0, 0}, -2208988800},
                    DateCase{"DayClampsToMonth", "UTC", {100, 2, 31, 0, 0, 0, 0}, 951782400},
                    DateCase{"TimeFieldsClamp", "UTC", {101, 4, 30, 99, 99, 99, 0}, 988675199},
                    DateCase{"MachineZoneDoesNotCount", "America/New_York", {130, 7, 1, 0, 0, 0, 0}, 1909094400}),
    [](const testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

TEST(IsoDate, NullArgumentsAreRefused) {
  const uint8_t date[7] = {};
  platform::FileTime time{5, 0};
  // Either null pointer returns 1 and leaves the output untouched.
  EXPECT_EQ(ConvertIsoDateToFileTime(nullptr, &time), 1);
  EXPECT_EQ(ConvertIsoDateToFileTime(date, nullptr), 1);
  EXPECT_EQ(time.seconds, 5);
}

TEST(SetFileTimes, SetsGivenTimesAndLeavesNullOnes) {
  testsupport::ScratchDir dir;
  const std::string path = dir / "f";
  testsupport::WriteWholeFile(path, "x");
  const platform::FileTime write{1893456000, 0};
  const platform::FileTime access{951782400, 0};
  // The second argument sets the access time, as the checks below show. The later call with all
  // three null still succeeds and changes nothing.
  ASSERT_NE(SetFileTimes(path.c_str(), &write, &access, &write), 0);
  ASSERT_NE(SetFileTimes(path.c_str(), nullptr, nullptr, nullptr), 0);
  platform::FileTimes times;
  ASSERT_TRUE(platform::GetFileTimes(path, times));
  EXPECT_EQ(times.modify.seconds, 1893456000);
  EXPECT_EQ(times.access.seconds, 951782400);
}

TEST(SetFileTimes, RefusesWhatIsNotAnExistingFile) {
  testsupport::ScratchDir dir;
  const platform::FileTime t{0, 0};
  EXPECT_EQ(SetFileTimes((dir / "missing").c_str(), nullptr, &t, &t), 0);
  // A directory is refused in the same way as a missing path.
  EXPECT_EQ(SetFileTimes(dir.path().c_str(), nullptr, &t, &t), 0);
  EXPECT_EQ(SetFileTimes(nullptr, nullptr, &t, &t), 0);
}

// A file added to an image, saved, opened again and extracted comes back
// with the time it had, in a zone far from Greenwich and in summer time.
TEST(FileTimes, RoundTripExactlyInAnyZone) {
  testsupport::ScratchDir dir;
  const std::string source = dir / "dated.txt";
  testsupport::WriteWholeFile(source, "dated");
  const platform::FileTime summer{1909012345, 0}, winter{1893459999, 0};
  for (const char *zone : {"America/New_York", "Asia/Kolkata", "UTC"}) {
    for (const platform::FileTime &when : {summer, winter}) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(when.seconds));
      ZoneGuard guard(zone);
      // Runs inside the guard, so both setting the source's time and recording it in the image
      // happen in the zone under test.
      ASSERT_TRUE(platform::SetFileTimes(source, &when, &when));
      const std::string iso = dir / "dated.iso";
      {
        OrvekISOControl image;
        ASSERT_EQ(image.NewImage(), 0);
        OrvekISONodeObject *added = nullptr;
        ASSERT_EQ(image.Root->AddPath(source.c_str(), &added), 0);
        ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;
      }
      OrvekISOControl image;
      ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
      const std::string target = dir / (std::string("out-") + zone[0] + std::to_string(when.seconds));
      platform::MakeDirectory(target);
      ASSERT_EQ(image.Root->ExtractToDisk(target.c_str(), 1, nullptr, 0), 0) << image.LastErrorText;
      platform::FileTimes times;
      ASSERT_TRUE(platform::GetFileTimes(target + "/dated.txt", times));
      EXPECT_EQ(times.modify.seconds, when.seconds);
    }
  }
}

} // namespace
