#include "tools/emudisc/dump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/image/cue_sheet_writer.h"
#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/emudrive/emulated_drive.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"
#include "platform/work_file.h"

namespace emudisc {
namespace {

using namespace platform::emu;

constexpr uint32_t kBatch = 32;

bool Fail(std::string *error, const std::string &text) {
  if (error)
    *error = text;
  return false;
}

// One READ CD (CD media) or READ(10) (DVD media) of count sectors into out;
// returns the bytes read, or -1 when the drive refused (its sense in *refusal
// when given, as "key/ASC/ASCQ" in hex).
int64_t ReadSectors(platform::ScsiBackend &drive, bool cd, bool raw, uint32_t lba, uint32_t count,
                    std::vector<uint8_t> &out, std::string *refusal = nullptr) {
  platform::ScsiRequest request;
  if (cd) {
    request.cdb[0] = 0xBE;
    request.cdb[9] = raw ? 0xF8 : 0x10; // whole sector, or user data only
    put_be24(request.cdb + 6, count);
    request.cdb_length = 12;
  } else {
    request.cdb[0] = 0x28;
    put_be16(request.cdb + 7, uint16_t(count));
    request.cdb_length = 10;
  }
  put_be32(request.cdb + 2, lba);
  out.resize(size_t(count) * kRawSectorBytes);
  uint8_t sense[18] = {};
  request.direction = platform::ScsiDirection::In;
  request.data = out.data();
  request.data_length = uint32_t(out.size());
  request.sense = sense;
  request.sense_capacity = sizeof(sense);
  platform::ScsiResult result = drive.Execute(request);
  if (!result.carried || result.status != platform::kScsiStatusGood) {
    if (refusal) {
      char text[16];
      std::snprintf(text, sizeof(text), "%02x/%02x/%02x", sense[2] & 0x0F, sense[12], sense[13]);
      *refusal = text;
    }
    return -1;
  }
  return int64_t(request.data_length - result.residue);
}

// The batch again one block at a time, after the drive refused it whole:
// the blocks it reads alone go into out (the bytes returned), and the first
// block it will not read even alone is named in *why (-1 returned), so a
// dump that stops names the sector that stopped it.
int64_t ReadBlockByBlock(platform::ScsiBackend &drive, bool cd, bool raw, uint32_t lba, uint32_t count,
                         std::vector<uint8_t> &out, std::string *why) {
  std::vector<uint8_t> one;
  std::string refusal;
  out.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t got = ReadSectors(drive, cd, raw, lba + i, 1, one, &refusal);
    if (got < 0) {
      *why = "the drive refused to read block " + std::to_string(lba + i) + " (sense " + refusal + ")";
      return -1;
    }
    out.insert(out.end(), one.begin(), one.begin() + got);
  }
  return int64_t(out.size());
}

} // namespace

bool DescribeMedium(const std::string &folder, std::string &text, std::string *error) {
  MediumState state;
  if (!LoadMediumState(folder, state, error))
    return false;
  const ProfileInfo *profile = FindProfile(state.profile);
  char line[160];
  std::snprintf(line, sizeof(line), "profile %s (0x%02x), capacity %u blocks, disc %s%s\n", profile->name,
                state.profile, state.capacity, DiscStatusName(state.disc), state.erasable ? ", erasable" : "");
  text = line;
  if (state.disc != DiscStatus::Complete) {
    std::snprintf(line, sizeof(line), "next writable address %u\n", state.next_writable);
    text += line;
  }
  for (const SessionState &s : state.sessions) {
    std::snprintf(line, sizeof(line), "session %u: %s, lead-out at %u\n", s.number,
                  s.status == SessionStatus::Complete ? "complete"
                  : s.status == SessionStatus::Empty  ? "empty"
                                                      : "incomplete",
                  s.leadout);
    text += line;
    for (const TrackState &t : state.tracks) {
      if (t.session != s.number)
        continue;
      std::snprintf(line, sizeof(line), "  track %2u: %-5s control %u, start %u, length %u%s\n", t.number,
                    TrackModeName(t.mode), t.control, t.start, t.length, t.closed ? "" : " (open)");
      text += line;
    }
  }
  int64_t stored = platform::FileSize(platform::JoinPath(folder, kSectorFile));
  std::snprintf(line, sizeof(line), "sector file: %lld bytes\n", (long long)(stored < 0 ? 0 : stored));
  text += line;
  return true;
}

