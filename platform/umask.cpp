#include "platform/umask.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// umask() only reads the mask by setting another one; setting it back
// leaves a moment in which a file another thread makes gets the wrong bits.
// Linux shows the mask in the process's status instead.
uint32_t ReadProcessUmask() {
  constexpr uint32_t kStrictest = 077;
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (!status)
    return kStrictest;
  uint32_t mask = kStrictest;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned value;
    if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
      mask = value & 0777;
      break;
    }
  }
  std::fclose(status);
  return mask;
}

} // namespace

uint32_t ProcessUmask() {
  static const uint32_t mask = ReadProcessUmask();
  return mask;
}

} // namespace platform
