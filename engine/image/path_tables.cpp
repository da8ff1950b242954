#include "engine/image/path_tables.h"

#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// Directory numbers in a path table are 16-bit.
constexpr uint32_t kMaxDirectories = 0xFFFF;

} // namespace

void FillRawPathRecord(_RAW_PATH_ISO &record, uint32_t sector, uint16_t parentIndex, const uint8_t *identifier,
                       uint8_t identifierLength) {
  std::memset(record.Bytes, 0, sizeof record.Bytes);
  record.Bytes[0] = identifierLength;
  put_le32(record.Bytes + 2, sector);
  put_le16(record.Bytes + 6, parentIndex);
  if (identifier && identifierLength > 0)
    std::memcpy(record.Bytes + 8, identifier, identifierLength);
}

int OrvekISOControl::BuildPathTable(const _Array<_Array<_RAW_PATH_ISO *>> &levels, _bufferPtr<char> &buffer,
                                    uint32_t &size, int type) {
  // Every directory gets a number (the root 1, then level by level); a
  // parent's number must fit the record's 16 bits, so larger trees are
  // refused rather than written with wrapped numbers.
  uint64_t directories = 0;
  for (const _Array<_RAW_PATH_ISO *> &level : levels)
    directories += uint64_t(level.GetCount());
  if (directories > kMaxDirectories) {
    LastErrorText = "The image has more than 65535 folders, which path tables cannot number";
    return ISO_ERR_FAILED;
  }

  uint32_t capacity = kSectorBytes;
  buffer = _bufferPtr<char>(int(capacity));
  std::memset(buffer.GetData(), 0, capacity);
  size = 0;
  uint32_t before = 0;      // records in the levels above the parent's level
  uint32_t parentLevel = 0; // records in the parent's level
  for (int depth = 0; depth < levels.GetCount(); ++depth) {
    const _Array<_RAW_PATH_ISO *> &level = levels[depth];
    for (int i = 0; i < level.GetCount(); ++i) {
      const _RAW_PATH_ISO *record = level[i];
      const uint32_t length = record->RecordLength();
      if (size + length > capacity) {
        _bufferPtr<char> grown(int(capacity + kSectorBytes));
        std::memset(grown.GetData(), 0, capacity + kSectorBytes);
        std::memcpy(grown.GetData(), buffer.GetData(), size);
        buffer = grown;
        capacity += kSectorBytes;
      }
      uint8_t *out = reinterpret_cast<uint8_t *>(buffer.GetData()) + size;
      std::memcpy(out, record->Bytes, length);
      const uint32_t sector = get_le32(out + 2);
      uint32_t parent = get_le16(out + 6);
      if (depth > 0)
        parent = parent + (before - parentLevel) + 1;
      if (type == 1) {
        put_be32(out + 2, sector);
        put_be16(out + 6, uint16_t(parent));
      } else {
        put_le16(out + 6, uint16_t(parent));
      }
      size += length;
    }
    parentLevel = uint32_t(level.GetCount());
    before += parentLevel;
  }
  return 0;
}
