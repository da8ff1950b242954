#pragma once
// Raw 2352-byte CD sectors built from user data, for CUE sheet fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Every 2048 bytes of `user` as one Mode 1 (mode 1) or Mode 2 Form 1
// (mode 2) sector with sync, header (from disc address firstLba), EDC and ECC.
std::string RawDataSectors(const std::vector<uint8_t> &user, uint32_t firstLba, int mode);
// `sectors` sectors of audio bytes.
std::string RawAudioSectors(size_t sectors, uint32_t seed);

} // namespace testsupport
