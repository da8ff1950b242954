// READ TOC/PMA/ATIP: the track list (format 0), the last session (format 1)
// and, on CDs, the full TOC with the lead-in points of every session (format 2).
#include <algorithm>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/emudrive/msf_address.h"

namespace platform::emu {
namespace {

constexpr uint8_t kLeadoutTrack = 0xAA;
// Where the lead-in of typical recordable media starts (C0 point).
constexpr uint8_t kAtipLeadinMinute = 97, kAtipLeadinSecond = 27;

std::vector<uint8_t> TocHeader(uint8_t first, uint8_t last) { return {0, 0, first, last}; }

void FinishLength(std::vector<uint8_t> &answer) { put_be16(&answer[0], uint16_t(answer.size() - 2)); }

void AddTrackDescriptor(std::vector<uint8_t> &answer, uint8_t control, uint8_t number, uint32_t lba, bool msf) {
  uint8_t d[8] = {0, uint8_t(0x10 | (control & 0x0F)), number, 0};
  PutAddress(d + 4, lba, msf);
  answer.insert(answer.end(), d, d + 8);
}

// One 11-byte full TOC descriptor with P-MSF from an address.
void AddPoint(std::vector<uint8_t> &answer, uint8_t session, uint8_t adr_control, uint8_t point,
              const uint8_t (&time)[3], uint8_t zero, const uint8_t (&p)[3]) {
  uint8_t d[11] = {session, adr_control, 0, point, time[0], time[1], time[2], zero, p[0], p[1], p[2]};
  answer.insert(answer.end(), d, d + 11);
}

struct Msf {
  uint8_t bytes[3] = {};
};
Msf MsfOf(int64_t lba) {
  Msf m;
  PutMsf(m.bytes, lba);
  return m;
}

void AddSessionPoints(std::vector<uint8_t> &answer, const MediumState &state, const SessionState &session,
                      uint32_t last_complete, bool recordable) {
  std::vector<const TrackState *> tracks;
  for (const TrackState &t : state.tracks)
    if (t.session == session.number)
      tracks.push_back(&t);
  const TrackState &first = *tracks.front();
  const TrackState &last = *tracks.back();
  uint8_t s = uint8_t(session.number);
  const uint8_t none[3] = {0, 0, 0};
  AddPoint(answer, s, uint8_t(0x10 | first.control), 0xA0, none, 0, {uint8_t(first.number), state.disc_type, 0});
  AddPoint(answer, s, uint8_t(0x10 | last.control), 0xA1, none, 0, {uint8_t(last.number), 0, 0});
  AddPoint(answer, s, uint8_t(0x10 | last.control), 0xA2, none, 0, MsfOf(session.leadout).bytes);
  for (const TrackState *t : tracks)
    AddPoint(answer, s, uint8_t(0x10 | t->control), uint8_t(t->number), none, 0, MsfOf(t->start).bytes);

  // B0 announces room for a further session: after every complete session
  // but the last, and after the last while the disc stays appendable.
  bool more = session.number < last_complete || state.disc == DiscStatus::Appendable;
  if (!more)
    return;
  bool first_session = session.number == 1;
  bool c0 = first_session && recordable;
  uint32_t next = session.leadout + (first_session ? kFirstSessionGap : kLaterSessionGap);
  AddPoint(answer, s, uint8_t(0x50 | (first.control & 0x0F)), 0xB0, MsfOf(next).bytes, uint8_t(c0 ? 1 : 0),
           MsfOf(state.capacity).bytes);
  if (c0)
    AddPoint(answer, s, 0x50, 0xC0, none, 0, {kAtipLeadinMinute, kAtipLeadinSecond, 0});
}

// Format 4: the ATIP of recordable CDs: the lead-in start and the last
// possible lead-out start, and whether the disc is rewritable.
void SendAtip(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const LoadedMedium &medium = *drive.medium;
  if (!medium.profile->cd || !medium.profile->recordable) {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  std::vector<uint8_t> answer(28, 0);
  answer[4] = 0x54; // indicative writing power, reference speed
  answer[5] = 0x40; // unrestricted use
  answer[6] = uint8_t(0x80 | (medium.profile->erasable ? 0x40 : 0));
  answer[8] = kAtipLeadinMinute;
  answer[9] = kAtipLeadinSecond;
  PutMsf(&answer[12], medium.state.capacity);
  FinishLength(answer);
  reply.Send(answer, get_be16(request.cdb + 7));
}

} // namespace

void ReadToc(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const MediumState &state = drive.medium->state;
  uint8_t format = request.cdb[2] & 0x0F;
  if (format == 0)
    format = request.cdb[9] >> 6; // the older place of the format
  bool msf = request.cdb[1] & 0x02;
  uint8_t number = request.cdb[6];
  if (format == 4) {
    SendAtip(drive, request, reply);
    return;
  }
  std::vector<const TrackState *> tracks = TocTracks(state);
  if (tracks.empty()) { // blank, or nothing closed yet
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  uint32_t complete_sessions = tracks.back()->session;
  std::vector<uint8_t> answer;
  switch (format) {
  case 0: {
    uint8_t first = uint8_t(tracks.front()->number), last = uint8_t(tracks.back()->number);
    if (number > last && number != kLeadoutTrack) {
      reply.Fail(kSenseInvalidFieldInCdb);
      return;
    }
    answer = TocHeader(first, last);
    for (const TrackState *t : tracks)
      if (number != kLeadoutTrack && t->number >= number)
        AddTrackDescriptor(answer, t->control, uint8_t(t->number), t->start, msf);
    AddTrackDescriptor(answer, tracks.back()->control, kLeadoutTrack, LastLeadout(state), msf);
    break;
  }
  case 1: {
    answer = TocHeader(1, uint8_t(complete_sessions));
    const TrackState *first_of_last = nullptr;
    for (const TrackState *t : tracks)
      if (!first_of_last && t->session == complete_sessions)
        first_of_last = t;
    AddTrackDescriptor(answer, first_of_last->control, uint8_t(first_of_last->number), first_of_last->start, msf);
    break;
  }
  case 2: {
    if (!drive.medium->profile->cd) {
      reply.Fail(kSenseInvalidFieldInCdb);
      return;
    }
    answer = TocHeader(1, uint8_t(complete_sessions));
    for (const SessionState &session : state.sessions)
      if (session.status == SessionStatus::Complete && session.number >= std::max<uint32_t>(number, 1))
        AddSessionPoints(answer, state, session, complete_sessions, drive.medium->profile->recordable);
    break;
  }
  default: // PMA, ATIP and CD-TEXT are not offered
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  FinishLength(answer);
  reply.Send(answer, get_be16(request.cdb + 7));
}

} // namespace platform::emu
