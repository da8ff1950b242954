#include "iso_file_time.h"

#include <algorithm>
#include <ctime>

#include "platform/file.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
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
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = std::clamp<int>(date[2], 1, DaysInMonth(year, month));
  fields.tm_hour = std::min<int>(date[3], 23);
  fields.tm_min = std::min<int>(date[4], 59);
  fields.tm_sec = std::min<int>(date[5], 59);
  // The fields are the time at the recorded offset from Greenwich (signed,
  // in 15-minute steps, -48 to 52); the machine's own zone plays no part.
  const int offset = std::clamp<int>(int8_t(date[6]), -48, 52);
  out->seconds = int64_t(timegm(&fields)) - int64_t(offset) * 15 * 60;
  out->nanoseconds = 0;
  return 0;
}
