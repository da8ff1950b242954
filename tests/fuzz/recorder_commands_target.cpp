/*
 * Turns the input into a drive session: the first byte picks one of six writable profiles for a
 * blank 4000-sector medium saved in a scratch folder, and the rest becomes SCSI commands that an
 * emulated drive executes in turn.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/memory_file.h"
#include "platform/directory.h"
#include "platform/emudrive/emulated_drive.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"

namespace {

// Small media, so that no input makes a large sector file.
constexpr uint32_t kCapacity = 4000;
const uint16_t kProfiles[] = {platform::emu::kProfileCdR,      platform::emu::kProfileCdRw,
                              platform::emu::kProfileDvdR,     platform::emu::kProfileDvdRwSequential,
                              platform::emu::kProfileDvdPlusR, platform::emu::kProfileDvdPlusRw};

} // namespace

int FuzzRecorderCommands(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const std::string folder = FuzzScratchFolder() + "/medium";
  platform::MakeDirectory(folder);
  // Removing the sector file keeps data written for an earlier input off the new blank medium.
  platform::RemoveFile(platform::JoinPath(folder, platform::emu::kSectorFile));
  platform::emu::MediumState blank;
  blank.profile = kProfiles[data[0] % std::size(kProfiles)];
  blank.capacity = kCapacity;
  blank.disc = platform::emu::DiscStatus::Blank;
  blank.erasable = platform::emu::FindProfile(blank.profile)->erasable;
  if (!platform::emu::SaveMediumState(folder, blank, nullptr))
    return 0;
  platform::emu::DriveConfig config;
  config.medium_folder = folder;
  config.protocol_log = FuzzScratchFolder() + "/protocol.log";
  platform::emu::EmulatedDrive drive(config);

  // Then commands: a direction byte, 12 CDB bytes, a 16-bit parameter
  // length and that many bytes of data out (or a buffer of that size in).
  size_t at = 1;
  std::vector<uint8_t> buffer;
  uint8_t sense[32];
  // Each command needs 15 header bytes; a shorter tail is ignored.
  while (at + 15 <= size) {
    platform::ScsiRequest request;
    bool out = data[at] & 1;
    std::memcpy(request.cdb, data + at + 1, 12);
    // Opcodes 0xA0 and above get 12-byte CDBs and lower ones 10, so the 12 bytes copied always
    // cover the CDB.
    request.cdb_length = (request.cdb[0] >= 0xA0) ? 12 : 10;
    // This length is big-endian: the bytes 0x01 0x00 give 256.
    uint32_t length = uint32_t(data[at + 13]) << 8 | data[at + 14];
    at += 15;
    if (out) {
      // Data out is clipped to the bytes left, so a length of 65535 near the end sends only the
      // remainder and ends the loop.
      length = uint32_t(std::min<size_t>(length, size - at));
      buffer.assign(data + at, data + at + length);
      at += length;
    } else {
      buffer.assign(length, 0);
    }
    // A zero length means no data phase and a null buffer.
    request.direction =
        length ? (out ? platform::ScsiDirection::Out : platform::ScsiDirection::In) : platform::ScsiDirection::None;
    request.data = length ? buffer.data() : nullptr;
    request.data_length = length;
    request.sense = sense;
    request.sense_capacity = sizeof(sense);
    drive.Execute(request);
  }
  platform::RemoveFile(config.protocol_log);
  return 0;
}
