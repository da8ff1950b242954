// Reading sectors: READ(10) for 2048-byte user data, READ CD for the fields of
// raw CD sectors, READ HEADER for a data sector's mode.
#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/emudrive/msf_address.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

// Stored sectors are read this many at a time.
constexpr uint32_t kBatchSectors = 64;

enum class SectorKind { Audio, Mode1, Mode2Formless, Mode2Form1, Mode2Form2, Dvd };

// A data sector's kind from its own bytes: the mode byte of the header, and
// for Mode 2 the CD-ROM XA subheader (two equal copies, form bit 0x20 of the
// submode). Mode 0 (empty) sectors read like Mode 1.
SectorKind KindOf(const TrackState &track, const uint8_t *raw) {
  if (track.mode == TrackMode::Audio)
    return SectorKind::Audio;
  if (track.mode == TrackMode::Dvd)
    return SectorKind::Dvd;
  if (raw[15] != 2)
    return SectorKind::Mode1;
  if (std::memcmp(raw + 16, raw + 20, 4) != 0)
    return SectorKind::Mode2Formless;
  return raw[18] & 0x20 ? SectorKind::Mode2Form2 : SectorKind::Mode2Form1;
}

struct Span {
  uint32_t begin = 0, end = 0;
};

// Where the user data of each kind lies in the raw sector.
Span UserData(SectorKind kind) {
  switch (kind) {
  case SectorKind::Mode1: return {16, 2064};
  case SectorKind::Mode2Formless: return {16, kRawSectorBytes};
  case SectorKind::Mode2Form1: return {24, 2072};
  case SectorKind::Mode2Form2: return {24, 2348};
  default: return {0, kRawSectorBytes};
  }
}

bool HasSubheader(SectorKind kind) { return kind == SectorKind::Mode2Form1 || kind == SectorKind::Mode2Form2; }

// The track of every block of [lba, lba + count) must be readable there.
bool RangeReadable(const MediumState &state, uint32_t lba, uint32_t count) {
  uint64_t end = uint64_t(lba) + count;
  uint64_t at = lba;
  while (at < end) {
    const TrackState *t = FindTrackAt(state, uint32_t(at));
    if (!t)
      return false;
    uint64_t readable_end = uint64_t(t->start) + (t->closed ? t->length : t->recorded);
    if (at >= readable_end)
      return false;
    at = std::min(end, readable_end);
  }
  return true;
}

// Calls take(lba, stored sector) for count sectors from lba, reading them in
// batches; stops early when take returns false. False when the sector file
// failed to give a batch: those sectors are unreadable, never zeros.
template <typename Take> bool ForEachStored(const LoadedMedium &medium, uint32_t lba, uint32_t count, Take take) {
  uint32_t size = medium.sectors.SectorSize();
  std::vector<uint8_t> batch(size_t(std::min(count, kBatchSectors)) * size);
  for (uint32_t done = 0; done < count;) {
    uint32_t n = std::min(count - done, kBatchSectors);
    if (!medium.sectors.Read(lba + done, n, batch.data()))
      return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!take(lba + done + i, batch.data() + size_t(i) * size))
        return true;
    done += n;
  }
  return true;
}

struct ReadCdFields {
  uint8_t expected = 0; // 0 any, 1 CD-DA, 2 Mode 1, 3 Mode 2 formless, 4 form 1, 5 form 2
  bool sync = false, header = false, subheader = false, user = false, edc = false;
  uint32_t c2_bytes = 0;
};

bool ParseReadCdFields(const uint8_t *cdb, ReadCdFields &f) {
  f.expected = (cdb[1] >> 2) & 0x07;
  uint8_t flags = cdb[9];
  f.sync = flags & 0x80;
  uint8_t header_code = (flags >> 5) & 0x03;
  f.header = header_code & 0x01;
  f.subheader = header_code & 0x02;
  f.user = flags & 0x10;
  f.edc = flags & 0x08;
  uint8_t c2 = (flags >> 1) & 0x03;
  f.c2_bytes = c2 == 1 ? 294 : c2 == 2 ? 296 : 0;
  // Combinations a drive refuses: sync without the header, EDC/ECC without
  // the user data, an unknown C2 code, sub-channel data (not offered), an
  // unknown sector type.
  return !(f.sync && !f.header) && !(f.edc && !f.user) && c2 != 3 && (cdb[10] & 0x07) == 0 && f.expected <= 5;
}

bool KindMatches(uint8_t expected, SectorKind kind) {
  switch (expected) {
  case 0: return true;
  case 1: return kind == SectorKind::Audio;
  case 2: return kind == SectorKind::Mode1;
  case 3: return kind == SectorKind::Mode2Formless;
  case 4: return kind == SectorKind::Mode2Form1;
  case 5: return kind == SectorKind::Mode2Form2;
  default: return false;
  }
}

