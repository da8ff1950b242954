#include "engine/image/system_use_copy.h"

#include <algorithm>
#include <cstring>

#include "engine/image/susp.h"

namespace {

// A record's fixed fields end with the identifier length at byte 32; with an
// empty identifier and its pad byte the system-use area starts at 34.
constexpr size_t kIdentifierLengthOffset = 32;
constexpr size_t kRecordMinimum = 34;

} // namespace

size_t MakeSystemUseCopy(const uint8_t *record, uint8_t *copy) {
  uint8_t kept[kSystemUseRecordBytes];
  std::memcpy(kept, record, record[0]);
  SuspStripNames(kept);
  size_t begin = 0, end = 0;
  if (!SystemUseBounds(kept, begin, end))
    begin = end = 0;
  copy[0] = 0;
  std::memcpy(copy + 1, kept + begin, end - begin);
  return 1 + (end - begin);
}

bool RecordOfSystemUseCopy(const uint8_t *copy, size_t size, uint8_t *record) {
  std::memset(record, 0, kSystemUseRecordBytes);
  if (!copy || size == 0)
    return false;
  if (copy[0] == 0) {
    const size_t area = std::min(size - 1, kSystemUseRecordBytes - 1 - kRecordMinimum);
    record[0] = uint8_t(kRecordMinimum + area);
    record[kIdentifierLengthOffset] = 0;
    std::memcpy(record + kRecordMinimum, copy + 1, area);
    return true;
  }
  if (size < kRecordMinimum)
    return false;
  const size_t length = std::min<size_t>(copy[0], size);
  std::memcpy(record, copy, length);
  record[0] = uint8_t(length);
  return true;
}
