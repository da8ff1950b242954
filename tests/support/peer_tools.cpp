#include "support/peer_tools.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/scratch_dir.h"

namespace testsupport {

std::string ShellQuote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void RequirePeer(const std::string &tool) {
  if (const char *lane = std::getenv("ORVEK_NO_PEERS"); lane && std::string(lane) == "1")
    throw MissingPeer("this test runs peer program " + tool + " but is not in the peer lane: call " +
                      "testsupport::RequirePeer(\"" + tool + "\") in the test's own file");
  std::string probe = "command -v " + ShellQuote(tool) + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0)
    throw MissingPeer("peer program " + tool + " is not installed (make test installs it)");
}

namespace {

// Runs command once; status as pclose gives it, or -1 when it could not run.
int RunOnce(const std::string &command, const std::string &errors, std::string &output) {
  const std::string full = "TZ=UTC LC_ALL=C " + command + " 2>" + ShellQuote(errors);
  output.clear();
  FILE *pipe = popen(full.c_str(), "r");
  if (!pipe)
    return -1;
  std::array<char, 65536> chunk;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    output.append(chunk.data(), got);
  return pclose(pipe);
}

// xorriso catches a crash of its own and ends with status 1 after this
// line. It has been seen, rarely, on a plain `-as mkisofs` of a small
// folder that the next run builds fine; such a run is tried once more,
// since what a test judges is our program, not the peer's luck.
bool PeerCrashed(const std::string &output, const std::string &errors) {
  constexpr const char *kCrash = "UNIX-SIGNAL:";
  return output.find(kCrash) != std::string::npos || errors.find(kCrash) != std::string::npos;
}

} // namespace

std::string RunPeer(const std::string &command) {
  ScratchDir scratch;
  const std::string errors = scratch / "stderr";
  std::string output;
  int status = RunOnce(command, errors, output);
  if (status > 0 && PeerCrashed(output, ReadWholeFile(errors))) {
    const std::string said = (output + ReadWholeFile(errors)).substr(0, 4000);
    std::fprintf(stderr, "the peer crashed; running it again: %s\n%s\n", command.c_str(), said.c_str());
    status = RunOnce(command, errors, output);
  }
  if (status < 0)
    ADD_FAILURE() << "cannot run " << command;
  else if (status != 0)
    ADD_FAILURE() << "peer command failed (" << status << "): " << command << "\n" << ReadWholeFile(errors);
  return output;
}

} // namespace testsupport
