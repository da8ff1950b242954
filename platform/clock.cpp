/*
 * Supplies the program's time readings, a steady millisecond counter and sleeps stretched or
 * shrunk by ORVEK_SLEEP_SCALE. NowPrecise is the single source of wall-clock time; NowSeconds,
 * NowUtc and NowLocal all derive from it, so a pinned SOURCE_DATE_EPOCH reaches every reading.
 * Both environment variables are read again on each call rather than cached.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

// SOURCE_DATE_EPOCH as the reproducible-build convention defines it: ASCII
// digits only. Anything else (sign, spaces, overflow) is ignored.
bool SourceDateEpoch(int64_t &out) {
  const char *text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text)
    return false;
  int64_t value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    int digit = *p - '0';
    // Rejects a digit that would overflow before multiplying: with value 922337203685477580, digit
    // 8 fails because (INT64_MAX - 8) / 10 is 922337203685477579, while digit 7 passes and gives
    // exactly INT64_MAX.
    if (value > (INT64_MAX - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

} // namespace

int64_t NowSeconds() { return static_cast<int64_t>(NowPrecise().tv_sec); }

std::timespec NowPrecise() {
  int64_t epoch;
  if (SourceDateEpoch(epoch))
    return std::timespec{static_cast<std::time_t>(epoch), 0};
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::tm NowUtc() {
  std::time_t now = static_cast<std::time_t>(NowSeconds());
  std::tm out{};
  gmtime_r(&now, &out);
  return out;
}

std::tm NowLocal() {
  std::time_t now = static_cast<std::time_t>(NowSeconds());
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}

int64_t MonotonicMs() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

double SleepScale() {
  const char *text = std::getenv("ORVEK_SLEEP_SCALE");
  if (!text || !*text)
    return 1.0;
  char *end = nullptr;
  double factor = std::strtod(text, &end);
  // end must reach the terminator, so "2x" or "abc" is rejected; NaN, infinities and negative
  // factors also fall back to 1.
  if (*end != '\0' || !std::isfinite(factor) || factor < 0)
    return 1.0;
  return factor;
}

void ScaledSleep(int64_t ms) {
  if (ms <= 0)
    return;
  double scaled = static_cast<double>(ms) * SleepScale();
  // A factor that makes the wait absurd is capped at a day rather than
  // overflowing the duration.
  constexpr double kLongestSleepMs = 24.0 * 3600 * 1000;
  if (scaled > kLongestSleepMs)
    scaled = kLongestSleepMs;
  // A factor of 0 turns every wait into no wait at all.
  if (scaled <= 0)
    return;
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
}

} // namespace platform
