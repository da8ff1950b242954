// Names as vesk stores them, read back by other programs: Joliet and UDF
// names cut to their limits stay apart within a folder, names of disk files are kept
// whole up to 255 bytes (and two long names that differ only near their end
// are two files), and primary names carry no byte outside the characters
// ISO 9660 readers take.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

class VeskNames : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"7z", "xorriso", "isoinfo"}) {
      testsupport::RequirePeer(peer);
      if (HasFatalFailure())
        return;
    }
    platform::MakeDirectory(dir / "src");
  }

  // Puts a file named name into src; returns its path relative to dir.
  std::string Put(const std::string &name, const std::string &bytes) {
    testsupport::WriteWholeFile(dir / ("src/" + name), bytes);
    sources["/" + name] = bytes;
    return "src/" + name;
  }

  testsupport::VeskRun Vesk(const std::vector<std::string> &args) { return testsupport::RunVesk(args, dir.path()); }

  testsupport::ScratchDir dir;
  std::map<std::string, std::string> sources;
};

// Two names that share their first 103 characters, the most a Joliet name
// keeps: both files come back, each with its own data.
TEST_F(VeskNames, JolietNamesCutToTheLimitStayApart) {
  const std::string stem(100, 'n');
  const std::string first = Put(stem + "-first.txt", "first");
  const std::string second = Put(stem + "-five.txt", "five");
  const std::string third = Put(stem + "-fixed.txt", "fixed");
  const testsupport::VeskRun made = Vesk({"j.iso", "-aj", "-a", first, "-a", second, "-a", third});
  ASSERT_EQ(made.status, 0) << made.out;

  const std::map<std::string, std::string> by7z = testsupport::ExtractWith("7z", dir / "j.iso", dir / "by-7z");
  std::multiset<std::string> contents;
  for (const auto &[path, bytes] : by7z) {
    contents.insert(bytes);
    EXPECT_LE(path.size(), 1 + 103u) << path;
  }
  EXPECT_EQ(contents, (std::multiset<std::string>{"first", "five", "fixed"}));

  platform::MakeDirectory(dir / "by-vesk");
  const testsupport::VeskRun extracted = Vesk({"j.iso", "-x", dir / "by-vesk"});
  EXPECT_EQ(extracted.status, 0) << extracted.out;
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir / "by-vesk", entries));
  std::multiset<std::string> back;
  for (const platform::DirEntry &entry : entries)
    back.insert(testsupport::ReadWholeFile(dir / ("by-vesk/" + entry.name)));
  EXPECT_EQ(back, (std::multiset<std::string>{"first", "five", "fixed"}));
}

// The same for UDF, whose identifiers hold 127 characters: three names
// sharing their first 150, in a UDF-only image and beside ISO 9660 and
// Joliet, all come back from 7z (which reads the UDF tree) and from vesk.
TEST_F(VeskNames, UdfNamesCutToTheLimitStayApart) {
  const std::string stem(150, 'u');
  const std::vector<std::string> paths{Put(stem + "-first.txt", "first"), Put(stem + "-five.txt", "five"),
                                       Put(stem + "-fixed.txt", "fixed")};
  for (const char *kind : {"-au+", "-au"}) {
    SCOPED_TRACE(kind);
    const std::string image = std::string("u") + kind + ".iso";
    std::vector<std::string> args{image, kind, "-aj"};
    for (const std::string &path : paths)
      args.insert(args.end(), {"-a", path});
    const testsupport::VeskRun made = Vesk(args);
    ASSERT_EQ(made.status, 0) << made.out;

    std::multiset<std::string> contents;
    for (const auto &[path, bytes] : testsupport::ExtractWith("7z", dir / image, dir / (image + "-7z"))) {
      contents.insert(bytes);
      EXPECT_LE(path.size(), 1 + 127u) << path;
    }
    EXPECT_EQ(contents, (std::multiset<std::string>{"first", "five", "fixed"}));

    const std::string out = dir / (image + "-vesk");
    platform::MakeDirectory(out);
    const testsupport::VeskRun extracted = Vesk({image, "-x", out});
    EXPECT_EQ(extracted.status, 0) << extracted.out;
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(out, entries));
    std::multiset<std::string> back;
    for (const platform::DirEntry &entry : entries)
      back.insert(testsupport::ReadWholeFile(out + "/" + entry.name));
    EXPECT_EQ(back, (std::multiset<std::string>{"first", "five", "fixed"}));
  }
}

// Names of 203 and 252 bytes added from disk, one run at a time: no false
// question about a file of the same name, and Rock Ridge readers see the
// names whole.
TEST_F(VeskNames, DiskNamesAreKeptWholeUpTo255Bytes) {
  const std::string stem(200, 'c');
  const std::string one = Put(stem + "one", "one");
  const std::string two = Put(stem + "two", "two");
  const std::string longest = Put(std::string(248, 'w') + ".txt", "long");
  ASSERT_EQ(Vesk({"r.iso", "-ar", "-a", one}).status, 0);
  for (const std::string &path : {two, longest}) {
    const testsupport::VeskRun added = Vesk({"r.iso", "-a", path});
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(added.out.find("existed"), std::string::npos) << added.out;
  }
  EXPECT_EQ(testsupport::ExtractWith("xorriso", dir / "r.iso", dir / "by-xorriso"), sources);
  EXPECT_EQ(testsupport::XorrisoProblems(dir / "r.iso"), "");
}

// Every byte of every primary name is one that ISO 9660 readers take: the
// characters outside it (accents, Cyrillic, CJK, wildcards) are
// mapped, one '_' per character, and the files stay apart and readable.
TEST_F(VeskNames, PrimaryNamesMapEveryCharacterOutsideTheAllowedSet) {
  const std::string mixed = Put("Grüße Файл 文件.txt", "mixed");
  const std::string other = Put("Grüne Файл 文件.txt", "other");
  const std::string punctuation = Put("a?b*.txt", "punctuation");
  const testsupport::VeskRun made = Vesk({"p.iso", "-a", mixed, "-a", other, "-a", punctuation});
  ASSERT_EQ(made.status, 0) << made.out;

  std::istringstream lines(RunPeer("isoinfo -f -i " + ShellQuote(dir / "p.iso")));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    for (const char c : line)
      EXPECT_TRUE(c >= 0x20 && c < 0x7F && std::string(";\\*?:\"<>|").find(c) == std::string::npos)
          << "byte " << int(uint8_t(c)) << " in " << line;
    names.insert(line);
  }
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names.count("/GR__~0.TXT"), 1u);
  EXPECT_EQ(names.count("/A_B_.TXT"), 1u);

  // The files read back through the primary tree alone.
  std::multiset<std::string> contents;
  for (const std::string &name : names)
    contents.insert(RunPeer("isoinfo -i " + ShellQuote(dir / "p.iso") + " -x " + ShellQuote(name)));
  EXPECT_EQ(contents, (std::multiset<std::string>{"mixed", "other", "punctuation"}));
}

} // namespace
