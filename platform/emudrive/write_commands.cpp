// Recording commands: write parameters, WRITE(10), closing, cue sheets,
// blanking, formatting and track reservation. Each refuses what a real
// recorder refuses, with its sense, and notes questionable commands in the
// protocol log.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/emudrive/recording.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

// This is the MODE SELECT(10) parameter header; its bytes 6 and 7 give the block descriptor length
// that ModeSelect10 skips to reach the page.
constexpr size_t kModeHeaderLength = 8;

// Refuses the command and notes why in the protocol log.
void Refuse(DriveContext &drive, const ScsiRequest &request, CommandReply &reply, const Sense &sense,
            const std::string &why) {
  // Every refusal routed through here is logged; refusals that must stay out of the log
  // (configured refusals, probing of write types, a missing writer) call reply.Fail directly
  // instead.
  drive.LogProtocol(request, why);
  reply.Fail(sense);
}

std::string Address(int64_t lba) { return std::to_string(lba); }

// Session at once: blocks strictly in order from the cue sheet's first block
// to the lead-out; the session closes with its last block.
void WriteSessionAtOnce(DriveContext &drive, const ScsiRequest &request, CommandReply &reply, int64_t lba,
                        uint32_t count) {
  LoadedMedium &medium = *drive.medium;
  CuePlan &cue = drive.runtime.cue;
  // Blocks must arrive exactly at cue.next, with no gaps or repeats. For example, after a first
  // write of 150 blocks at -150, the only address accepted is 0.
  if (lba != cue.next) {
    Refuse(drive, request, reply, kSenseInvalidWriteAddress,
           "session at once: write at " + Address(lba) + ", expected " + Address(cue.next));
    return;
  }
  if (lba + count > cue.leadout) {
    Refuse(drive, request, reply, kSenseInvalidWriteAddress, "session at once: write past the cue sheet's lead-out");
    return;
  }
  // One write may span regions of different data forms, so the expected byte count is summed block
  // by block. Forms that the drive makes itself add 0 bytes.
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < count; ++i)
    bytes += uint32_t(BlockBytesOfForm(RegionAt(cue, lba + i).data_form));
  if (bytes != reply.ParameterLength()) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb,
           "session at once: " + std::to_string(reply.ParameterLength()) + " bytes sent for " + std::to_string(bytes) +
               " bytes of blocks");
    return;
  }
  const uint8_t *data = reply.ParameterData();
  std::vector<uint8_t> raw(kRawSectorBytes);
  bool inconsistent = false;
  // The data pointer advances before the skip test, so lead-in and test-write blocks still use up
  // their share of the parameter data.
  for (uint32_t i = 0; i < count; ++i) {
    int64_t at = lba + i;
    const CueRegion &region = RegionAt(cue, at);
    int size = BlockBytesOfForm(region.data_form);
    const uint8_t *block = data;
    data += size;
    // Negative addresses lie before LBA 0 and have no place in the sector file, so they are
    // dropped.
    if (at < 0 || drive.runtime.write.test_write)
      continue; // the first pregap lies in the lead-in area; a test write keeps nothing
    // The buffer is reused for every block, so it is zeroed first. Forms that fill only part of it
    // would otherwise inherit bytes from the previous block.
    std::memset(raw.data(), 0, kRawSectorBytes);
    switch (region.data_form) {
    // Mode 1: the host sends only the user data; the drive adds the sync, the header and, through
    // EncodeMode1Sector, the error codes.
    case 0x10:
      WriteSyncAndHeader(raw.data(), at, 1);
      std::memcpy(raw.data() + 16, block, kSectorBytes);
      EncodeMode1Sector(raw.data());
      break;
    case 0x20: MakeMode2Sector(raw.data(), uint32_t(at), block, block + 8); break;
    // Mode 2 formless: sync and header, then the user data, with no further encoding.
    case 0x30:
      WriteSyncAndHeader(raw.data(), at, 2);
      std::memcpy(raw.data() + 16, block, kMode2SectorBytes);
      break;
    // For raw data forms, the first 16 bytes are checked against the sync and header expected at
    // this address. The header uses mode 1 for form 0x11 and mode 2 otherwise. A mismatch is only
    // logged after the loop, and the block is kept as sent.
    default: { // raw blocks are kept as sent
      std::memcpy(raw.data(), block, kRawSectorBytes);
      bool data_form = region.data_form != 0x00;
      if (data_form) {
        uint8_t expected[16];
        WriteSyncAndHeader(expected, at, region.data_form == 0x11 ? 1 : 2);
        if (std::memcmp(expected, raw.data(), 16) != 0)
          inconsistent = true;
      }
      break;
    }
    }
    // A failed store stops the command with earlier blocks already on file and cue.next unchanged,
    // so the host can send the write again at the same address.
    if (!medium.sectors.Write(uint32_t(at), 1, raw.data())) {
      reply.Fail(kSenseCannotWriteMedium);
      return;
    }
  }
  if (inconsistent)
    drive.LogProtocol(request,
                      "session at once: a raw block's header does not match its address or the cue sheet's mode");
  cue.next = lba + count;
  // Each open track's recorded count is derived from how far cue.next has passed its start,
  // clamped to the track. For a track starting at 1000 with length 500, cue.next 1200 gives 200,
  // 1600 gives 500, and 800 gives 0.
  for (TrackState &t : medium.state.tracks) {
    if (t.closed)
      continue;
    int64_t done = std::clamp<int64_t>(cue.next - t.start, 0, t.length);
    t.recorded = uint32_t(done);
  }
  MarkProgress(medium, drive.runtime.write, count);
  // Reaching the lead-out closes the session without any CLOSE command. The session stays
  // appendable only when the multisession field asked for a next session.
  if (cue.next == cue.leadout) {
    MarkChanged(medium, drive.runtime.write);
    cue.active = false;
    for (TrackState &t : medium.state.tracks)
      t.closed = true; // the cue sheet set their lengths: no run-out is added

    CloseSession(medium, drive.runtime.write.multisession == kMultisessionNext);
    // A simulated medium is marked for reload once its session is closed, here and at the other
    // closes in this file.
    if (medium.simulated)
      medium.reload = true;
  }
}

