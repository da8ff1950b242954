#pragma once
// The byte sizes of CD and DVD sectors, shared by every layer. 32-bit like
// the block counts they multiply: widen the count first where a product can
// pass 4 GiB.
#include <cstdint>

// A logical block: the user data of a Mode 1, Mode 2 Form 1 or DVD sector.
inline constexpr uint32_t kSectorBytes = 2048;
// A whole CD sector as the disc holds it: sync, header, data and codes, or
// 588 stereo audio samples.
inline constexpr uint32_t kRawSectorBytes = 2352;
// A Mode 2 sector after its sync and header (formless Mode 2 user data).
inline constexpr uint32_t kMode2SectorBytes = 2336;
// The user data of a Mode 2 Form 2 sector.
inline constexpr uint32_t kForm2SectorBytes = 2324;
// The subheader and user data of a Mode 2 Form 1 sector: what its EDC covers.
inline constexpr uint32_t kForm1CheckedBytes = 2056;

// Sectors between a CD session's lead-out start and the next session's
// first track: lead-out (6750 after the first session, 2250 after a later
// one), the next lead-in (4500) and the new track's pregap (150), as a
// recorder lays them out.
inline constexpr uint32_t kCdFirstSessionGap = 11400;
inline constexpr uint32_t kCdLaterSessionGap = 6900;

// The logical blocks `bytes` take up: a partial block counts whole.
inline constexpr uint64_t SectorsForWide(uint64_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }
// The same cut to 32 bits, as block addresses are, for sizes known to fit
// (a file's 32-bit size, a buffer); sizes from outside take the wide form
// and are checked.
inline constexpr uint32_t SectorsFor(uint64_t bytes) { return uint32_t(SectorsForWide(bytes)); }
