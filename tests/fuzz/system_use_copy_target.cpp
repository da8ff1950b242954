#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/image/system_use_copy.h"

// The input is a system-use area behind a one-byte identifier. Its packed
// copy must read back as the plain one; and the input taken as a copy
// itself (packed, plain or a whole record, however damaged) must read
// without a fault.
int FuzzSystemUseCopy(const uint8_t *data, size_t size) {
  constexpr size_t kAreaStart = 34;
  uint8_t record[kSystemUseRecordBytes] = {};
  const size_t area = std::min(size, size_t(255) - kAreaStart);
  record[0] = uint8_t(kAreaStart + area);
  record[32] = 1;
  record[33] = 'F';
  std::memcpy(record + kAreaStart, data, area);

  uint8_t plain[kSystemUseRecordBytes], packed[kSystemUseRecordBytes];
  uint8_t fromPlain[kSystemUseRecordBytes], fromPacked[kSystemUseRecordBytes];
  const size_t plainSize = MakeSystemUseCopy(record, plain);
  const size_t packedSize = MakePackedSystemUseCopy(record, packed);
  if (packedSize > plainSize + kAreaStart)
    std::abort();
  RecordOfSystemUseCopy(packed, packedSize, fromPacked);
  // The plain area, behind the empty identifier RecordOfSystemUseCopy gives.
  std::memset(fromPlain, 0, sizeof fromPlain);
  fromPlain[0] = uint8_t(kAreaStart + plainSize - 1);
  std::memcpy(fromPlain + kAreaStart, plain + 1, plainSize - 1);
  if (std::memcmp(fromPlain, fromPacked, sizeof fromPlain) != 0)
    std::abort();

  uint8_t any[kSystemUseRecordBytes];
  RecordOfSystemUseCopy(data, std::min(size, kSystemUseRecordBytes), any);
  return 0;
}
