#include "engine/image/Torvekisoobject.h"
#include "platform/file.h"

int OrvekISOControl::CheckFreeDiskSpace(const char *path, uint64_t bytes) {
  if (!path || !*path)
    return 0;
  const int64_t free = platform::FreeDiskSpace(path);
  // When the free space cannot be learnt the write itself will tell.
  if (free < 0)
    return 0;
  return uint64_t(free) < bytes ? ISO_ERR_DISK_FULL : 0;
}
