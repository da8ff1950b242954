// GET CONFIGURATION: the profiles the drive knows and its features, each
// marked current when the medium in the drive makes use of it.
#include <algorithm>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/emudrive/recording.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

struct Feature {
  uint16_t code;
  uint8_t version;
  bool persistent;
  bool current;
  std::vector<uint8_t> body; // the bytes after the 4-byte descriptor header
};

// The profiles of a writer, highest first as drives list them; a reader
// knows the two read-only ones.
const uint16_t kWriterProfiles[] = {kProfileDvdPlusR,
                                    kProfileDvdPlusRw,
                                    kProfileDvdRwSequential,
                                    kProfileDvdRwRestricted,
                                    kProfileDvdR,
                                    kProfileDvdRom,
                                    kProfileCdRw,
                                    kProfileCdR,
                                    kProfileCdRom};
const uint16_t kReaderProfiles[] = {kProfileDvdRom, kProfileCdRom};

bool IsRecordable(uint16_t profile) { return profile != kProfileCdRom && profile != kProfileDvdRom; }

std::vector<uint8_t> Body(std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); }

std::vector<Feature> Features(const DriveContext &drive, uint16_t current) {
  bool writer = drive.IsWriter();
  bool medium = current != 0;
  bool cd = medium && drive.medium->profile->cd;
  bool dvd = medium && !cd;
  bool readable = medium && drive.medium->state.disc != DiscStatus::Blank;
  bool overwritable = medium && (current == kProfileDvdPlusRw || current == kProfileDvdRwRestricted);
  bool writable =
      writer && medium && IsRecordable(current) && (overwritable || drive.medium->state.disc != DiscStatus::Complete);
  std::vector<Feature> features;

  Feature profiles{0x0000, 0, true, true, {}};
  const uint16_t *list = writer ? kWriterProfiles : kReaderProfiles;
  size_t count = writer ? std::size(kWriterProfiles) : std::size(kReaderProfiles);
  for (size_t i = 0; i < count; ++i) {
    uint8_t entry[4] = {};
    put_be16(entry, list[i]);
    entry[2] = list[i] == current ? 0x01 : 0x00;
    profiles.body.insert(profiles.body.end(), entry, entry + 4);
  }
  features.push_back(profiles);
  features.push_back({0x0001, 2, true, true, Body({0, 0, 0, 2, 0x01, 0, 0, 0})}); // core: ATAPI, DBE
  features.push_back({0x0002, 1, true, true, Body({0x02, 0, 0, 0})});             // morphing: OCEvent
  features.push_back({0x0003, 0, true, true, Body({0x29, 0, 0, 0})});             // tray, eject, lock
  features.push_back(
      {0x0010, 0, false, readable, Body({0, 0, 0x08, 0x00, 0, uint8_t(cd ? 1 : 16), 0x01, 0})}); // random readable
  features.push_back({0x001D, 0, false, cd, {}});                                                // multi-read
  features.push_back({0x001E, 2, false, cd, Body({0x02, 0, 0, 0})});                             // CD read: C2 flags
  features.push_back({0x001F, 0, false, dvd, {}});                                               // DVD read
  if (writer) {
    uint16_t p = current;
    bool cd_write = writable && cd;
    bool minus_sequential = p == kProfileDvdR || p == kProfileDvdRwSequential;
    // random writable: a formatted DVD+RW takes WRITE(10) of any 2048-byte
    // block inside its formatted area (last LBA, block size, blocking 16)
    const bool random =
        writable && p == kProfileDvdPlusRw && IsFormatted(drive.medium->state) && !drive.medium->state.tracks.empty();
    std::vector<uint8_t> randomBody(12, 0);
    if (random)
      put_be32(&randomBody[0], drive.medium->state.tracks.front().length - 1);
    put_be32(&randomBody[4], kSectorBytes);
    put_be16(&randomBody[8], 16);
    features.push_back({0x0020, 0, false, random, randomBody});
    // incremental streaming: block type 8, BUF, one link size of 16
    features.push_back({0x0021, 1, false, writable && minus_sequential, Body({0x01, 0x00, 0x01, 0x01, 16, 0, 0, 0})});
    features.push_back(
        {0x0023, 0, false,
         writer && medium && (p == kProfileDvdPlusRw || p == kProfileDvdRwSequential || p == kProfileDvdRwRestricted),
         Body({0, 0, 0, 0})});                                                            // formattable
    features.push_back({0x0026, 0, false, writable && p == kProfileDvdRwRestricted, {}}); // restricted overwrite
    features.push_back({0x002A, 0, false, writable && p == kProfileDvdPlusRw, Body({0x01, 0, 0, 0})});
    features.push_back({0x002B, 0, false, writable && p == kProfileDvdPlusR, Body({0x01, 0, 0, 0})});
    // track at once: BUF, test write, CD-RW; data block types 0, 8, 10, 11, 12, 13
    features.push_back({0x002D, 2, false, cd_write, Body({0x46, 0, 0x3D, 0x01})});
    // session at once: BUF, SAO, test write, CD-RW; cue sheets up to 4095 bytes
    features.push_back({0x002E, 0, false, cd_write, Body({0x66, 0x00, 0x0F, 0xFF})});
    features.push_back({0x002F, 1, false, writable && (p == kProfileDvdR || p == kProfileDvdRwSequential),
                        Body({0x46, 0, 0, 0})}); // DVD-R/-RW write: BUF, test write, DVD-RW
  }
  features.push_back({0x0100, 0, true, true, {}});                                                // power management
  features.push_back({0x0107, 3, false, medium, Body({uint8_t(writer ? 0x0F : 0x08), 0, 0, 0})}); // streaming
  return features;
}

} // namespace

void GetConfiguration(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  uint8_t rt = request.cdb[1] & 0x03;
  uint16_t start = get_be16(request.cdb + 2);
  if (rt == 3) {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  uint16_t current = 0;
  if (drive.medium) {
    current = drive.medium->state.profile;
    if (!drive.IsWriter()) // a reader sees every disc as read-only
      current = drive.medium->profile->cd ? kProfileCdRom : kProfileDvdRom;
  }
  std::vector<uint8_t> answer(8, 0);
  put_be16(&answer[6], current);
  for (const Feature &f : Features(drive, current)) {
    bool wanted = rt == 2 ? f.code == start : f.code >= start && (rt == 0 || f.current);
    if (!wanted)
      continue;
    size_t at = answer.size();
    answer.resize(at + 4);
    put_be16(&answer[at], f.code);
    answer[at + 2] = uint8_t(f.version << 2 | (f.persistent ? 0x02 : 0) | (f.current ? 0x01 : 0));
    answer[at + 3] = uint8_t(f.body.size());
    answer.insert(answer.end(), f.body.begin(), f.body.end());
  }
  put_be32(&answer[0], uint32_t(answer.size() - 4));
  reply.Send(answer, get_be16(request.cdb + 7));
}

} // namespace platform::emu
