/*
 * Keeps one static table of the emulated recorder's media profiles and answers lookups into it by
 * MMC profile code or by name. Every pointer handed out points into that table and stays valid for
 * the whole program.
 */
#include "platform/emudrive/profiles.h"

#include "platform/text.h"

namespace platform::emu {
namespace {

// Blank capacities: an 80-minute CD (lead-out limit 79:59:74) and a
// single-layer DVD of each recordable kind.
constexpr uint32_t kCd80Blocks = 359849;
constexpr uint32_t kDvdMinusBlocks = 2298496;
constexpr uint32_t kDvdPlusBlocks = 2295104;

// Rows stay in ascending code order, as AllProfiles promises. DVD-ROM takes the DVD-R capacity.
const ProfileInfo kProfiles[] = {
    {kProfileCdRom, "cd-rom", true, false, false, kCd80Blocks},
    {kProfileCdR, "cd-r", true, true, false, kCd80Blocks},
    {kProfileCdRw, "cd-rw", true, true, true, kCd80Blocks},
    {kProfileDvdRom, "dvd-rom", false, false, false, kDvdMinusBlocks},
    {kProfileDvdR, "dvd-r", false, true, false, kDvdMinusBlocks},
    {kProfileDvdRwRestricted, "dvd-rw-ro", false, true, true, kDvdMinusBlocks},
    {kProfileDvdRwSequential, "dvd-rw", false, true, true, kDvdMinusBlocks},
    {kProfileDvdPlusRw, "dvd+rw", false, true, true, kDvdPlusBlocks},
    {kProfileDvdPlusR, "dvd+r", false, true, false, kDvdPlusBlocks},
};

} // namespace

const ProfileInfo *FindProfile(uint16_t code) {
  for (const ProfileInfo &p : kProfiles)
    if (p.code == code)
      return &p;
  return nullptr;
}

const ProfileInfo *FindProfileByName(const std::string &name) {
  // Names are unique, so the first case-insensitive match is the only one.
  for (const ProfileInfo &p : kProfiles)
    if (AsciiEqualNoCase(name, p.name))
      return &p;
  return nullptr;
}

const ProfileInfo *AllProfiles(size_t *count) {
  *count = sizeof(kProfiles) / sizeof(kProfiles[0]);
  return kProfiles;
}

} // namespace platform::emu
