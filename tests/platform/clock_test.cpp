#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// Sets or clears an environment variable for one test, restoring it after.
class EnvVar {
public:
  explicit EnvVar(const char *name) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
  }
  ~EnvVar() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const char *value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

private:
  const char *name_;
  bool had_ = false;
  std::string old_;
};

// The real time as NowSeconds reads it. time(nullptr) reads the kernel's
// coarse clock, which may still show the second before when the fine one
// has just turned, so bounding NowSeconds by it fails now and then.
int64_t RealSeconds() {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec);
}

TEST(Clock, SourceDateEpochIsNowWhenWellFormed) {
  EnvVar env("SOURCE_DATE_EPOCH");
  struct Case {
    const char *text;
    int64_t now; // -1: the real time is used
  } cases[] = {
      {"1234567890", 1234567890},
      {"0", 0},
      {"4102444800", 4102444800},
      {nullptr, -1},
      {"", -1},
      {"-5", -1},
      {"+5", -1},
      {" 5", -1},
      {"5 ", -1},
      {"12a", -1},
      {"1.5", -1},
      {"99999999999999999999", -1},
  };
  for (const Case &c : cases) {
    env.Set(c.text);
    int64_t real_before = RealSeconds();
    int64_t now = NowSeconds();
    if (c.now >= 0) {
      EXPECT_EQ(now, c.now) << c.text;
    } else {
      EXPECT_GE(now, real_before) << (c.text ? c.text : "(unset)");
      EXPECT_LE(now, RealSeconds()) << (c.text ? c.text : "(unset)");
    }
  }
}

TEST(Clock, BrokenDownTimesFollowTheEpoch) {
  EnvVar env("SOURCE_DATE_EPOCH");
  EnvVar tz("TZ");
  env.Set("951782400"); // 2000-02-29 00:00:00 UTC
  tz.Set("UTC+2");      // POSIX sign: two hours behind UTC
  tzset();
  std::tm utc = NowUtc();
  EXPECT_EQ(utc.tm_year, 100);
  EXPECT_EQ(utc.tm_mon, 1);
  EXPECT_EQ(utc.tm_mday, 29);
  EXPECT_EQ(utc.tm_hour, 0);
  std::tm local = NowLocal();
  EXPECT_EQ(local.tm_mday, 28);
  EXPECT_EQ(local.tm_hour, 22);
}

TEST(Clock, SleepScale) {
  EnvVar env("ORVEK_SLEEP_SCALE");
  struct Case {
    const char *text;
    double scale;
  } cases[] = {{nullptr, 1}, {"", 1},    {"0", 0},  {"0.25", 0.25}, {"3", 3},
               {"-1", 1},    {"abc", 1}, {"2x", 1}, {"nan", 1},     {"inf", 1}};
  for (const Case &c : cases) {
    env.Set(c.text);
    EXPECT_DOUBLE_EQ(SleepScale(), c.scale) << (c.text ? c.text : "(unset)");
  }
  env.Set("0");
  ScaledSleep(60'000); // scaled to nothing: returns at once
  ScaledSleep(-5);
}

TEST(Clock, MonotonicNeverGoesBack) {
  int64_t a = MonotonicMs();
  EXPECT_LE(a, MonotonicMs());
}

} // namespace