// The selected fields of one raw sector, in sector order.
std::vector<uint8_t> SelectFields(const ReadCdFields &f, SectorKind kind, const uint8_t *raw) {
  std::vector<uint8_t> out;
  auto take = [&out, raw](uint32_t begin, uint32_t end) { out.insert(out.end(), raw + begin, raw + end); };
  if (kind == SectorKind::Audio) {
    if (f.user)
      take(0, kRawSectorBytes);
  } else {
    Span user = UserData(kind);
    if (f.sync)
      take(0, 12);
    if (f.header)
      take(12, 16);
    if (f.subheader && HasSubheader(kind))
      take(16, 24);
    if (f.user)
      take(user.begin, user.end);
    if (f.edc)
      take(user.end, kRawSectorBytes);
  }
  out.resize(out.size() + f.c2_bytes, 0); // no C2 errors: every flag clear
  return out;
}

// Moves sectors from lba into the caller's buffer until it is full: pick
// gives the bytes one stored sector yields, or false when its mode does not
// allow the read. The whole range of count blocks must be readable; only
// read_count of them are read. A sector the medium's file cannot give fails
// the whole command as a damaged sector does on a disc (and as read_errors
// makes one fail).
template <typename Pick>
void SendSectors(const LoadedMedium &medium, const std::vector<uint32_t> &read_errors, uint32_t lba, uint32_t count,
                 uint32_t read_count, CommandReply &reply, Pick pick) {
  if (!RangeReadable(medium.state, lba, count)) {
    reply.Fail(kSenseLbaOutOfRange);
    return;
  }
  for (uint32_t bad : read_errors) {
    if (bad >= lba && bad - lba < read_count) { // a fault set in the drives file
      reply.Fail(kSenseUnrecoveredRead);
      return;
    }
  }
  uint8_t *out = reply.BulkBuffer();
  uint32_t capacity = reply.BulkCapacity();
  uint32_t moved = 0;
  bool bad_mode = false;
  std::vector<uint8_t> bytes;
  const bool stored_read = ForEachStored(medium, lba, read_count, [&](uint32_t at, const uint8_t *stored) {
    bytes.clear();
    if (!pick(*FindTrackAt(medium.state, at), stored, bytes)) {
      bad_mode = true;
      return false;
    }
    uint32_t n = std::min<uint32_t>(uint32_t(bytes.size()), capacity - moved);
    if (n)
      std::memcpy(out + moved, bytes.data(), n);
    moved += n;
    return moved < capacity;
  });
  if (!stored_read)
    reply.Fail(kSenseUnrecoveredRead);
  else if (bad_mode)
    reply.Fail(kSenseIllegalModeForTrack);
  else
    reply.Transferred(moved);
}

} // namespace

void Read10(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const LoadedMedium &medium = *drive.medium;
  uint32_t count = get_be16(request.cdb + 7);
  // Only whole blocks go to a buffer that cannot take them all.
  uint32_t fit = std::min(count, reply.BulkCapacity() / kSectorBytes);
  SendSectors(medium, drive.config.read_errors, get_be32(request.cdb + 2), count, fit, reply,
              [&medium](const TrackState &track, const uint8_t *stored, std::vector<uint8_t> &bytes) {
                uint32_t begin = 0;
                if (medium.profile->cd) {
                  SectorKind kind = KindOf(track, stored);
                  if (kind != SectorKind::Mode1 && kind != SectorKind::Mode2Form1)
                    return false;
                  begin = UserData(kind).begin;
                }
                bytes.assign(stored + begin, stored + begin + kSectorBytes);
                return true;
              });
}

void ReadCd(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const LoadedMedium &medium = *drive.medium;
  ReadCdFields fields;
  if (!ParseReadCdFields(request.cdb, fields)) {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  if (!medium.profile->cd) {
    reply.Fail(kSenseIllegalModeForTrack);
    return;
  }
  uint32_t count = get_be24(request.cdb + 6);
  SendSectors(medium, drive.config.read_errors, get_be32(request.cdb + 2), count, count, reply,
              [&fields](const TrackState &track, const uint8_t *raw, std::vector<uint8_t> &bytes) {
                SectorKind kind = KindOf(track, raw);
                if (!KindMatches(fields.expected, kind))
                  return false;
                bytes = SelectFields(fields, kind, raw);
                return true;
              });
}

void ReadHeader(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const LoadedMedium &medium = *drive.medium;
  uint32_t lba = get_be32(request.cdb + 2);
  const TrackState *track = FindTrackAt(medium.state, lba);
  if (!track || !RangeReadable(medium.state, lba, 1)) {
    reply.Fail(kSenseLbaOutOfRange);
    return;
  }
  if (!medium.profile->cd || track->mode == TrackMode::Audio) {
    reply.Fail(kSenseIllegalModeForTrack);
    return;
  }
  std::vector<uint8_t> raw(kRawSectorBytes);
  if (!medium.sectors.Read(lba, 1, raw.data())) {
    reply.Fail(kSenseUnrecoveredRead); // the header is in the sector that does not read
    return;
  }
  std::vector<uint8_t> answer(8, 0);
  answer[0] = raw[15] <= 2 ? raw[15] : 0;
  PutAddress(&answer[4], lba, request.cdb[1] & 0x02);
  reply.Send(answer, get_be16(request.cdb + 7));
}

} // namespace platform::emu
