#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "iso_file_time.h"
#include "support/scratch_dir.h"

namespace {

// Runs the test body in one time zone and puts the previous one back.
class ZoneGuard {
public:
  explicit ZoneGuard(const char *zone) {
    if (const char *old = std::getenv("TZ"))
      old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::string old_;
  bool hadOld_ = false;
};

struct DateCase {
  const char *name;
  const char *zone;
  uint8_t date[7];
  int64_t seconds; // UTC, since 1970
};

class IsoDate : public testing::TestWithParam<DateCase> {};

TEST_P(IsoDate, ConvertsLocalDateToUtc) {
  const DateCase c = GetParam();
  ZoneGuard zone(c.zone);
  platform::FileTime time{-1, -1};
  EXPECT_EQ(ConvertIsoDateToFileTime(c.date, &time), 0);
  EXPECT_EQ(time.seconds, c.seconds);
  EXPECT_EQ(time.nanoseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, IsoDate,
    testing::Values(DateCase{"Year130Is2030", "UTC", {130, 1, 1, 0, 0, 0, 0}, 1893456000},
                    DateCase{"GreenwichOffsetIgnored", "UTC", {130, 1, 1, 0, 0, 0, 36}, 1893456000},
                    DateCase{"YearByteIsUnsigned", "UTC", {255, 12, 31, 23, 59, 59, 0}, 5869583999},
                    DateCase{"AllZeroClampsTo1900", "UTC", {0, 0, 0, 0, 0, 0, 0}, -2208988800},
                    DateCase{"DayClampsToMonth", "UTC", {100, 2, 31, 0, 0, 0, 0}, 951782400},
                    DateCase{"TimeFieldsClamp", "UTC", {101, 4, 30, 99, 99, 99, 0}, 988675199},
                    DateCase{"LocalTimeEastOfGreenwich", "UTC-2", {130, 1, 1, 0, 0, 0, 0}, 1893456000 - 7200}),
    [](const testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

TEST(IsoDate, NullArgumentsAreRefused) {
  const uint8_t date[7] = {};
  platform::FileTime time{5, 0};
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
  EXPECT_EQ(SetFileTimes(dir.path().c_str(), nullptr, &t, &t), 0);
  EXPECT_EQ(SetFileTimes(nullptr, nullptr, &t, &t), 0);
}

} // namespace
