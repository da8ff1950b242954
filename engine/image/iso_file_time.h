#pragma once
// Times of extracted files: ISO 9660 recording dates to file times, and
// setting the times of a file on disk.
#include <cstdint>

#include "platform/file_times.h"

// Sets the times of the existing file at path; a null time is left as it is.
// POSIX keeps no settable creation time, so creation is accepted and not
// applied. Returns nonzero when the times were set, 0 when the path is not an
// existing file or its times cannot be set.
int SetFileTimes(const char *path, const platform::FileTime *creation, const platform::FileTime *lastAccess,
                 const platform::FileTime *lastWrite);

// Turns a 7-byte ISO 9660 directory-record date (years since 1900 taken
// unsigned, month, day, hour, minute, second, Greenwich offset) into a UTC
// file time: the fields are the time at that offset (0: UTC), whatever the
// machine's time zone.
// Fields out of their range are clamped (month 0 reads as 1, day 31 of a
// 30-day month as 30, ...) so every date, an all-zero one included, gives a
// definite time. Returns 0; 1 (out untouched) for a null argument.
int ConvertIsoDateToFileTime(const uint8_t *date, platform::FileTime *out);
