#pragma once
// Media for the emulated recorder, made by code: discs with any layout of
// tracks and sessions whose every sector is known, and drives files that put
// them in drives.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emudrive/medium_state.h"

namespace testsupport {

struct TestTrack {
  platform::emu::TrackMode mode = platform::emu::TrackMode::Mode1;
  uint32_t length = 0; // blocks
  uint32_t session = 1;
};

// The 2048 (or, for audio, 2352) bytes of test content at lba: a pattern of
// the address, so any misplaced or mixed-up sector shows.
std::vector<uint8_t> TestUserData(uint32_t lba, size_t bytes = 2048);
// The raw 2352-byte sector a test CD holds at lba for a track of that mode:
// Mode 1 or Mode 2 Form 1 (XA subheader) with sync, header and user data, or
// audio samples. The EDC/ECC area is a pattern, not a computed code.
std::vector<uint8_t> TestRawSector(uint32_t lba, platform::emu::TrackMode mode);

// Writes a closed disc into folder (made when missing): tracks laid out as a
// pressed disc (a later session starts behind the lead-out, lead-in and
// pregap of the one before), each sector as TestRawSector / TestUserData.
// Returns the state written; a failure fails the test.
platform::emu::MediumState WriteTestDisc(const std::string &folder, uint16_t profile,
                                         const std::vector<TestTrack> &tracks);

// Sets or clears an environment variable for a scope, then restores it.
class EnvOverride {
public:
  EnvOverride(const char *name, const char *value);
  ~EnvOverride();
  EnvOverride(const EnvOverride &) = delete;
  EnvOverride &operator=(const EnvOverride &) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_old_ = false;
};

} // namespace testsupport
