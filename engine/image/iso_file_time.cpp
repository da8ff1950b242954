#include "engine/image/iso_file_time.h"

#include <algorithm>
#include <cstdint>

#include "platform/file.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar. Plain arithmetic: the C library's conversions take its
// time-zone lock (and may look at the zone) for every date, and an
// extraction converts one date a file.
int64_t DaysSince1970(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return int64_t(era) * 146097 + dayOfEra - 719468;
}

} // namespace

int SetFileTimes(const char *path, const platform::FileTime * /*creation*/, const platform::FileTime *lastAccess,
                 const platform::FileTime *lastWrite) {
  if (!path || !platform::FileExists(path) || platform::IsDirectory(path))
    return 0;
  return platform::SetFileTimes(path, lastAccess, lastWrite) ? 1 : 0;
}

int ConvertIsoDateToFileTime(const uint8_t *date, platform::FileTime *out) {
  if (!date || !out)
    return 1;
  const int year = 1900 + date[0];
  const int month = std::clamp<int>(date[1], 1, 12);
  const int day = std::clamp<int>(date[2], 1, DaysInMonth(year, month));
  const int hour = std::min<int>(date[3], 23);
  const int minute = std::min<int>(date[4], 59);
  const int second = std::min<int>(date[5], 59);
  // The fields are the time at the recorded offset from Greenwich (signed,
  // in 15-minute steps, -48 to 52); the machine's own zone plays no part.
  const int offset = std::clamp<int>(int8_t(date[6]), -48, 52);
  out->seconds =
      DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - int64_t(offset) * 15 * 60;
  out->nanoseconds = 0;
  return 0;
}
