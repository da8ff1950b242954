#pragma once
// Real burning programs (cdrskin, xorriso, growisofs, wodim) against the
// emulated recorder: the test preload library shows the drives of a drives
// file as /dev/sr7, /dev/sr8, ... to the program it is loaded into.
#include <string>

namespace testsupport {

// <build>/tests/preload/liborvek_fake_sr.so of this build.
std::string FakeSrLibraryPath();

// Runs command through the shell in folder cwd with the drives of
// drivesFile as /dev/sr7 onwards; returns its standard output and error
// together (a non-zero exit fails the test, as RunPeer does).
std::string RunWithFakeSr(const std::string &cwd, const std::string &drivesFile, const std::string &command);

} // namespace testsupport