// Track at once on CD, and incremental (or disc at once) writing of DVD-R,
// DVD-RW and DVD+R: each write goes on at the next writable address of an
// open track, or opens a new track at the disc's next writable address.
void WriteSequential(DriveContext &drive, const ScsiRequest &request, CommandReply &reply, int64_t lba,
                     uint32_t count) {
  LoadedMedium &medium = *drive.medium;
  MediumState &state = medium.state;
  const WriteParameters &write = drive.runtime.write;
  bool cd = medium.profile->cd;
  // On CD, writing without a cue sheet is taken only under track at once; Write10 has already sent
  // active cue sheets to WriteSessionAtOnce.
  if (cd && write.write_type != kWriteTrackAtOnce) {
    Refuse(drive, request, reply, kSenseSequenceError, "write without a cue sheet while session at once is set");
    return;
  }
  // CD block size follows the data block type, and DVD blocks are 2048 bytes. The product is taken
  // in 64 bits, since 65535 blocks of 2352 bytes exceed 16 bits many times over.
  uint32_t size = cd ? BlockTypeBytes(write.data_block_type) : kSectorBytes;
  if (uint64_t(size) * count != reply.ParameterLength()) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb,
           std::to_string(reply.ParameterLength()) + " bytes sent for " + std::to_string(count) + " blocks of " +
               std::to_string(size));
    return;
  }
  if (state.disc == DiscStatus::Complete) {
    Refuse(drive, request, reply, kSenseInvalidWriteAddress, "write to a closed disc");
    return;
  }
  // A write continues a track only at that track's next writable address (start + recorded) while
  // the track still has room. If several tracks match, the last one wins.
  TrackState *track = nullptr;
  for (TrackState &t : state.tracks)
    if (!t.closed && t.recorded < t.length && lba == int64_t(t.start) + t.recorded)
      track = &t;
  // A new track may start only at the disc's next writable address. On CD, this also requires that
  // no track is left open.
  bool new_track = !track && lba == int64_t(state.next_writable) && !(cd && LastOpenTrack(state));
  if (!track && !new_track) {
    // The address reported is the last open track's next writable address, or the disc's when no
    // track is open. With 5000 expected, a write at 4990 is logged as a rewrite and one at 5010 as
    // a gap.
    int64_t expected = LastOpenTrack(state) ? int64_t(LastOpenTrack(state)->start) + LastOpenTrack(state)->recorded
                                            : int64_t(state.next_writable);
    Refuse(drive, request, reply, kSenseInvalidWriteAddress,
           std::string(lba < expected ? "rewrite of written blocks" : "gap in sequential writing") + ": write at " +
               Address(lba) + ", next writable address " + Address(expected));
    return;
  }
  // A continued track is limited by its own end, and a new track by the medium's capacity.
  uint32_t end_limit = track ? track->start + track->length : state.capacity;
  if (lba + count > end_limit) {
    Refuse(drive, request, reply, kSenseNoSpaceLeft, "write past the end of the track or the medium");
    return;
  }
  // Every check comes before OpenNewTrack, so a refused write never leaves an empty track behind.
  // The 0 here is where ReserveTrack passes its rounded reservation.
  bool opened = !track;
  if (!track)
    track = &OpenNewTrack(medium, write, 0);
  // A test write stores nothing but still advances recorded, so the host sees the track grow as in
  // a real burn.
  if (!write.test_write) {
    bool stored = cd ? StoreTrackAtOnce(medium, write, uint32_t(lba), count, reply.ParameterData())
                     : StoreDvd(medium, uint32_t(lba), count, reply.ParameterData());
    if (!stored) {
      reply.Fail(kSenseCannotWriteMedium);
      return;
    }
  }
  // Opening a track changes the layout and goes to MarkChanged; extending a track only reports
  // progress.
  track->recorded += count;
  if (opened)
    MarkChanged(medium, write);
  else
    MarkProgress(medium, write, count);
}

