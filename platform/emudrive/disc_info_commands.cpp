// What the drive reports about the disc as a whole and its tracks.
#include <algorithm>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/emudrive/msf_address.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

constexpr size_t kDiscInfoLength = 34;
constexpr size_t kTrackInfoLength = 48;
// Lead-out lengths: 1:30 after the first session, 0:30 after later ones.
constexpr uint32_t kFirstLeadoutLength = 6750;
constexpr uint32_t kLaterLeadoutLength = 2250;

uint32_t SessionCount(const MediumState &state) { return uint32_t(state.sessions.size()); }

uint32_t FreeBlocksFrom(const MediumState &state, uint32_t address) {
  return address < state.capacity ? state.capacity - address : 0;
}

void PutTrackInfo(std::vector<uint8_t> &a, const MediumState &state, const TrackState &t) {
  a[2] = uint8_t(t.number);
  a[3] = uint8_t(t.session);
  a[5] = t.control & 0x0F;
  uint8_t data_mode = t.mode == TrackMode::Mode2 ? 0x02 : t.mode == TrackMode::Audio ? 0x0F : 0x01;
  a[6] = data_mode;
  put_be32(&a[8], t.start);
  put_be32(&a[24], t.length);
  bool overwritable = state.profile == kProfileDvdPlusRw || state.profile == kProfileDvdRwRestricted;
  if (overwritable) {
    // Overwritable media report where their written part ends as the next
    // writable address; everything up to the length is free to write.
    uint32_t nwa = (t.recorded + 15) / 16 * 16;
    a[7] = 0x01 | (t.recorded ? 0x02 : 0);
    put_be32(&a[12], t.start + nwa);
    put_be32(&a[16], t.length > nwa ? t.length - nwa : 0);
    if (t.recorded)
      put_be32(&a[28], t.start + t.recorded - 1);
  } else if (!t.closed) {
    // A track still being written: recording goes on at its end.
    uint32_t nwa = t.start + t.recorded;
    a[7] = 0x01 | (t.recorded ? 0x02 : 0);
    a[6] |= t.reserved ? 0x80 : 0; // reserved track
    put_be32(&a[12], nwa);
    put_be32(&a[16], t.start + t.length - nwa);
    if (t.recorded)
      put_be32(&a[28], nwa - 1);
  }
  (void)state;
}

void PutInvisibleTrack(std::vector<uint8_t> &a, const MediumState &state) {
  uint32_t number = NextTrackNumber(state);
  uint32_t start = state.next_writable;
  a[2] = uint8_t(number);
  a[3] = uint8_t(OpenSessionNumber(state));
  a[5] = state.tracks.empty() ? 0x04 : state.tracks.back().control & 0x0D;
  a[6] = 0x40 | 0x0F; // blank, data mode unknown until written
  a[7] = 0x01;        // next writable address valid
  put_be32(&a[8], start);
  put_be32(&a[12], start);
  put_be32(&a[16], FreeBlocksFrom(state, start));
  put_be32(&a[24], FreeBlocksFrom(state, start));
  a[32] = uint8_t(number >> 8);
}

} // namespace

