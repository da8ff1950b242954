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

std::string RunPeer(const std::string &command) {
  ScratchDir scratch;
  std::string errors = scratch / "stderr";
  std::string full = "TZ=UTC LC_ALL=C " + command + " 2>" + ShellQuote(errors);
  std::string output;
  FILE *pipe = popen(full.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  std::array<char, 65536> chunk;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    output.append(chunk.data(), got);
  int status = pclose(pipe);
  if (status != 0)
    ADD_FAILURE() << "peer command failed (" << status << "): " << command << "\n" << ReadWholeFile(errors);
  return output;
}

} // namespace testsupport
