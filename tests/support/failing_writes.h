#pragma once
// An ISO container whose writes fail from a chosen one on, for proving that
// a save reports every failed write and leaves the image readable. It also
// notes where each write went.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/iso_container.h"

namespace testsupport {

class FailingWrites : public OrvekISOFile {
public:
  // Writes before number `failFrom` (counting from 0) go through; that one
  // and every later one (with onlyThatOne, that one alone) write nothing and
  // report 0 bytes. -1: none fails.
  explicit FailingWrites(int64_t failFrom = -1, bool onlyThatOne = false)
      : fail_from_(failFrom), only_that_one_(onlyThatOne) {}

  size_t Write(const void *buffer, size_t count) override;

  // Stream offset of every write asked for, failed ones included.
  std::vector<uint64_t> Offsets;
  // When both are set, the first failing write copies the file at
  // KilledFrom to KilledTo first: what a kill at that write would leave.
  std::string KilledFrom, KilledTo;

private:
  int64_t fail_from_;
  bool only_that_one_;
};

} // namespace testsupport