void ReadDiscInformation(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (request.cdb[1] & 0x07) { // only standard disc information
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  const MediumState &state = drive.medium->state;
  std::vector<uint8_t> a(kDiscInfoLength, 0);
  put_be16(&a[0], uint16_t(kDiscInfoLength - 2));
  uint8_t last_session_state = state.sessions.empty() ? 0 : uint8_t(state.sessions.back().status);
  if (state.disc == DiscStatus::Appendable && !state.sessions.empty() &&
      state.sessions.back().status == SessionStatus::Complete)
    last_session_state = uint8_t(SessionStatus::Empty); // the next session waits, empty
  a[2] = uint8_t((state.erasable ? 0x10 : 0) | (last_session_state << 2) | uint8_t(state.disc));
  a[3] = 1;
  uint32_t sessions =
      state.disc == DiscStatus::Appendable ? OpenSessionNumber(state) : std::max(1u, SessionCount(state));
  uint32_t first_in_last = NextTrackNumber(state), last_in_last = NextTrackNumber(state);
  for (const TrackState &t : state.tracks) {
    if (t.session == sessions) {
      first_in_last = std::min(first_in_last, t.number);
      last_in_last = t.number;
    }
  }
  if (state.disc == DiscStatus::Complete && !state.tracks.empty())
    last_in_last = state.tracks.back().number;
  a[4] = uint8_t(sessions);
  a[5] = uint8_t(first_in_last);
  a[6] = uint8_t(last_in_last);
  a[7] = uint8_t(0x20 | (state.profile == kProfileDvdPlusRw ? state.format_status & 0x03 : 0)); // unrestricted use
  a[8] = drive.medium->profile->cd ? state.disc_type : 0;
  a[9] = uint8_t(sessions >> 8);
  a[10] = uint8_t(first_in_last >> 8);
  a[11] = uint8_t(last_in_last >> 8);
  put_be32(&a[12], state.disc_id);
  if (state.profile == kProfileDvdPlusR && state.disc != DiscStatus::Complete) {
    put_be32(&a[20], state.capacity); // DVD+R drives give the last possible lead-out as an address
  } else if (state.disc == DiscStatus::Complete || !drive.medium->profile->cd) {
    // Complete discs have no next lead-in; DVD media give no MSF times.
    uint32_t fill = state.disc == DiscStatus::Complete ? 0xFFFFFFFF : 0;
    put_be32(&a[16], fill);
    put_be32(&a[20], fill);
  } else {
    // The next lead-in: where the medium's lead-in starts (97:27:00 on
    // typical media) before the first session, else behind the last lead-out.
    size_t complete = 0;
    for (const SessionState &s : state.sessions)
      complete += s.status == SessionStatus::Complete;
    if (complete == 0) {
      a[17] = 97;
      a[18] = 27;
    } else {
      PutMsf(&a[17], int64_t(LastLeadout(state)) + (complete == 1 ? kFirstLeadoutLength : kLaterLeadoutLength));
    }
    PutMsf(&a[21], state.capacity);
  }
  reply.Send(a, get_be16(request.cdb + 7));
}

void ReadTrackInformation(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const MediumState &state = drive.medium->state;
  uint8_t type = request.cdb[1] & 0x03;
  uint32_t value = get_be32(request.cdb + 2);
  bool can_append = state.disc != DiscStatus::Complete && drive.medium->profile->recordable;
  const TrackState *track = nullptr;
  bool invisible = false;
  switch (type) {
  case 0: // the track holding an LBA
    track = FindTrackAt(state, value);
    invisible = !track && can_append && value >= state.next_writable && value < state.capacity;
    break;
  case 1: // by number; 0xFF or the next number is the invisible track
    track = value == 0 ? nullptr : FindTrack(state, value);
    invisible = !track && can_append && (value == 0xFF || value == NextTrackNumber(state));
    break;
  case 2: // the first track of a session
    for (const TrackState &t : state.tracks)
      if (!track && t.session == value)
        track = &t;
    invisible = !track && can_append && value == OpenSessionNumber(state);
    break;
  default: break;
  }
  if (!track && !invisible) {
    reply.Fail(type == 0 ? kSenseLbaOutOfRange : kSenseInvalidFieldInCdb);
    return;
  }
  std::vector<uint8_t> a(kTrackInfoLength, 0);
  put_be16(&a[0], uint16_t(kTrackInfoLength - 2));
  if (track)
    PutTrackInfo(a, state, *track);
  else
    PutInvisibleTrack(a, state);
  reply.Send(a, get_be16(request.cdb + 7));
}

void ReadCapacity(DriveContext &drive, const ScsiRequest &, CommandReply &reply) {
  const MediumState &state = drive.medium->state;
  uint32_t end = 0;
  if (drive.medium->profile->cd) {
    end = LastLeadout(state);
  } else {
    for (const TrackState &t : state.tracks)
      end = std::max(end, t.start + (t.closed ? t.length : t.recorded));
  }
  std::vector<uint8_t> a(8, 0);
  put_be32(&a[0], end ? end - 1 : 0);
  put_be32(&a[4], kSectorBytes);
  reply.Send(a, 8);
}

void ReadFormatCapacities(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  std::vector<uint8_t> a(4, 0);
  auto add = [&a](uint32_t blocks, uint8_t type_byte, uint32_t parameter) {
    size_t at = a.size();
    a.resize(at + 8);
    put_be32(&a[at], blocks);
    a[at + 4] = type_byte;
    put_be24(&a[at + 5], parameter);
  };
  if (!drive.medium) {
    add(FindProfile(kProfileDvdR)->default_capacity, 0x03, kSectorBytes); // no medium: the largest the drive takes
  } else {
    const MediumState &state = drive.medium->state;
    uint16_t p = state.profile;
    bool formatted = state.disc != DiscStatus::Blank || !drive.medium->profile->erasable;
    add(state.capacity, formatted ? 0x02 : 0x01, kSectorBytes);
    if (drive.IsWriter() && p == kProfileDvdPlusRw)
      add(state.capacity, 0x26 << 2, 0);
    if (drive.IsWriter() && (p == kProfileDvdRwSequential || p == kProfileDvdRwRestricted)) {
      add(state.capacity, 0x10 << 2, 16); // full format, ECC block size
      add(state.capacity, 0x15 << 2, 16); // quick format
    }
  }
  a[3] = uint8_t(a.size() - 4);
  reply.Send(a, get_be16(request.cdb + 7));
}

} // namespace platform::emu
