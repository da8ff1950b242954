#include "engine/image/udf_text.h"

#include "platform/text.h"

std::string UdfIdentifierToText(const uint8_t *bytes, size_t length) {
  if (length == 0)
    return {};
  const uint8_t *content = bytes + 1;
  size_t count = length - 1;
  if (bytes[0] == 16)
    return platform::Ucs2ToUtf8(platform::Ucs2FromBigEndian(content, count & ~size_t(1)));
  std::u16string wide(content, content + count);
  return platform::Ucs2ToUtf8(wide);
}

std::string UdfDStringToText(const uint8_t *field, size_t size) {
  if (size < 2)
    return {};
  size_t used = field[size - 1];
  // The used length counts the compression id and may not reach into the
  // length byte itself.
  if (used == 0 || used > size - 1)
    return {};
  return UdfIdentifierToText(field, used);
}