// DVD+RW and restricted overwrite DVD-RW: anywhere inside the formatted area.
void WriteRandom(DriveContext &drive, const ScsiRequest &request, CommandReply &reply, int64_t lba, uint32_t count) {
  LoadedMedium &medium = *drive.medium;
  MediumState &state = medium.state;
  if (!IsFormatted(state)) {
    Refuse(drive, request, reply, kSenseSequenceError, "write to an unformatted medium");
    return;
  }
  if (uint64_t(count) * kSectorBytes != reply.ParameterLength()) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "transfer length does not match the block count");
    return;
  }
  // On these media the front track spans the whole formatted area. With length 100000, a write of
  // 16 blocks at 99990 would end at 100006 and is refused.
  TrackState &track = state.tracks.front();
  if (lba < 0 || lba + count > track.length) {
    Refuse(drive, request, reply, kSenseLbaOutOfRange, "write outside the formatted area");
    return;
  }
  // Restricted overwrite works in ECC blocks of 16 sectors. Misaligned writes are only logged and
  // are still stored.
  if (state.profile == kProfileDvdRwRestricted && (lba % 16 != 0 || count % 16 != 0))
    drive.LogProtocol(request, "restricted overwrite write not in whole ECC blocks");
  if (!StoreDvd(medium, uint32_t(lba), count, reply.ParameterData())) {
    reply.Fail(kSenseCannotWriteMedium);
    return;
  }
  uint32_t before = track.recorded;
  // recorded is a high-water mark. With 5000 recorded, a write of 16 at 100 leaves it at 5000,
  // while 32 at 5000 raises it to 5032.
  track.recorded = std::max<uint32_t>(track.recorded, uint32_t(lba + count));
  // Status 1 is a stopped background format, which writing resumes as status 2. These media pass
  // default WriteParameters, as CloseTrackSession does for them.
  if (state.format_status == 1) {
    state.format_status = 2; // writing resumes a stopped background format
    MarkChanged(medium, WriteParameters());
  } else if (track.recorded != before) {
    MarkProgress(medium, WriteParameters(), count);
  }
}

