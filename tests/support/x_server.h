#pragma once
// An X server of a test's own, for running programs on a real window
// system beside other tests doing the same.
#include <string>

namespace testsupport {

// A shell command (one `sh -c`, so variables set before it reach
// `command`) that starts a virtual X server (Xvfb) on the first
// display number free at that moment, runs `command` (a shell
// command) with DISPLAY set to it, stops the server and exits with the
// command's status. The server takes its number itself, so servers started
// side by side never share one; when it does not start, the command fails
// and shows the server's own words.
std::string UnderOwnXServer(const std::string &command, const std::string &screen = "1280x1024x24");

} // namespace testsupport
