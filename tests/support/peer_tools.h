#pragma once
// Running the peer programs the interoperability tests compare with. A
// missing peer fails the test: the comparison is the point of the test.
#include <stdexcept>
#include <string>

namespace testsupport {

// Ends the current test as a failure when `tool` is not on PATH, from
// inside any helper the test called: it throws MissingPeer, which the test
// framework reports as the failure of the test (or of the SetUp it was
// called from) and runs nothing more of it. So no caller goes on without
// the peer, whether or not it checks HasFatalFailure afterwards.
// A helper that runs a peer calls it too. ctest runs the tests outside the
// peer lane with ORVEK_NO_PEERS=1 (the lane comes from the test's own file
// naming RequirePeer); there it fails even with the peer installed, so a
// test that reaches a peer through a helper without declaring it is found
// on every run, not only on a machine without the peer.
void RequirePeer(const std::string &tool);

// What RequirePeer throws; its text names the missing program.
class MissingPeer : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Runs `command` through the shell with TZ=UTC; returns its standard output.
// A non-zero exit adds a test failure that shows the command and its
// standard error.
std::string RunPeer(const std::string &command);

// The text quoted for the shell.
std::string ShellQuote(const std::string &text);

} // namespace testsupport
