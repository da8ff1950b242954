#pragma once
// Making media in a folder: a blank medium of a profile, or a closed disc
// pressed from an image (.iso user data, or a .cue sheet with its raw data
// file, several tracks and sessions).
#include <cstdint>
#include <string>

#include "platform/emudrive/profiles.h"

namespace emudisc {

struct PressOptions {
  const platform::emu::ProfileInfo *profile = nullptr; // null: chosen from the image
  uint32_t capacity = 0;                               // 0: the profile's default
};

// A blank medium of a recordable profile. False with *error on failure.
bool MakeBlankMedium(const std::string &folder, const PressOptions &options, std::string *error);
// A closed disc from an .iso (2048-byte sectors; Mode 1 data track on CDs) or
// a .cue (chosen by the file name's extension, case-insensitive).
bool PressImage(const std::string &folder, const std::string &image, const PressOptions &options, std::string *error);

} // namespace emudisc
