#pragma once
// An ISO container whose writes fail from a chosen one on, for proving that
// a save reports every failed write and leaves the image readable. It also
// notes where each write went.
#include <cstdint>
#include <vector>

#include "engine/image/iso_container.h"

namespace testsupport {

class FailingWrites : public OrvekISOFile {
public:
  // Writes before number `failFrom` (counting from 0) go through; that one
  // and every later one write nothing and report 0 bytes. -1: none fails.
  explicit FailingWrites(int64_t failFrom = -1) : fail_from_(failFrom) {}

  size_t Write(const void *buffer, size_t count) override;

  // Stream offset of every write asked for, failed ones included.
  std::vector<uint64_t> Offsets;

private:
  int64_t fail_from_;
};

} // namespace testsupport
