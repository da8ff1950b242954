#pragma once
// The images of raw CD sectors that the burn tests of both programs burn.
#include <string>

namespace testsupport {

// Made in folder with xorriso: disc.cue, a one-track CUE sheet over
// disc.bin, the raw Mode 1 sectors of a volume of two files (one of them
// 600,000 bytes of a pattern); bare.bin, the same BIN without a sheet; and
// sessions.cue over sessions.bin, an Enhanced CD whose sheet says where
// session 1 ends: sound of 225 and 300 sectors, then, where a recorder puts
// session 2, a data track whose volume is made for that place (the BIN
// keeps the run between the sessions).
void MakeRawBurnInputs(const std::string &folder);

} // namespace testsupport
