#pragma once
// Boot tests: tiny boot programs assembled with nasm that print one line on
// the first serial port, and booting an image in qemu until its serial port
// has said what the test waits for.
#include <string>

namespace testsupport {

// Assembles a boot program that prints message on COM1 and then ends the
// machine (through qemu's debug-exit port). floppy: a 1.44 MB floppy image
// with the program in its boot sector; otherwise a no-emulation image of a
// few hundred bytes, loaded at 0000:7C00. Returns its path in folder
// (empty, with a test failure, when nasm fails).
std::string AssembleSerialBootProgram(const std::string &folder, const std::string &name, const std::string &message,
                                      bool floppy);

// Boots the CD image iso in qemu (no graphics, serial port to a file) until
// the serial output contains expected, the machine ends, or seconds pass;
// then stops it. Returns everything the serial port received, terminal
// control sequences taken out (they are left out of the comparison too).
// Serial text without terminal control sequences: syslinux mirrors its
// screen to the serial port and, depending on timing, puts cursor moves into
// the middle of a line it prints.
std::string WithoutEscapes(const std::string &text);

std::string BootCdUntil(const std::string &iso, const std::string &expected, int seconds);

} // namespace testsupport
