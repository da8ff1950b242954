#pragma once
// Runs a test body in one time zone and puts the previous one back.
#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

class ZoneGuard {
public:
  explicit ZoneGuard(const char *zone) {
    if (const char *old = std::getenv("TZ"))
      old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard &) = delete;
  ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
  std::string old_;
  bool hadOld_ = false;
};

} // namespace testsupport
