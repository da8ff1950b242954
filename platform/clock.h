#pragma once
// The program's notion of "now". When SOURCE_DATE_EPOCH is set (a decimal
// count of seconds), that time is used, so written images are reproducible.
#include <cstdint>
#include <ctime>

namespace platform {

// Seconds since 1970-01-01 UTC.
int64_t NowSeconds();
// NowSeconds() with the nanoseconds within that second (0 when
// SOURCE_DATE_EPOCH gives the time, so two runs still agree).
std::timespec NowPrecise();
// Broken-down UTC time of NowSeconds().
std::tm NowUtc();
// Broken-down local time of NowSeconds().
std::tm NowLocal();
// Monotonic milliseconds, for timeouts and progress pacing.
int64_t MonotonicMs();
// The factor in ORVEK_SLEEP_SCALE: a finite number >= 0; 1 when unset or malformed.
double SleepScale();
// Sleeps ms milliseconds scaled by ORVEK_SLEEP_SCALE (a factor, default 1).
void ScaledSleep(int64_t ms);

} // namespace platform
