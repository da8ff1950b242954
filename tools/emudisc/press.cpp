/*
 * Builds an emulated drive's medium in a folder, either blank or pressed from an image. PressImage
 * sends .cue sheets to PressCue and every other file to PressIso, while MakeBlankMedium writes
 * only a blank state. Each path first checks the image and the capacity, then ClearFolder drops
 * the old medium, then sectors go through SectorStore, and SaveMediumState comes last. A folder
 * therefore shows a pressed medium only once all of its sectors are stored. A failure after
 * ClearFolder leaves the folder with no medium.
 */
#include "tools/emudisc/press.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/cue_sheet.h"
#include "platform/directory.h"
#include "platform/emudrive/key_value_line.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/sector_store.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace emudisc {
namespace {

using namespace platform::emu;

// Sectors moved per read and per store write; the buffers below are sized for this many.
constexpr uint32_t kBatch = 256;
// A pressed CD holds at most 99:59:74 of disc time.
constexpr uint32_t kLongestCd = 449849;

// Sets *error only when given and returns false, so callers can end with return Fail(...).
bool Fail(std::string *error, const std::string &text) {
  if (error)
    *error = text;
  return false;
}

bool EndsWithNoCase(const std::string &text, const std::string &tail) {
  // The size check comes first, because substr with a start past the end would throw.
  return text.size() >= tail.size() && platform::AsciiEqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// The folder ready for a new medium: made when missing, the old medium gone.
// The state goes first, so a drive watching the folder sees no disc while
// the new one is made.
bool ClearFolder(const std::string &folder, std::string *error) {
  // An existing folder is kept as it is; only its medium files are removed below.
  if (!platform::IsDirectory(folder) && !platform::MakeDirectory(folder))
    return Fail(error, "cannot make the folder " + folder);
  // The removals' results are not checked, so files that are already missing do not stop a new
  // medium.
  platform::RemoveFile(platform::JoinPath(folder, kMediumStateFile));
  platform::RemoveFile(platform::JoinPath(folder, kSectorFile));
  platform::RemoveFile(platform::JoinPath(folder, "protocol.log")); // the log of the old medium's burns
  return true;
}

// Capacity of a medium holding `blocks`: its own size on pressed media, the
// profile's (or the asked) capacity on recordable ones.
bool ChooseCapacity(const ProfileInfo &profile, const PressOptions &options, uint32_t blocks, uint32_t &capacity,
                    std::string *error) {
  // Recordable media take the asked capacity or the profile default, whatever the image's size.
  // Pressed media are at least as large as the image: 1000 blocks with no asked capacity give
  // 1000, and with a capacity of 5000 they give 5000. So blocks > capacity can fail only on
  // recordable profiles.
  if (profile.recordable)
    capacity = options.capacity ? options.capacity : profile.default_capacity;
  else
    capacity = std::max(blocks, options.capacity);
  uint32_t limit = profile.cd ? kLongestCd : kMaxCapacityBlocks;
  if (blocks > capacity || capacity > limit)
    return Fail(error, "the image (" + std::to_string(blocks) + " blocks) does not fit a " + profile.name + " of " +
                           std::to_string(capacity) + " blocks");
  return true;
}

// An empty sector of a data track, as a recorder writes it in gaps.
void EmptyDataSector(uint8_t *raw, int64_t lba, TrackMode mode) {
  // Audio gaps stay all zeros. Mode 2 sectors get sync and header with zero data and nothing more,
  // and Mode 1 sectors are then encoded whole.
  std::memset(raw, 0, kRawSectorBytes);
  if (mode == TrackMode::Audio)
    return;
  WriteSyncAndHeader(raw, lba, mode == TrackMode::Mode2 ? 2 : 1);
  if (mode == TrackMode::Mode1)
    EncodeMode1Sector(raw);
}

bool PressIso(const std::string &folder, const std::string &image, const PressOptions &options, std::string *error) {
  platform::File in;
  if (!in.Open(image, platform::OpenMode::Read))
    return Fail(error, "cannot open " + image);
  int64_t size = in.Size();
  // Rounds up to whole 2048-byte blocks, so a 5000-byte image gives 3 blocks; a negative size
  // counts as 0 and is refused.
  uint64_t blocks64 = (uint64_t(std::max<int64_t>(size, 0)) + kSectorBytes - 1) / kSectorBytes;
  if (blocks64 == 0 || blocks64 > kMaxCapacityBlocks)
    return Fail(error, "the image is empty or too large");
  uint32_t blocks = uint32_t(blocks64);
  const ProfileInfo *profile = options.profile;
  if (!profile)
    profile = FindProfile(blocks <= FindProfile(kProfileCdRom)->default_capacity ? kProfileCdRom : kProfileDvdRom);
  MediumState state;
  state.profile = profile->code;
  state.erasable = profile->erasable;
  // Both checks run before ClearFolder, so a refused image leaves the old medium untouched.
  if (!ChooseCapacity(*profile, options, blocks, state.capacity, error) || !ClearFolder(folder, error))
    return false;
  SectorStore store;
  if (!store.Open(folder, StoredSectorSize(*profile), true))
    return Fail(error, "cannot write the sectors of " + folder);

  std::vector<uint8_t> user(size_t(kBatch) * kSectorBytes);
  std::vector<uint8_t> raw(size_t(kBatch) * kRawSectorBytes);
  for (uint32_t lba = 0; lba < blocks; lba += kBatch) {
    uint32_t n = std::min(kBatch, blocks - lba);
    std::fill(user.begin(), user.end(), 0); // the last sector is padded with zeros
    // Short only where the image ends inside its last sector; a read that
    // fails earlier would press zeros as the disc's data.
    const int64_t at = int64_t(lba) * kSectorBytes;
    // Example: a 5000-byte image in a batch at lba 0 with n 3 gives min(6144, 5000) = 5000 wanted
    // bytes, and the last 1144 bytes of the buffer stay zero.
    const size_t wanted = size_t(std::min<int64_t>(int64_t(n) * kSectorBytes, size - at));
    if (in.ReadAt(at, user.data(), wanted) != wanted)
      return Fail(error,
                  "cannot read sectors " + std::to_string(lba) + "-" + std::to_string(lba + n - 1) + " of " + image);
    const uint8_t *sectors = user.data();
    if (profile->cd) {
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t *sector = raw.data() + size_t(i) * kRawSectorBytes;
        std::memset(sector, 0, kRawSectorBytes);
        // Each CD sector becomes a Mode 1 sector: a header carrying its own LBA, the 2048 user
        // bytes at offset 16, then encoding over the whole sector. DVD blocks are stored as read.
        WriteSyncAndHeader(sector, lba + i, 1);
        std::memcpy(sector + 16, user.data() + size_t(i) * kSectorBytes, kSectorBytes);
        EncodeMode1Sector(sector);
      }
      sectors = raw.data();
    }
    if (!store.Write(lba, n, sectors))
      return Fail(error, "cannot write the sectors of " + folder);
  }

  // One track spans the whole image, all of it recorded, in a single complete session whose
  // lead-out is right behind the last block.
  TrackState track;
  track.start = 0;
  track.length = blocks;
  track.recorded = blocks;
  track.mode = profile->cd ? TrackMode::Mode1 : TrackMode::Dvd;
  state.tracks.push_back(track);
  state.sessions.push_back(SessionState{1, SessionStatus::Complete, blocks});
  // Saved only after every sector is stored.
  return SaveMediumState(folder, state, error);
}

TrackMode ModeOf(const _CUE_TRACK_INFO &row) {
  switch (row.Mode) {
  case CUE_MODE_AUDIO: return TrackMode::Audio;
  case CUE_MODE_2: return TrackMode::Mode2;
  // Any mode other than audio and Mode 2 is pressed as Mode 1.
  default: return TrackMode::Mode1;
  }
}

// Where a stretch of the data file lands on the disc.
struct Extent {
  uint32_t lba;         // first block on the disc
  uint64_t file_sector; // first sector in the data file
  uint32_t count;
};

// A stretch of generated empty sectors (PREGAP and POSTGAP).
struct Gap {
  uint32_t lba;
  uint32_t count;
  TrackMode mode;
};

bool PressCue(const std::string &folder, const std::string &sheet, const PressOptions &options, std::string *error) {
  std::string text;
  if (!ReadTextFile(sheet, kMaxCueSheetBytes, text))
    return Fail(error, "cannot read " + sheet);
  std::string data_path, why;
  _Array<_CUE_TRACK_INFO> rows;
  if (!ParseCueSheet(text.data(), text.size(), sheet, data_path, rows, why))
    return Fail(error, why);
  if (rows.GetCount() == 0 || data_path.empty())
    return Fail(error, "the sheet lists no track or no data file");
  const ProfileInfo *profile = options.profile ? options.profile : FindProfile(kProfileCdRom);
  if (!profile->cd)
    return Fail(error, "a cue sheet makes a CD; " + std::string(profile->name) + " is not one");
  platform::File data;
  if (!data.Open(data_path, platform::OpenMode::Read))
    return Fail(error, "cannot open the data file " + data_path);
  // The division truncates, so a partial sector at the end of the data file is not pressed.
  uint64_t file_sectors = uint64_t(std::max<int64_t>(data.Size(), 0)) / kRawSectorBytes;

  // Lay the tracks out: within a session the data file runs on block for
  // block, shifted by generated gaps; a new session starts behind the last
  // one's lead-out, lead-in and pregap.
  MediumState state;
  state.profile = profile->code;
  state.erasable = profile->erasable;
  std::vector<Extent> extents;
  std::vector<Gap> gaps;
  int64_t shift = 0; // disc block = file sector + shift
  for (int i = 0; i < rows.GetCount(); ++i) {
    const _CUE_TRACK_INFO &row = rows[i];
    // A track's data runs up to the next row's start sector, and the last track's runs to the end
    // of the file. An empty range or a range outside the file is refused.
    uint64_t file_end = i + 1 < rows.GetCount() ? rows[i + 1].StartSector : file_sectors;
    if (row.StartSector >= file_end || file_end > file_sectors)
      return Fail(error, "track " + std::to_string(row.TrackNumber) + " has no data in " + data_path);
    TrackMode mode = ModeOf(row);
    uint32_t session = uint32_t(row.Session);
    int64_t start;
    if (i == 0) {
      start = 0; // track 1's INDEX 01 is LBA 0; data before it is pregap not kept
    } else if (session != state.tracks.back().session) {
      uint32_t leadout = state.tracks.back().start + state.tracks.back().length;
      state.sessions.push_back(SessionState{session - 1, SessionStatus::Complete, leadout});
      // Leaving a session records it as complete, with its lead-out at the previous track's end.
      // The new session's first track starts a gap behind that, and the first-session gap applies
      // only when entering session 2.
      start = int64_t(leadout) + (session == 2 ? kFirstSessionGap : kLaterSessionGap);
    } else {
      // Example: track 1 at file sector 0 holds 1000 sectors, and track 2 at file sector 1000 has
      // a pregap of 150. The gap takes blocks 1000-1149, track 2 starts at 1150, shift becomes 150
      // for the tracks after it, and track 1's length grows to 1150.
      start = int64_t(row.StartSector) + shift;
      if (row.Pregap) {
        gaps.push_back(Gap{uint32_t(start), row.Pregap, mode});
        start += row.Pregap;
      }
    }
    // Later tracks of the same session keep their file offsets relative to this one, and a postgap
    // pushes them further on.
    shift = start - int64_t(row.StartSector);
    uint64_t count = file_end - row.StartSector;
    if (start + count + row.Postgap > kLongestCd)
      return Fail(error, "the disc would be longer than 99:59:74");
    extents.push_back(Extent{uint32_t(start), row.StartSector, uint32_t(count)});
    if (row.Postgap)
      gaps.push_back(Gap{uint32_t(start + count), row.Postgap, mode});
    shift += row.Postgap;
    if (!state.tracks.empty() && state.tracks.back().session == session)
      state.tracks.back().length = uint32_t(start) - state.tracks.back().start;
    TrackState track;
    track.number = uint32_t(row.TrackNumber);
    track.session = session;
    track.start = uint32_t(start);
    track.length = uint32_t(count + row.Postgap);
    track.mode = mode;
    // Data tracks get 4 in control and audio tracks 0. The sheet's flags, shifted down four bits
    // and masked with 0x0B, are added on top.
    track.control = uint8_t((mode == TrackMode::Audio ? 0 : 4) | ((row.Flags >> 4) & 0x0B));
    state.tracks.push_back(track);
    // A single Mode 2 track sets disc_type for the whole disc.
    if (mode == TrackMode::Mode2)
      state.disc_type = 0x20;
  }
  // Pressed tracks count as recorded whole, so the dump tool reads every block of them, gaps
  // included.
  for (TrackState &t : state.tracks)
    t.recorded = t.length;
  const TrackState &last = state.tracks.back();
  state.sessions.push_back(SessionState{last.session, SessionStatus::Complete, last.start + last.length});
  // Capacity, the state check and ClearFolder all run before any sector is written, so a sheet
  // that fails leaves the old medium in place.
  if (!ChooseCapacity(*profile, options, last.start + last.length, state.capacity, error) ||
      !CheckMediumState(state, error) || !ClearFolder(folder, error))
    return false;

  SectorStore store;
  if (!store.Open(folder, kRawSectorBytes, true))
    return Fail(error, "cannot write the sectors of " + folder);
  std::vector<uint8_t> raw(size_t(kBatch) * kRawSectorBytes);
  for (const Extent &e : extents) {
    for (uint32_t done = 0; done < e.count; done += kBatch) {
      uint32_t n = std::min(kBatch, e.count - done);
      size_t bytes = size_t(n) * kRawSectorBytes;
      if (data.ReadAt(int64_t(e.file_sector + done) * kRawSectorBytes, raw.data(), bytes) != bytes ||
          !store.Write(e.lba + done, n, raw.data()))
        return Fail(error, "cannot copy the sectors of " + data_path);
    }
  }
  // Gaps are generated after the data extents, one sector at a time, and each carries its own
  // block number in its header.
  for (const Gap &g : gaps) {
    for (uint32_t i = 0; i < g.count; ++i) {
      EmptyDataSector(raw.data(), g.lba + i, g.mode);
      if (!store.Write(g.lba + i, 1, raw.data()))
        return Fail(error, "cannot write the sectors of " + folder);
    }
  }
  return SaveMediumState(folder, state, error);
}

} // namespace

