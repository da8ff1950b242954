/*
 * Applies recording to a LoadedMedium. OpenNewTrack starts a track at state.next_writable,
 * CloseTrack trims it to what was recorded and moves next_writable behind it, and CloseSession
 * adds the lead-out and the gap before a next session. Blocks sent by the host become stored
 * sectors in medium.sectors, while blanking and formatting rebuild the session and track lists
 * outright. MarkChanged and MarkProgress only set the dirty and simulated flags.
 */
#include "platform/emudrive/recording.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

constexpr uint32_t kRunOutBlocks = 2;
constexpr uint32_t kTrackPregap = 150;
constexpr uint32_t kEccBlock = 16;

// Rounds up to whole 16-block ECC blocks: 17 becomes (17 + 15) / 16 * 16 = 32, and 32 stays 32.
uint32_t RoundUpToEcc(uint32_t blocks) { return (blocks + kEccBlock - 1) / kEccBlock * kEccBlock; }

// Data block type 0 is audio and 8 is Mode 1; every other type is taken as Mode 2.
TrackMode CdModeOf(const WriteParameters &write) {
  if (write.data_block_type == 0)
    return TrackMode::Audio;
  return write.data_block_type == 8 ? TrackMode::Mode1 : TrackMode::Mode2;
}

// A Mode 2 sector from an 8-byte subheader and what follows it in `data`
// (2048 bytes of Form 1 or 2324 of Form 2, by the subheader's form bit).
void MakeMode1Sector(uint8_t *raw, uint32_t lba, const uint8_t *data) {
  // Builds a whole Mode 1 sector: zeroed, sync and header with mode byte 1, the 2048 user bytes at
  // offset 16, then EncodeMode1Sector over the result.
  std::memset(raw, 0, kRawSectorBytes);
  WriteSyncAndHeader(raw, lba, 1);
  std::memcpy(raw + 16, data, kSectorBytes);
  EncodeMode1Sector(raw);
}

} // namespace

void MakeMode2Sector(uint8_t *raw, uint32_t lba, const uint8_t *subheader, const uint8_t *data) {
  std::memset(raw, 0, kRawSectorBytes);
  WriteSyncAndHeader(raw, lba, 2);
  std::memcpy(raw + 16, subheader, 8);
  if (subheader[2] & 0x20) {
    std::memcpy(raw + 24, data, kForm2SectorBytes);
    EncodeMode2Form2Sector(raw);
  } else {
    std::memcpy(raw + 24, data, kSectorBytes);
    EncodeMode2Form1Sector(raw);
  }
}

bool IsOverwritable(const ProfileInfo &profile) {
  return profile.code == kProfileDvdPlusRw || profile.code == kProfileDvdRwRestricted;
}

bool IsFormatted(const MediumState &state) { return state.disc != DiscStatus::Blank; }

void MarkChanged(LoadedMedium &medium, const WriteParameters &write) {
  medium.dirty = true;
  if (write.test_write)
    medium.simulated = true;
}

// Under test write nothing is counted and only simulated is set. Otherwise dirty is set once 1024
// unsaved blocks (2 MiB of 2048-byte blocks) have piled up and 250 ms have passed since
// saved_at_ms. This function never resets either value.
void MarkProgress(LoadedMedium &medium, const WriteParameters &write, uint32_t blocks) {
  // A kill loses the progress of at most 2 MiB or a quarter of a second of
  // writing, whichever is more (the blocks themselves are in the sector
  // file already). Saving after every 2 MiB alone cost a burn onto this
  // drive, which writes as fast as memory, more than the writes did.
  constexpr uint32_t kSaveEvery = 1024;
  constexpr int64_t kSaveGapMs = 250;
  if (write.test_write) {
    medium.simulated = true;
    return;
  }
  medium.unsaved_blocks += blocks;
  if (medium.unsaved_blocks >= kSaveEvery && MonotonicMs() - medium.saved_at_ms >= kSaveGapMs)
    medium.dirty = true;
}

TrackState &OpenNewTrack(LoadedMedium &medium, const WriteParameters &write, uint32_t reserved_length) {
  MediumState &state = medium.state;
  uint32_t session = OpenSessionNumber(state);
  if (state.sessions.empty() || state.sessions.back().status == SessionStatus::Complete)
    state.sessions.push_back(SessionState{session, SessionStatus::Incomplete, 0});
  state.disc = DiscStatus::Appendable;
  TrackState track;
  track.number = NextTrackNumber(state);
  track.session = session;
  track.start = state.next_writable;
  track.length = reserved_length ? reserved_length : state.capacity - track.start;
  track.reserved = reserved_length != 0;
  track.recorded = 0;
  track.closed = false;
  if (medium.profile->cd) {
    track.mode = CdModeOf(write);
    track.control = uint8_t(write.track_mode & 0x0F);
    // A Mode 2 track or session format 0x20 sets the disc type to 0x20 for the whole disc.
    if (track.mode == TrackMode::Mode2 || write.session_format == 0x20)
      state.disc_type = 0x20;
  } else {
    track.mode = TrackMode::Dvd;
    track.control = write.write_type == kWritePacket ? 5 : 4;
  }
  // The previous track of the session reaches up to this one (its run-out
  // blocks and this track's pregap belong to it).
  if (!state.tracks.empty() && state.tracks.back().session == session && state.tracks.back().closed &&
      !state.tracks.back().reserved)
    state.tracks.back().length = track.start - state.tracks.back().start;
  state.tracks.push_back(track);
  // Only a reserved track moves next_writable at once; an open unreserved one leaves that to
  // CloseTrack.
  if (track.reserved)
    state.next_writable = track.start + track.length;
  return state.tracks.back();
}

