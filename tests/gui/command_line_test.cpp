// The command line: "/cdburner" in any case, and the path taken whole from
// the rest of the line, quoted or not.
#include <gtest/gtest.h>

#include "gui/main/command_line.h"
#include "gui/vcl/format_thousands.h"
#include "gui/support/gui_fixtures.h"

namespace {

// The path is whatever follows the program name. A quoted program name may hold spaces, text after
// a closing quote around the path is dropped, an unclosed quote on the path runs to the end, and
// an unclosed quote on the program name yields nothing.
TEST(CommandLine, PathIsTheWholeRestOfTheLine) {
  struct Case {
    const char *line, *path;
  } cases[] = {
      {"OrvekISO /tmp/a b.iso", "/tmp/a b.iso"},
      {"  OrvekISO \t \"/tmp/a b.iso\" ignored", "/tmp/a b.iso"},
      {"\"/opt/Orvek ISO/OrvekISO\" /tmp/x.iso", "/tmp/x.iso"},
      {"\"/opt/Orvek ISO/OrvekISO /tmp/x.iso", ""}, // no closing quote: nothing opens
      {"OrvekISO \"/tmp/unclosed.iso", "/tmp/unclosed.iso"},
      {"OrvekISO", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ParseRawCommandLine(c.line).ImagePath, c.path) << c.line;
  // A 1023-character path is kept, while one more character empties it.
  EXPECT_EQ(ParseRawCommandLine("OrvekISO /" + QString(1022, 'a')).ImagePath.size(), 1023);
  EXPECT_TRUE(ParseRawCommandLine("OrvekISO /" + QString(1022, 'a') + "b").ImagePath.isEmpty());
}

TEST(CommandLine, ArgumentsJoinAndCdBurnerInAnyCase) {
  // Separate arguments are joined with single spaces.
  EXPECT_EQ(ParseCommandLine({"OrvekISO", "/tmp/a", "b.iso"}).ImagePath, "/tmp/a b.iso");
  EXPECT_EQ(ParseCommandLine({"/opt/Orvek ISO/OrvekISO", "/tmp/x.iso"}).ImagePath, "/tmp/x.iso");
  // /cdburner counts in any letter case, but only directly after the program name.
  EXPECT_TRUE(ParseCommandLine({"OrvekISO", "/CdBurner", "x.iso"}).CdBurner);
  EXPECT_FALSE(ParseCommandLine({"OrvekISO", "x.iso", "/cdburner"}).CdBurner);
  EXPECT_TRUE(ParseCommandLine({"OrvekISO"}).ImagePath.isEmpty());
}

TEST(FormatThousands, GroupsOfThree) {
  EXPECT_EQ(FormatThousands(0), "0");
  EXPECT_EQ(FormatThousands(999), "999");
  EXPECT_EQ(FormatThousands(1000), "1,000");
  // 3221225472 is past the 32-bit range; INT64_MIN has no positive counterpart in int64, yet it is
  // printed whole.
  EXPECT_EQ(FormatThousands(3221225472), "3,221,225,472");
  EXPECT_EQ(FormatThousands(-1234567), "-1,234,567");
  EXPECT_EQ(FormatThousands(INT64_MIN), "-9,223,372,036,854,775,808");
}

} // namespace
