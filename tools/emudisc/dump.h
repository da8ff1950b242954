#pragma once
// Reading a medium back: a description of its state, and its sectors into a
// file, read through the emulated drive as a program would read the disc.
#include <string>

namespace emudisc {

// A readable description of the medium in folder; false with *error when
// there is none.
bool DescribeMedium(const std::string &folder, std::string &text, std::string *error);
// Writes every track's sectors in disc order to out: 2048-byte user data of
// Mode 1 and Mode 2 Form 1 sectors (2324 of Form 2, 2336 of formless Mode 2,
// 2352 of audio), or with raw every CD sector whole (2352 bytes). DVD media
// give their 2048-byte blocks either way.
bool DumpMedium(const std::string &folder, const std::string &out, bool raw, std::string *error);

} // namespace emudisc
