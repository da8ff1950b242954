#pragma once
// Points the system temp path ($TMPDIR) somewhere else for one test, so
// that the temp folders the code makes can be seen, and puts it back.
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class TempPathOverride {
public:
  explicit TempPathOverride(const std::string &path) {
    if (const char *old = std::getenv("TMPDIR"))
      old_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TempPathOverride() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TempPathOverride(const TempPathOverride &) = delete;
  TempPathOverride &operator=(const TempPathOverride &) = delete;

private:
  std::optional<std::string> old_;
};

} // namespace testsupport