void CloseTrack(LoadedMedium &medium, TrackState &track) {
  MediumState &state = medium.state;
  bool cd = medium.profile->cd;
  if (!track.reserved)
    track.length = cd ? track.recorded + kRunOutBlocks : std::max(kEccBlock, RoundUpToEcc(track.recorded));
  track.length = std::min(track.length, state.capacity - track.start);
  track.closed = true;
  // Only the last track sets next_writable: on CD, start 0 and length 1002 give 1152 behind the
  // pregap, capped at the capacity.
  if (&track == &state.tracks.back()) {
    uint32_t next = track.start + track.length + (cd ? kTrackPregap : 0);
    state.next_writable = std::min(next, state.capacity);
  }
}

void CloseSession(LoadedMedium &medium, bool appendable) {
  MediumState &state = medium.state;
  for (TrackState &t : state.tracks)
    if (!t.closed)
      CloseTrack(medium, t);
  if (state.sessions.empty() || state.sessions.back().status == SessionStatus::Complete)
    return;
  SessionState &session = state.sessions.back();
  const TrackState *last = nullptr;
  for (const TrackState &t : state.tracks)
    if (t.session == session.number)
      last = &t;
  if (!last) { // an empty open session simply goes away
    state.sessions.pop_back();
    state.disc = state.sessions.empty() ? DiscStatus::Blank : DiscStatus::Appendable;
    return;
  }
  session.status = SessionStatus::Complete;
  session.leadout = last->start + last->length;
  bool cd = medium.profile->cd;
  // The gap differs for the first CD session, later CD sessions and DVD. The sum is formed in 64
  // bits so the capacity check cannot wrap.
  uint32_t gap = cd ? (session.number == 1 ? kFirstSessionGap : kLaterSessionGap) : kDvdSessionGap;
  uint64_t next = uint64_t(session.leadout) + gap;
  // With no room behind the gap, the disc is completed even when appendable was asked for, and
  // next_writable stays at the lead-out.
  if (appendable && next < state.capacity) {
    state.disc = DiscStatus::Appendable;
    state.next_writable = uint32_t(next);
  } else {
    state.disc = DiscStatus::Complete;
    state.next_writable = session.leadout;
  }
}

bool StoreTrackAtOnce(LoadedMedium &medium, const WriteParameters &write, uint32_t lba, uint32_t count,
                      const uint8_t *bytes) {
  uint32_t size = BlockTypeBytes(write.data_block_type);
  std::vector<uint8_t> raw(kRawSectorBytes);
  uint8_t subheader[8];
  // The 4-byte subheader is doubled into the two equal copies a Mode 2 sector holds.
  std::memcpy(subheader, write.subheader, 4);
  std::memcpy(subheader + 4, write.subheader, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *block = bytes + size_t(i) * size;
    switch (write.data_block_type) {
    case 0: std::memcpy(raw.data(), block, kRawSectorBytes); break;
    case 8: MakeMode1Sector(raw.data(), lba + i, block); break;
    case 10: MakeMode2Sector(raw.data(), lba + i, subheader, block); break;
    case 12: {
      uint8_t form2[8];
      std::memcpy(form2, subheader, 8);
      form2[2] |= 0x20;
      form2[6] |= 0x20;
      MakeMode2Sector(raw.data(), lba + i, form2, block);
      break;
    }
    default: // 11 and 13: the host's own subheader comes first
      MakeMode2Sector(raw.data(), lba + i, block, block + 8);
      break;
    }
    // Sectors go one at a time; a failure returns at once, leaving those before it stored.
    if (!medium.sectors.Write(lba + i, 1, raw.data()))
      return false;
  }
  return true;
}

bool StoreDvd(LoadedMedium &medium, uint32_t lba, uint32_t count, const uint8_t *bytes) {
  return medium.sectors.Write(lba, count, bytes);
}

void BlankMedium(LoadedMedium &medium) {
  MediumState &state = medium.state;
  // A restricted-overwrite DVD-RW returns to the sequential profile, and medium.profile is looked
  // up again to match.
  if (state.profile == kProfileDvdRwRestricted)
    state.profile = kProfileDvdRwSequential;
  medium.profile = FindProfile(state.profile);
  state.disc = DiscStatus::Blank;
  state.disc_type = 0;
  state.next_writable = 0;
  state.format_status = 0;
  state.sessions.clear();
  state.tracks.clear();
  medium.sectors.Clear();
}

void FormatMedium(LoadedMedium &medium, uint16_t new_profile) {
  MediumState &state = medium.state;
  // Formatting again to the same profile keeps the sector file and the first track's recorded
  // count; any other format empties the file and starts from 0 recorded.
  bool keep = IsFormatted(state) && state.profile == new_profile;
  state.profile = new_profile;
  medium.profile = FindProfile(new_profile);
  state.disc = DiscStatus::Complete;
  state.format_status = new_profile == kProfileDvdPlusRw ? 3 : 0;
  state.next_writable = 0;
  uint32_t recorded = keep && !state.tracks.empty() ? state.tracks.front().recorded : 0;
  state.sessions.assign(1, SessionState{1, SessionStatus::Complete, state.capacity});
  TrackState track;
  track.mode = TrackMode::Dvd;
  track.length = state.capacity;
  track.recorded = recorded;
  state.tracks.assign(1, track);
  if (!keep)
    medium.sectors.Clear();
}

} // namespace platform::emu