bool DumpMedium(const std::string &folder, const std::string &out, bool raw, const DumpChoice &choice,
                std::string *error) {
  MediumState state;
  if (!LoadMediumState(folder, state, error))
    return false;
  bool any = false;
  for (const TrackState &t : state.tracks)
    any |= (!choice.session || t.session == choice.session) && (!choice.track || t.number == choice.track);
  if (!any)
    return Fail(error, "no such track or session on the medium");
  bool cd = FindProfile(state.profile)->cd;
  DriveConfig config;
  config.medium_folder = folder;
  config.ignore_tray = true; // the medium is read as it is, tray open or not
  EmulatedDrive drive(config);
  // Written aside and put in place whole: a dump that stops at a sector the
  // drive will not read leaves no file that looks like the disc.
  platform::WorkFile file;
  if (!file.Create(out))
    return Fail(error, "cannot create " + out);
  std::vector<uint8_t> buffer;
  for (const TrackState &t : state.tracks) {
    if ((choice.session && t.session != choice.session) || (choice.track && t.number != choice.track))
      continue;
    // Pressed and session-at-once tracks are recorded whole (pregaps
    // included); track-at-once tracks end before their run-out blocks.
    uint32_t readable = t.recorded;
    for (uint32_t done = 0; done < readable; done += kBatch) {
      uint32_t n = std::min(kBatch, readable - done);
      int64_t got = ReadSectors(drive, cd, raw, t.start + done, n, buffer);
      std::string why;
      if (got < 0 && (got = ReadBlockByBlock(drive, cd, raw, t.start + done, n, buffer, &why)) < 0)
        return Fail(error, why);
      if (file.Handle().Write(buffer.data(), size_t(got)) != size_t(got))
        return Fail(error, "cannot write " + out);
    }
  }
  if (!file.PutInPlace())
    return Fail(error, "cannot write " + out);
  return true;
}

bool DumpCueSheet(const std::string &folder, const std::string &cue_path, std::string *error) {
  MediumState state;
  if (!LoadMediumState(folder, state, error))
    return false;
  if (!FindProfile(state.profile)->cd)
    return Fail(error, "a cue sheet describes CDs only");
  std::string base = cue_path.size() > 4 ? cue_path.substr(0, cue_path.size() - 4) : cue_path;
  std::string bin = base + ".bin";
  size_t slash = bin.rfind('/');
  std::string bin_name = slash == std::string::npos ? bin : bin.substr(slash + 1);
  CueSheetWriter sheet(bin_name, 2);
  uint64_t at = 0; // sectors into the .bin
  for (const TrackState &t : state.tracks) {
    if (t.number > 1 && t.session != state.tracks[t.number - 2].session)
      sheet.Session(t.session);
    const char *mode = t.mode == TrackMode::Audio ? "AUDIO" : t.mode == TrackMode::Mode2 ? "MODE2/2352" : "MODE1/2352";
    sheet.Track(t.number, mode, uint32_t(at));
    at += t.recorded;
  }
  const std::string &text = sheet.Text();
  if (!DumpMedium(folder, bin, true, DumpChoice(), error))
    return false;
  platform::File file;
  if (!file.Open(cue_path, platform::OpenMode::CreateTruncate) || file.Write(text.data(), text.size()) != text.size())
    return Fail(error, "cannot write " + cue_path);
  return true;
}

bool EjectMedium(const std::string &folder, std::string *error) {
  std::string state = platform::JoinPath(folder, kMediumStateFile);
  if (!platform::RenameFile(state, state + ".ejected"))
    return Fail(error, "no medium in " + folder);
  return true;
}

bool InsertMedium(const std::string &folder, std::string *error) {
  // A tray a drive opened is closed over the medium still in it.
  if (platform::RemoveFile(platform::JoinPath(folder, kTrayOpenFile)))
    return true;
  std::string state = platform::JoinPath(folder, kMediumStateFile);
  if (!platform::RenameFile(state + ".ejected", state))
    return Fail(error, "no ejected medium in " + folder);
  return true;
}

} // namespace emudisc
