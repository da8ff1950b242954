#pragma once
// Running a real program against the emulated recorder: the preload library
// of this build shows the drives of a drives file as /dev/sr7 on.
#include <string>

namespace testsupport {

// <build>/tests/preload/liborvek_fake_sr.so.
std::string PreloadLibraryPath();

// Runs command (through the shell, in folder cwd) with the drives of
// drivesFile as /dev/sr7, /dev/sr8, ...; returns its output and standard
// error together. A non-zero exit fails the test.
std::string RunWithFakeDrives(const std::string &cwd, const std::string &drivesFile, const std::string &command);

} // namespace testsupport