bool MakeBlankMedium(const std::string &folder, const PressOptions &options, std::string *error) {
  const ProfileInfo *profile = options.profile;
  if (!profile || !profile->recordable)
    return Fail(error,
                "a blank medium needs a recordable profile (cd-r, cd-rw, dvd-r, dvd-rw, dvd-rw-ro, dvd+r, dvd+rw)");
  MediumState state;
  state.profile = profile->code;
  state.disc = DiscStatus::Blank;
  state.erasable = profile->erasable;
  // A capacity of 0 takes the profile default, and the limit is the same one ChooseCapacity
  // applies.
  state.capacity = options.capacity ? options.capacity : profile->default_capacity;
  if (state.capacity > (profile->cd ? kLongestCd : kMaxCapacityBlocks))
    return Fail(error, "capacity too large");
  // No sectors are written: the blank state alone makes the medium, and it is saved only if
  // ClearFolder succeeds.
  return ClearFolder(folder, error) && SaveMediumState(folder, state, error);
}

bool PressImage(const std::string &folder, const std::string &image, const PressOptions &options, std::string *error) {
  // The extension decides, case-insensitively, and any name not ending in .cue is read as
  // 2048-byte ISO data.
  if (EndsWithNoCase(image, ".cue"))
    return PressCue(folder, image, options, error);
  return PressIso(folder, image, options, error);
}

} // namespace emudisc
