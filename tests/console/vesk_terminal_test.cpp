// vesk on a terminal: colours as ANSI sequences (each coloured text followed
// by the reset), and keys taken one by one without waiting for Enter.
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunVeskOnTerminal;

bool Shows(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

TEST(VeskTerminal, UsageScreenComesInColourAndEndsOnOneKey) {
  testsupport::ScratchDir dir;
  const testsupport::VeskRun run = RunVeskOnTerminal({}, dir.path(), {"Hide *.sys in \\tools folder\r\n\r\n"}, "k");
  EXPECT_EQ(run.status, 0);
  const std::string &out = run.out;
  // The banner in green, its blank line too, then normal text.
  EXPECT_EQ(out.rfind("\033[32m                         OrvekISO Console v2.9.82", 0), 0u) << out.substr(0, 80);
  EXPECT_TRUE(Shows(out, "console edition for Linux\r\n\r\n\033[0m\r\nUsage: vesk"));
  // Headings in yellow, examples in bright red, each followed by the reset;
  // plain rows carry no colour.
  EXPECT_TRUE(Shows(out, "\033[93mCommands:\r\n\033[0m  -f  dir "));
  EXPECT_TRUE(Shows(out, "\033[93mExamples:\r\n\033[0m\033[91m  vesk tools.iso -c tools"));
  EXPECT_TRUE(Shows(out, "\033[91m  vesk tools.iso -d *\r\n\033[0m  1. Empty tools.iso"));
  EXPECT_TRUE(Shows(out, "\r\n  -aj                Create Joliet Volume\r\n  -rj"));
}

TEST(VeskTerminal, QueryIsGreenErrorsAreRedAndAKeyNeedsNoEnter) {
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "a.txt", "alpha");
  // The run goes on after the single key n: the terminal hands it over
  // without a line end.
  const testsupport::VeskRun run =
      RunVeskOnTerminal({"new.iso", "-a", "a.txt", "-a", "a.txt", "-c", "x\\\\y"}, dir.path(), {"Quit(q):"}, "n");
  EXPECT_EQ(run.status, 1);
  const std::string &out = run.out;
  EXPECT_TRUE(Shows(out, "Adding 'a.txt': \033[92mQuery - 'a.txt' has already been existed!")) << out;
  EXPECT_TRUE(Shows(out, "Quit(q):n\r\n\033[91merror - 'a.txt' has already been existed!\r\n\033[0m")) << out;
  EXPECT_TRUE(Shows(out, "creating folder 'x\\\\y': \033[91mCan't create path!\r\r\n\033[0m")) << out;
  EXPECT_TRUE(Shows(out, "Creating 'new.iso':   0%")) << out;
}

} // namespace
