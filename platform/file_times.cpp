/*
 * Converts between the timespec fields that stat and utimensat use and the FileTime pair, and
 * between FileTime and a count of 100 ns ticks since 1601. GetFileTimes reuses the single stat
 * call in GetPathInfo. Both setters share ToTimespec, so a null time or a bad nanosecond count is
 * handled the same way for a path and for an open descriptor.
 */
#include "platform/file_times.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000; // 100 ns ticks
constexpr int64_t kSeconds1601To1970 = 11'644'473'600;

FileTime FromTimespec(const timespec &ts) {
  return FileTime{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

// A null time becomes UTIME_OMIT, which tells the kernel to leave that time unchanged. Nanoseconds
// outside 0..999 999 999 are rejected here, not folded into the seconds as ToWindowsTicks folds
// them.
bool ToTimespec(const FileTime *t, timespec &out) {
  if (!t) {
    out.tv_sec = 0;
    out.tv_nsec = UTIME_OMIT;
    return true;
  }
  if (t->nanoseconds < 0 || t->nanoseconds >= 1'000'000'000)
    return false;
  out.tv_sec = static_cast<time_t>(t->seconds);
  out.tv_nsec = t->nanoseconds;
  return true;
}

} // namespace

bool GetPathInfo(const std::string &path, PathInfo &out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return false;
  out.folder = S_ISDIR(st.st_mode);
  out.mode = static_cast<uint32_t>(st.st_mode);
  out.size = out.folder ? 0 : static_cast<int64_t>(st.st_size);
  out.times.access = FromTimespec(st.st_atim);
  out.times.modify = FromTimespec(st.st_mtim);
  out.times.change = FromTimespec(st.st_ctim);
  return true;
}

bool GetFileTimes(const std::string &path, FileTimes &out) {
  PathInfo info;
  if (!GetPathInfo(path, info))
    return false;
  out = info.times;
  return true;
}

bool SetFileTimes(const std::string &path, const FileTime *access, const FileTime *modify) {
  timespec times[2];
  if (!ToTimespec(access, times[0]) || !ToTimespec(modify, times[1]))
    return false;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetOpenFileTimes(int descriptor, const FileTime *access, const FileTime *modify) {
  timespec times[2];
  if (!ToTimespec(access, times[0]) || !ToTimespec(modify, times[1]))
    return false;
  return ::futimens(descriptor, times) == 0;
}

// Saturates at the ends of the tick range instead of wrapping (about
// 29 000 years either side of 1601).
int64_t ToWindowsTicks(const FileTime &t) {
  constexpr int64_t kLast = INT64_MAX / kTicksPerSecond - kSeconds1601To1970 - 1;
  constexpr int64_t kFirst = INT64_MIN / kTicksPerSecond - kSeconds1601To1970 + 1;
  if (t.seconds > kLast)
    return INT64_MAX;
  if (t.seconds < kFirst)
    return INT64_MIN;
  // Fold out-of-range nanoseconds into the seconds; the margins above leave
  // room for the carry.
  int64_t seconds = t.seconds + t.nanoseconds / 1'000'000'000;
  int64_t nanos = t.nanoseconds % 1'000'000'000;
  // The % keeps the sign of the dividend, so a negative remainder borrows one second: {10, -1}
  // becomes seconds 9 and nanos 999 999 999.
  if (nanos < 0) {
    nanos += 1'000'000'000;
    --seconds;
  }
  if (seconds > kLast)
    return INT64_MAX;
  if (seconds < kFirst)
    return INT64_MIN;
  // Example: {0, 0} gives 11 644 473 600 * 10 000 000 = 116 444 736 000 000 000 ticks. Anything
  // finer than 100 ns is dropped.
  return (seconds + kSeconds1601To1970) * kTicksPerSecond + nanos / 100;
}

FileTime FromWindowsTicks(int64_t ticks) {
  // Floor division, so times before 1601 keep non-negative nanoseconds.
  int64_t seconds = ticks / kTicksPerSecond;
  // Example: ticks -1 gives seconds 0 and rest -1, corrected to rest 9 999 999 and seconds -1, so
  // the result is {-1 - 11 644 473 600, 999 999 900}.
  int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return FileTime{seconds - kSeconds1601To1970, static_cast<int32_t>(rest * 100)};
}

} // namespace platform
