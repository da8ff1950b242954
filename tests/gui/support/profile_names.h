#pragma once
// Test names for media profiles: "dvd+rw" becomes "dvdPrw", "cd-r" "cdMr"
// (test names take letters, digits and underscores only).
#include <string>

namespace testsupport {

inline std::string ProfileTestName(const char *profile) {
  std::string name = profile;
  for (char &c : name)
    c = c == '+' ? 'P' : c == '-' ? 'M' : c;
  return name;
}

} // namespace testsupport
