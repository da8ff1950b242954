/*
 * Finds this build's preload library next to the emudisc tool and runs a shell command with it
 * loaded.
 */
#include "support/preload_peer.h"

#include "support/emudisc_tool.h"
#include "support/peer_tools.h"

namespace testsupport {

std::string PreloadLibraryPath() {
  const std::string tool = EmudiscToolPath(); // <build>/tools/emudisc/orvek-emudisc
  // Keeps everything before "/tools/" as the build folder.
  return tool.substr(0, tool.rfind("/tools/")) + "/tests/preload/liborvek_fake_sr.so";
}

std::string RunWithFakeDrives(const std::string &cwd, const std::string &drivesFile, const std::string &command) {
  // ORVEK_FAKE_SR_FIRST=7 numbers the first drive; 2>&1 folds standard error into the returned
  // output.
  return RunPeer("cd " + ShellQuote(cwd) + " && env LD_PRELOAD=" + ShellQuote(PreloadLibraryPath()) +
                 " ORVEK_DRIVES=" + ShellQuote(drivesFile) + " ORVEK_FAKE_SR_FIRST=7 " + command + " 2>&1");
}

} // namespace testsupport
