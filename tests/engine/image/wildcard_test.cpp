/*
 * Checks MatchWildcard, pattern first and name second, against a table of '*' and '?' cases. The
 * table covers empty texts, lengths off by one, ASCII-only case folding, and stars that must give
 * characters back when a later part fails. Further tests run star-heavy patterns over a
 * 100000-character name, which must finish in test time, and pass null texts, which never match.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/image/wildcard.h"

namespace {

TEST(MatchWildcard, Table) {
  struct Case {
    const char *pattern, *name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "readme.txt", true},
      {"*.*", "a.b.c", true},
      {"*.*", "readme", false},
      {"*", "", true},
      {"*", "any name at all", true},
      {"**", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"?*", "", false},
      {"*?", "a", true},
      {"ab?", "ABC", true},
      {"README.TXT", "readme.txt", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"a?c", "ac", false},
      {"a*", "A", true},
      // A '*' must give back characters when a later part fails to match.
      {"*.txt", "a.txt.txt", true},
      {"*a", "aa", true},
      {"*ab", "aab", true},
      {"*a?", "aab", true},
      {"*?b", "ab", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*x*", "abc", false},
      {"*.tx?", "a.txt.tx", false},
      // Case folding is ASCII only: other bytes compare as they are.
      {"\xC3\xA9", "\xC3\x89", false},
      {"\xC3\xA9", "\xC3\xA9", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// Each pattern ends in 'b', which a name of only 'a's never holds, so every way of splitting it
// among the stars fails. Trying them all would grow exponentially with the number of stars.
TEST(MatchWildcard, ManyStarsOnLongNameDoNotBlowUp) {
  const std::string as(100000, 'a');
  EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*b", as.c_str()));
  EXPECT_TRUE(MatchWildcard("*a*a*a*a*a*b", (as + "b").c_str()));
  EXPECT_FALSE(MatchWildcard("*?*?*?*?*?*?*?*?b", as.c_str()));
}

// A null pattern or a null name gives false rather than being read.
TEST(MatchWildcard, NullTextsNeverMatch) {
  EXPECT_FALSE(MatchWildcard(nullptr, "a"));
  EXPECT_FALSE(MatchWildcard("*", nullptr));
}

} // namespace