// A drive that is not a writer answers as if the opcode did not exist, without logging. This
// function dereferences drive.medium, so recording commands rely on a loaded medium.
bool CanRecord(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!drive.IsWriter()) {
    reply.Fail(kSenseInvalidOpcode);
    return false;
  }
  if (!drive.medium->profile->recordable) {
    Refuse(drive, request, reply, kSenseCannotWriteMedium, "recording on a read-only medium");
    return false;
  }
  return true;
}

} // namespace

void ModeSelect10(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const uint8_t *list = reply.ParameterData();
  uint32_t length = reply.ParameterLength();
  // A configured refusal is answered without a log entry.
  if (drive.config.refuse_mode_select) {
    reply.Fail(kSenseInvalidFieldInParameters);
    return;
  }
  if (length < kModeHeaderLength) {
    Refuse(drive, request, reply, kSenseInvalidFieldInParameters, "mode parameter list too short");
    return;
  }
  // The page starts after the header and the block descriptors; with a descriptor length of 8, it
  // starts at byte 16.
  size_t at = kModeHeaderLength + get_be16(list + 6); // past the block descriptors
  if (at > length) {
    Refuse(drive, request, reply, kSenseInvalidFieldInParameters, "block descriptors longer than the list");
    return;
  }
  if (at == length)
    return; // a block descriptor alone: MMC drives take it and keep 2048-byte blocks
  // Two bytes are needed for the page code and page length, and the low 6 bits of the code must
  // name the write parameters page, 0x05.
  if (at + 2 > length || (list[at] & 0x3F) != 0x05) {
    Refuse(drive, request, reply, kSenseInvalidFieldInParameters, "only the write parameters page can be set");
    return;
  }
  // The page is parsed into a copy, so a refused page leaves the drive's current parameters
  // untouched.
  WriteParameters parameters = drive.runtime.write;
  Sense refusal;
  std::string why;
  if (!ParseWriteParametersPage(list + at, length - at, parameters, &refusal, &why)) {
    Refuse(drive, request, reply, refusal, "write parameters: " + why);
    return;
  }
  // Programs probe which write types a medium takes by trying them: such a
  // refusal is an answer, not a fault of the burn, so it is not logged.
  if (drive.medium && !WriteParametersSuitMedium(parameters, *drive.medium->profile, &refusal, &why)) {
    reply.Fail(refusal);
    return;
  }
  // Switching test write off on a simulated medium marks it for reload.
  bool test_ended = drive.runtime.write.test_write && !parameters.test_write;
  drive.runtime.write = parameters;
  if (test_ended && drive.medium && drive.medium->simulated)
    drive.medium->reload = true;
}

void Write10(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  // The LBA is read as signed, so session at once pregaps arrive negative: 0xFFFFFF6A becomes
  // -150.
  int64_t lba = int32_t(get_be32(request.cdb + 2));
  uint32_t count = get_be16(request.cdb + 7);
  // Each WRITE while long_write_left is nonzero is refused and counts it down. With 2, the first
  // two writes are refused and the third proceeds.
  if (drive.runtime.long_write_left) {
    --drive.runtime.long_write_left;
    reply.Fail(kSenseLongWriteInProgress);
    return;
  }
  if (reply.ParameterLength() > drive.config.max_transfer) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "transfer larger than the drive's maximum");
    return;
  }
  // A zero block count succeeds after the checks above, without touching the medium.
  if (count == 0)
    return;
  const ProfileInfo &profile = *drive.medium->profile;
  // The order matters: an active cue sheet takes every write, then overwritable media, and only
  // then is a negative address refused before sequential writing.
  if (drive.runtime.cue.active)
    WriteSessionAtOnce(drive, request, reply, lba, count);
  else if (IsOverwritable(profile))
    WriteRandom(drive, request, reply, lba, count);
  else if (lba < 0)
    Refuse(drive, request, reply, kSenseInvalidWriteAddress, "negative address outside session at once");
  else
    WriteSequential(drive, request, reply, lba, count);
}

