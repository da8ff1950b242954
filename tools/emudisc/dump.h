#pragma once
// Reading a medium back: a description of its state, and its sectors into a
// file, read through the emulated drive as a program would read the disc.
#include <cstdint>
#include <string>

namespace emudisc {

// A readable description of the medium in folder; false with *error when
// there is none.
bool DescribeMedium(const std::string &folder, std::string &text, std::string *error);
// Writes every track's sectors in disc order to out: 2048-byte user data of
// Mode 1 and Mode 2 Form 1 sectors (2324 of Form 2, 2336 of formless Mode 2,
// 2352 of audio), or with raw every CD sector whole (2352 bytes). DVD media
// give their 2048-byte blocks either way.
// Only what was written is read: a track's recorded blocks.
//
// What to dump: the whole disc (both 0), one session or one track.
struct DumpChoice {
  uint32_t session = 0;
  uint32_t track = 0;
};
bool DumpMedium(const std::string &folder, const std::string &out, bool raw, const DumpChoice &choice,
                std::string *error);
// The whole disc as raw 2352-byte sectors in <base>.bin with a cue sheet
// <base>.cue (out names the .cue) that lists its tracks and sessions.
bool DumpCueSheet(const std::string &folder, const std::string &cue_path, std::string *error);

// Takes the medium out of the folder's drive (the drive then finds none)
// and puts it back.
bool EjectMedium(const std::string &folder, std::string *error);
bool InsertMedium(const std::string &folder, std::string *error);

} // namespace emudisc
