#pragma once
// The media profiles the emulated recorder represents, with what the drive
// needs to know of each.
#include <cstdint>
#include <string>

namespace platform::emu {

constexpr uint16_t kProfileCdRom = 0x08;
constexpr uint16_t kProfileCdR = 0x09;
constexpr uint16_t kProfileCdRw = 0x0A;
constexpr uint16_t kProfileDvdRom = 0x10;
constexpr uint16_t kProfileDvdR = 0x11;
constexpr uint16_t kProfileDvdRwRestricted = 0x13;
constexpr uint16_t kProfileDvdRwSequential = 0x14;
constexpr uint16_t kProfileDvdPlusRw = 0x1A;
constexpr uint16_t kProfileDvdPlusR = 0x1B;

struct ProfileInfo {
  uint16_t code;
  const char *name;          // as the tool's --profile takes it: "cd-r", "dvd+rw", ...
  bool cd;                   // CD family: raw 2352-byte sectors, TOC with MSF points
  bool recordable;           // write-once or rewritable
  bool erasable;             // rewritable
  uint32_t default_capacity; // blocks of a blank medium
};

// The profile of that code, or null.
const ProfileInfo *FindProfile(uint16_t code);
// By name (case-insensitive), or null.
const ProfileInfo *FindProfileByName(const std::string &name);
// All profiles, in ascending code order; count in *count.
const ProfileInfo *AllProfiles(size_t *count);

// Bytes one sector takes in the medium's sector file.
inline uint32_t StoredSectorSize(const ProfileInfo &p) { return p.cd ? 2352u : 2048u; }

} // namespace platform::emu