void SynchronizeCache(DriveContext &drive, const ScsiRequest &, CommandReply &) {
  if (drive.medium && drive.medium->unsaved_blocks)
    drive.medium->dirty = true;
  // Blocks reach the sector file as they are written; a disc at once DVD-R
  // track is closed with the disc once it is written up to its last ECC
  // block (the drive pads the reservation it rounded up).
  if (!drive.medium || drive.runtime.write.write_type != kWriteSessionAtOnce || drive.medium->profile->cd)
    return;
  LoadedMedium &medium = *drive.medium;
  TrackState *open = LastOpenTrack(medium.state);
  // A reserved disc at once track closes once less than one ECC block remains. With length 4096,
  // recorded 4081 gives 4097 > 4096 and the track closes, while 4080 keeps it open.
  if (open && open->reserved && open->recorded && open->recorded + 16 > open->length) {
    // Passing false closes the disc as well as the session.
    CloseSession(medium, false);
    MarkChanged(medium, drive.runtime.write);
    if (medium.simulated)
      medium.reload = true;
  }
}

void CloseTrackSession(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  LoadedMedium &medium = *drive.medium;
  MediumState &state = medium.state;
  uint8_t function = request.cdb[2] & 0x07;
  uint16_t number = get_be16(request.cdb + 4);
  if (medium.unsaved_blocks)
    medium.dirty = true; // closing writes out what the cache holds
  const WriteParameters &write = drive.runtime.write;
  if (IsOverwritable(*medium.profile)) {
    // Closing stops (function 0, 1) or completes (2 and up) the background
    // format; nothing else changes on these media.
    if (state.profile == kProfileDvdPlusRw && IsFormatted(state)) {
      // Function 0 or 1 stops the background format (status 1), and 2 or higher completes it
      // (status 3).
      state.format_status = function >= 2 ? 3 : 1;
      MarkChanged(medium, WriteParameters());
    }
    return;
  }
  // Track number 0xFF picks the last open track. A closed or empty track is accepted and only
  // logged.
  if (function == 1) {
    TrackState *track = nullptr;
    for (TrackState &t : state.tracks)
      if (t.number == number || (number == 0xFF && !t.closed))
        track = &t;
    if (!track) {
      Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "close of an unknown track " + std::to_string(number));
      return;
    }
    if (track->closed) {
      drive.LogProtocol(request, "close of a closed track " + std::to_string(track->number));
      return;
    }
    if (track->recorded == 0)
      drive.LogProtocol(request, "close of an empty track " + std::to_string(track->number));
    CloseTrack(medium, *track);
    MarkChanged(medium, write);
    return;
  }
  // DVD+R stays appendable only under function 2. Other media follow the multisession field of the
  // write parameters.
  if (function == 2 || function == 3 || function == 5 || function == 6) {
    // With no open session, the close is accepted and logged, and nothing changes.
    if (state.sessions.empty() || state.sessions.back().status == SessionStatus::Complete) {
      drive.LogProtocol(request, "close with no open session");
      return;
    }
    bool appendable = state.profile == kProfileDvdPlusR ? function == 2 : write.multisession == kMultisessionNext;
    CloseSession(medium, appendable);
    MarkChanged(medium, write);
    if (medium.simulated)
      medium.reload = true;
    return;
  }
  Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "unknown close function " + std::to_string(function));
}

