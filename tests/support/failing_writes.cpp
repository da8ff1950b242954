/*
 * Numbers each write by how many came before it and logs its offset, then either fails it with 0
 * bytes or passes it to the base container.
 */
#include "support/failing_writes.h"

#include "support/scratch_dir.h"

namespace testsupport {

size_t FailingWrites::Write(const void *buffer, size_t count) {
  const int64_t number = int64_t(Offsets.size());
  Offsets.push_back(Tell());
  if (fail_from_ >= 0 && (only_that_one_ ? number == fail_from_ : number >= fail_from_)) {
    if (number == fail_from_ && !KilledFrom.empty() && !KilledTo.empty())
      WriteWholeFile(KilledTo, ReadWholeFile(KilledFrom));
    return 0;
  }
  return OrvekISOFile::Write(buffer, count);
}

} // namespace testsupport
