// The installed windowed program: `cmake --install` puts it beside the
// console program, and what it needs at run time comes with it, so that it
// starts from the prefix alone and speaks the language its settings name.
#include <gtest/gtest.h>
#include <string>

#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/x_server.h"

namespace {

using testsupport::ShellQuote;

TEST(InstalledProgram, StartsFromTheScratchPrefixInGerman) {
  for (const char *tool : {"Xvfb", "xwininfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string prefix = dir / "prefix";
  testsupport::RunPeer("cmake --install " + ShellQuote(testsupport::BuiltProgramPath("")) + " --prefix " +
                       ShellQuote(prefix) + " >/dev/null");
  ASSERT_FALSE(HasFailure());
  testsupport::WriteWholeFile(dir / "registry", "[SOFTWARE\\\\OrvekISO]\nLanguage=s:German\n");
  // The program runs from the prefix, out of reach of the build folder, until
  // its window shows; then its caption is read and it is stopped.
  const std::string script =
      "\"$0\" & pid=$!; end=$(($(date +%s) + 180)); "
      "while kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $end ]; do "
      "xwininfo -root -tree | grep -q 'Orvek ISO Maker' && break; sleep 0.1; done; "
      "rc=0; kill -0 $pid 2>/dev/null || { wait $pid; echo \"the program ended with status $?\"; rc=1; }; "
      "xwininfo -root -tree | grep -o '\"Orvek ISO Maker[^\"]*\"' | head -n 1; kill $pid 2>/dev/null; wait $pid; exit $rc";
  const std::string out = testsupport::RunPeer(testsupport::UnderOwnXServer(
      "cd " + ShellQuote(dir.path()) + " && HOME=" + ShellQuote(dir.path()) +
      " ORVEK_REAL_DRIVES=0 ORVEK_REGISTRY=" + ShellQuote(dir / "registry") + " QT_QPA_PLATFORM=xcb sh -c " +
      ShellQuote("exec 2>&1; " + script) + " " + ShellQuote(prefix + "/bin/OrvekISO")));
  EXPECT_NE(out.find("\"Orvek ISO Maker - Neue Abbilddatei\""), std::string::npos) << out;
}

} // namespace