void SendCueSheet(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  LoadedMedium &medium = *drive.medium;
  MediumState &state = medium.state;
  if (drive.config.refuse_cue_sheet) {
    reply.Fail(kSenseInvalidFieldInParameters);
    return;
  }
  if (!medium.profile->cd || drive.runtime.write.write_type != kWriteSessionAtOnce) {
    Refuse(drive, request, reply, kSenseSequenceError, "cue sheet without session at once on a CD");
    return;
  }
  CuePlan plan;
  std::string why;
  if (!ParseCueSheetPlan(reply.ParameterData(), reply.ParameterLength(), plan, &why)) {
    Refuse(drive, request, reply, kSenseInvalidFieldInParameters, "cue sheet: " + why);
    return;
  }
  // The session's first pregap begins 150 blocks before the next writable
  // address (at -150 on a blank disc); the lead-out must lie on the medium.
  int64_t expected_first = state.disc == DiscStatus::Blank ? -150 : int64_t(state.next_writable) - 150;
  if (state.disc == DiscStatus::Complete ||
      (!state.sessions.empty() && state.sessions.back().status != SessionStatus::Complete)) {
    Refuse(drive, request, reply, kSenseSequenceError, "cue sheet for a disc that is closed or has an open session");
    return;
  }
  // The cue sheet must also continue the disc's track numbering and end its lead-out within the
  // capacity.
  if (plan.first != expected_first || plan.leadout > int64_t(state.capacity) ||
      plan.tracks.front().number != NextTrackNumber(state)) {
    Refuse(drive, request, reply, kSenseInvalidFieldInParameters,
           "cue sheet does not fit the medium: first block " + Address(plan.first) + ", expected " +
               Address(expected_first) + "; lead-out " + Address(plan.leadout) + ", first track " +
               std::to_string(plan.tracks.front().number));
    return;
  }
  uint32_t session = OpenSessionNumber(state);
  state.sessions.push_back(SessionState{session, SessionStatus::Incomplete, 0});
  state.disc = DiscStatus::Appendable;
  for (size_t i = 0; i < plan.tracks.size(); ++i) {
    const CuePlanTrack &p = plan.tracks[i];
    // A track runs from its index 1 to the next track's index 1, so later pregaps count toward the
    // track before. Starts of 0 and 15000 with the lead-out at 30000 give two tracks of 15000.
    int64_t end = i + 1 < plan.tracks.size() ? plan.tracks[i + 1].start : plan.leadout;
    TrackState t;
    t.number = p.number;
    t.session = session;
    // Negative starts clamp to 0, keeping the first pregap out of the track.
    t.start = uint32_t(std::max<int64_t>(p.start, 0));
    t.length = uint32_t(end - t.start);
    bool audio = p.data_form == 0x00;
    t.mode = audio ? TrackMode::Audio : (p.data_form & 0xF0) == 0x10 ? TrackMode::Mode1 : TrackMode::Mode2;
    // Bit 0x04 of the cue's control is replaced: it is set for data forms and cleared for audio.
    t.control = uint8_t((p.control & 0x0B) | (audio ? 0 : 0x04));
    t.recorded = 0;
    t.closed = false;
    // Any Mode 2 track sets the disc type that the full TOC reports in its A0 point.
    if (t.mode == TrackMode::Mode2)
      state.disc_type = 0x20;
    state.tracks.push_back(t);
  }
  plan.session_format = drive.runtime.write.session_format;
  // From here on, Write10 sends writes to WriteSessionAtOnce while this plan is active.
  drive.runtime.cue = plan;
  MarkChanged(medium, drive.runtime.write);
}

