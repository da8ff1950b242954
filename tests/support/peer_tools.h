#pragma once
// Running the peer programs the interoperability tests compare with. A
// missing peer fails the test: the comparison is the point of the test.
#include <string>

namespace testsupport {

// Fails the current test (fatally for the caller to check with
// HasFatalFailure) when `tool` is not on PATH.
void RequirePeer(const std::string &tool);

// Runs `command` through the shell with TZ=UTC; returns its standard output.
// A non-zero exit adds a test failure that shows the command and its
// standard error.
std::string RunPeer(const std::string &command);

// The text quoted for the shell.
std::string ShellQuote(const std::string &text);

} // namespace testsupport
