#pragma once
// genisoimage's UDF bridge images turned into UDF-only ones, for tests of
// both kinds from one peer image.
#include <cstdint>
#include <vector>

namespace testsupport {

// Moves the UDF recognition sequence of a genisoimage bridge image to
// sector 16 and clears the ISO 9660 descriptors behind it. False (image
// unchanged) when the sequence is not where genisoimage puts it.
bool StripToUdfOnly(std::vector<uint8_t> &image);

} // namespace testsupport
