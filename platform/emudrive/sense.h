#pragma once
// Sense codes the emulated drive answers with, as real MMC drives report them.
#include <cstddef>
#include <cstdint>

namespace platform::emu {

struct Sense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

constexpr Sense kSenseBecomingReady{0x02, 0x04, 0x01};
constexpr Sense kSenseIncompatibleMedium{0x02, 0x30, 0x00};
constexpr Sense kSenseNoMedium{0x02, 0x3A, 0x00};
constexpr Sense kSenseNoMediumTrayOpen{0x02, 0x3A, 0x02};
constexpr Sense kSenseUnrecoveredRead{0x03, 0x11, 0x00};
constexpr Sense kSenseInvalidOpcode{0x05, 0x20, 0x00};
constexpr Sense kSenseLbaOutOfRange{0x05, 0x21, 0x00};
constexpr Sense kSenseInvalidFieldInCdb{0x05, 0x24, 0x00};
constexpr Sense kSenseIllegalModeForTrack{0x05, 0x64, 0x00};
constexpr Sense kSenseLongWriteInProgress{0x02, 0x04, 0x08};
constexpr Sense kSenseInvalidWriteAddress{0x05, 0x21, 0x02};
constexpr Sense kSenseInvalidFieldInParameters{0x05, 0x26, 0x00};
constexpr Sense kSenseSequenceError{0x05, 0x2C, 0x00};
constexpr Sense kSenseCannotWriteMedium{0x05, 0x30, 0x05};
constexpr Sense kSenseIncompatibleFormat{0x05, 0x30, 0x06}; // cannot format this medium
constexpr Sense kSenseNoSpaceLeft{0x05, 0x63, 0x00};        // end of user area encountered
constexpr Sense kSenseMediumChanged{0x06, 0x28, 0x00};
constexpr Sense kSensePowerOnReset{0x06, 0x29, 0x00};

constexpr size_t kFixedSenseLength = 18;

// Writes fixed-format sense data (response code 0x70, additional length 10)
// into out, at most capacity bytes; returns the bytes written.
size_t WriteFixedSense(const Sense &sense, uint8_t *out, size_t capacity);

} // namespace platform::emu
