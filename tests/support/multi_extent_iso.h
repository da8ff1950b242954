#pragma once
// A small image holding a file stored in several extents, as ISO 9660 level 3
// writers store files of 4 GiB or more: records of one name, all but the
// last flagged multi-extent (0x80). Here B.BIN, 10,240 bytes, is split 6,144 +
// 4,096 (sectors 22-24 and 25-26, or elsewhere by the options), in the
// primary and the Joliet tree; A.TXT is a plain file beside it. Hostile variants change
// the chain.
#include <cstdint>
#include <string>

#include "support/tiny_iso.h"

namespace testsupport {

struct MultiExtentIsoOptions {
  bool joliet = true;
  // The second record of the chain: its extent and data length, its name
  // and whether it ends the chain (a missing last record when not).
  uint32_t firstExtent = 22;
  uint32_t secondExtent = 25;
  uint32_t secondBytes = 4096;
  std::string secondName = "B.BIN;1";
  bool secondEnds = true;
  // A first extent length that is not a whole number of sectors.
  uint32_t firstBytes = 6144;
  // The image's sectors (extents placed further out need more).
  uint32_t sectors = 32;
};

// The 10,240 bytes of B.BIN: every byte tells its offset and extent.
std::string MultiExtentFileBytes();
// The image: options.sectors sectors.
TinyIso MakeMultiExtentIso(const MultiExtentIsoOptions &options = {});

} // namespace testsupport
