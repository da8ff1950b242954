/*
 * Fills an emulated medium folder with a disc whose every sector is computed from its address, and
 * saves the track and session state beside it. TestUserData gives the content, TestRawSector wraps
 * it into a 2352-byte CD sector, and WriteTestDisc lays out the tracks and writes each sector
 * through a SectorStore. EnvOverride sets an environment variable for a scope.
 */
#include "support/emulated_media.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/directory.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "platform/file.h"

namespace testsupport {

using namespace platform::emu;

std::vector<uint8_t> TestUserData(uint32_t lba, size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i)
    data[i] = uint8_t((lba * 7 + i * 13 + (i >> 8)) ^ (lba >> 8));
  return data;
}

namespace {

uint8_t Bcd(uint32_t value) { return uint8_t((value / 10) << 4 | (value % 10)); }

// Sync pattern and header (BCD disc time of lba, then the mode byte).
void SyncAndHeader(uint8_t *raw, uint32_t lba, uint8_t mode) {
  static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::memcpy(raw, sync, sizeof(sync));
  // Disc time runs 150 frames ahead of lba 0, at 75 frames a second: lba 0 is 00:02:00 and lba
  // 4500 is 01:02:00.
  uint32_t frames = lba + 150;
  raw[12] = Bcd(frames / 4500);
  raw[13] = Bcd(frames / 75 % 60);
  raw[14] = Bcd(frames % 75);
  raw[15] = mode;
}

} // namespace

std::vector<uint8_t> TestRawSector(uint32_t lba, TrackMode mode) {
  if (mode == TrackMode::Audio)
    return TestUserData(lba, 2352);
  // The drive hands back what is stored, so the EDC/ECC area holds a pattern
  // of its own rather than a computed code.
  std::vector<uint8_t> raw = TestUserData(lba ^ 0x5A5A, 2352);
  std::vector<uint8_t> user = TestUserData(lba);
  // Mode 2 puts the subheader twice, at bytes 16 and 20, and the user data at 24; Mode 1 puts the
  // user data right after the header, at 16.
  if (mode == TrackMode::Mode2) {
    SyncAndHeader(raw.data(), lba, 2);
    const uint8_t subheader[4] = {0, 0, 0x08, 0}; // data, form 1
    std::memcpy(&raw[16], subheader, 4);
    std::memcpy(&raw[20], subheader, 4);
    std::memcpy(&raw[24], user.data(), 2048);
  } else {
    SyncAndHeader(raw.data(), lba, 1);
    std::memcpy(&raw[16], user.data(), 2048);
  }
  return raw;
}

MediumState WriteTestDisc(const std::string &folder, uint16_t profile, const std::vector<TestTrack> &tracks) {
  const ProfileInfo *info = FindProfile(profile);
  EXPECT_NE(info, nullptr);
  if (!info)
    return {};
  if (!platform::IsDirectory(folder)) {
    EXPECT_TRUE(platform::MakeDirectory(folder));
  }
  platform::RemoveFile(platform::JoinPath(folder, kSectorFile));
  MediumState state;
  state.profile = profile;
  state.erasable = info->erasable;
  uint32_t at = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TestTrack &t = tracks[i];
    // A change of session number closes the session before, ending at at, and then skips a gap:
    // kFirstSessionGap before session 2, kLaterSessionGap before any later one.
    if (i > 0 && t.session != tracks[i - 1].session) {
      state.sessions.push_back(SessionState{tracks[i - 1].session, SessionStatus::Complete, at});
      at += t.session == 2 ? kFirstSessionGap : kLaterSessionGap;
    }
    TrackState track;
    // Tracks are numbered from 1 across the whole disc, not per session.
    track.number = uint32_t(i + 1);
    track.session = t.session;
    track.start = at;
    track.length = t.length;
    track.recorded = t.length;
    // Only CD profiles keep the requested mode; any other profile stores 2048-byte sectors as Dvd
    // tracks.
    track.mode = info->cd ? t.mode : TrackMode::Dvd;
    track.control = track.mode == TrackMode::Audio ? 0 : 4;
    if (track.mode == TrackMode::Mode2)
      state.disc_type = 0x20;
    state.tracks.push_back(track);
    at += t.length;
  }
  if (!tracks.empty())
    state.sessions.push_back(SessionState{tracks.back().session, SessionStatus::Complete, at});
  // A recordable profile reports its default capacity; any other is exactly as large as its tracks
  // and gaps.
  state.capacity = info->recordable ? info->default_capacity : at;

  SectorStore store;
  EXPECT_TRUE(store.Open(folder, StoredSectorSize(*info), true));
  for (const TrackState &t : state.tracks) {
    for (uint32_t lba = t.start; lba < t.start + t.length; ++lba) {
      std::vector<uint8_t> sector = info->cd ? TestRawSector(lba, t.mode) : TestUserData(lba);
      EXPECT_TRUE(store.Write(lba, 1, sector.data()));
    }
  }
  std::string error;
  EXPECT_TRUE(SaveMediumState(folder, state, &error)) << error;
  return state;
}

EnvOverride::EnvOverride(const char *name, const char *value) : name_(name) {
  // The old value is copied into old_, because a later setenv may change what getenv pointed to.
  if (const char *old = std::getenv(name)) {
    old_ = old;
    had_old_ = true;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

EnvOverride::~EnvOverride() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

} // namespace testsupport
