/*
 * Wraps user data in raw sectors: each 2048-byte slice is placed behind a sync and header, and the
 * platform's sector encoder fills in EDC and ECC. Audio sectors are only pseudo-random bytes from
 * a seed.
 */
#include "support/raw_track.h"

#include <cstring>

#include "platform/sector_encoding.h"
#include "support/source_tree.h"

namespace testsupport {

std::string RawDataSectors(const std::vector<uint8_t> &user, uint32_t firstLba, int mode) {
  std::string out;
  // n counts sectors, so each header carries firstLba + n.
  for (size_t at = 0, n = 0; at < user.size(); at += 2048, ++n) {
    uint8_t sector[kRawSectorBytes] = {};
    WriteSyncAndHeader(sector, int64_t(firstLba + n), uint8_t(mode));
    if (mode == 1) {
      std::memcpy(sector + 16, user.data() + at, 2048);
      EncodeMode1Sector(sector);
    } else {
      // Mode 2 sectors get one fixed subheader written twice in bytes 16-23, and the user data
      // starts at 24.
      const uint8_t subheader[8] = {0, 0, 8, 0, 0, 0, 8, 0};
      std::memcpy(sector + 16, subheader, 8);
      std::memcpy(sector + 24, user.data() + at, 2048);
      EncodeMode2Form1Sector(sector);
    }
    out.append(reinterpret_cast<char *>(sector), sizeof sector);
  }
  return out;
}

std::string RawAudioSectors(size_t sectors, uint32_t seed) {
  return PseudoRandomBytes(sectors * kRawSectorBytes, seed);
}

} // namespace testsupport
