#include "support/failing_writes.h"

namespace testsupport {

size_t FailingWrites::Write(const void *buffer, size_t count) {
  const int64_t number = int64_t(Offsets.size());
  Offsets.push_back(Tell());
  if (fail_from_ >= 0 && number >= fail_from_)
    return 0;
  return OrvekISOFile::Write(buffer, count);
}

} // namespace testsupport