void Blank(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  LoadedMedium &medium = *drive.medium;
  uint8_t type = request.cdb[1] & 0x07;
  // DVD+RW is refused even when its profile is erasable.
  if (!medium.profile->erasable || medium.state.profile == kProfileDvdPlusRw) {
    Refuse(drive, request, reply, kSenseCannotWriteMedium, "blank of a medium that cannot be blanked");
    return;
  }
  // Only types 0 and 1 (full and minimal) are taken, and both end in the same BlankMedium.
  if (type > 1) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "only full and minimal blanking are offered");
    return;
  }
  // Any pending cue plan is dropped so that later writes do not follow it.
  drive.runtime.cue = CuePlan();
  BlankMedium(medium);
  medium.dirty = true;
}

void FormatUnit(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  LoadedMedium &medium = *drive.medium;
  if (drive.config.refuse_format) {
    reply.Fail(kSenseInvalidFieldInParameters);
    return;
  }
  const uint8_t *list = reply.ParameterData();
  // The command needs the parameter-list bit (0x10) and format code 1, plus a 4-byte header
  // announcing one 8-byte descriptor, which is 12 bytes in all.
  if (!(request.cdb[1] & 0x10) || (request.cdb[1] & 0x07) != 1 || reply.ParameterLength() < 12 ||
      get_be16(list + 2) != 8) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "FORMAT UNIT needs one format descriptor");
    return;
  }
  // The format type is held in the upper 6 bits of descriptor byte 4.
  uint8_t type = list[8] >> 2;
  uint16_t profile = medium.state.profile;
  bool plus = profile == kProfileDvdPlusRw && (type == 0x26 || type == 0x00);
  bool minus = (profile == kProfileDvdRwSequential || profile == kProfileDvdRwRestricted) &&
               (type == 0x10 || type == 0x15 || (type == 0x13 && profile == kProfileDvdRwRestricted));
  if (!plus && !minus) {
    Refuse(drive, request, reply, kSenseIncompatibleFormat,
           "format type " + std::to_string(type) + " does not suit the medium");
    return;
  }
  drive.runtime.cue = CuePlan();
  // Every accepted DVD-RW type (0x10, 0x15, or 0x13) formats the disc into restricted overwrite.
  FormatMedium(medium, plus ? kProfileDvdPlusRw : kProfileDvdRwRestricted);
  medium.dirty = true;
}

void ReserveTrack(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (!CanRecord(drive, request, reply))
    return;
  LoadedMedium &medium = *drive.medium;
  MediumState &state = medium.state;
  uint32_t size = get_be32(request.cdb + 5);
  // Setting bit 0 of byte 1 is refused.
  if (medium.profile->cd || IsOverwritable(*medium.profile) || (request.cdb[1] & 0x01)) {
    Refuse(drive, request, reply, kSenseInvalidFieldInCdb, "track reservation not offered on this medium");
    return;
  }
  if (state.disc == DiscStatus::Complete || (LastOpenTrack(state) && !LastOpenTrack(state)->reserved)) {
    Refuse(drive, request, reply, kSenseSequenceError, "reservation while a track is open or on a closed disc");
    return;
  }
  // The size is rounded up to whole 16-block ECC blocks: 1000 becomes 1008.
  uint64_t blocks = (uint64_t(size) + 15) / 16 * 16;
  // A size of 0 is refused here with the no-space sense.
  if (size == 0 || state.next_writable + blocks > state.capacity) {
    Refuse(drive, request, reply, kSenseNoSpaceLeft, "reservation larger than the free space");
    return;
  }
  OpenNewTrack(medium, drive.runtime.write, uint32_t(blocks));
  MarkChanged(medium, drive.runtime.write);
}

void SetStreaming(DriveContext &, const ScsiRequest &request, CommandReply &reply) {
  // Only descriptor type 0 with at least 28 bytes is taken. It is accepted without changing
  // anything.
  if (request.cdb[8] != 0 || reply.ParameterLength() < 28)
    reply.Fail(kSenseInvalidFieldInCdb); // only the performance descriptor is taken
}

// Accepted without effect.
void RezeroUnit(DriveContext &, const ScsiRequest &, CommandReply &) {}

} // namespace platform::emu
