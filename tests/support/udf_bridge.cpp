/*
 * Moves the three sectors from 18 on down to 16, then zeroes sectors 19 and 20, which the move
 * left as copies.
 */
#include "support/udf_bridge.h"

#include <cstring>

namespace testsupport {

bool StripToUdfOnly(std::vector<uint8_t> &image) {
  if (image.size() < 21 * 2048 || std::memcmp(image.data() + 18 * 2048 + 1, "BEA01", 5) != 0)
    return false;
  std::memmove(image.data() + 16 * 2048, image.data() + 18 * 2048, 3 * 2048);
  std::memset(image.data() + 19 * 2048, 0, 2 * 2048);
  return true;
}

} // namespace testsupport
