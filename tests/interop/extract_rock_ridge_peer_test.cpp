// Extraction of Rock Ridge images on Linux: a symbolic link comes out as a
// link with the recorded target, and files and folders get the permission
// bits the image records, without set-user-ID, set-group-ID and sticky
// bits, and with the owner always able to write them (a folder also to
// list and enter it). Images made by xorriso and genisoimage; what
// `vesk -x` makes is compared with what xorriso's own extraction makes of
// the same image, and link targets also with bsdtar's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Each entry below a folder as "link -> target", "folder 0750" or
// "file 0640 <content>"; set-ID and sticky bits are shown when present.
std::map<std::string, std::string> Entries(const std::string &root) {
  std::map<std::string, std::string> rows;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const std::string path = fs::relative(entry.path(), root).string();
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) {
      rows[path] = "unreadable";
      continue;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    if (S_ISLNK(st.st_mode))
      rows[path] = "link -> " + fs::read_symlink(entry.path()).string();
    else if (S_ISDIR(st.st_mode))
      rows[path] = std::string("folder ") + mode;
    else
      rows[path] = std::string("file ") + mode + " " + testsupport::ReadWholeFile(entry.path());
  }
  return rows;
}

// The rows of a peer's extraction as ours must be: without the bits that
// are not given back, with the owner's write permission (and a folder's
// read and search permission) added.
std::map<std::string, std::string> AsWeExtract(std::map<std::string, std::string> rows) {
  for (auto &[path, row] : rows)
    if (row.rfind("link", 0) != 0) {
      const size_t digits = row.find(' ') + 1;
      const bool folder = row.rfind("folder", 0) == 0;
      const unsigned mode = (std::stoul(row.substr(digits, 4), nullptr, 8) & 0777) | (folder ? 0700 : 0200);
      char text[8];
      std::snprintf(text, sizeof text, "%04o", mode);
      row.replace(digits, 4, text);
    }
  return rows;
}

class ExtractRockRidge : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::RequirePeer("genisoimage");
    testsupport::RequirePeer("bsdtar");
    const std::string src = dir / "src";
    fs::create_directories(src + "/sub/deeper");
    fs::create_directories(src + "/shut");
    testsupport::WriteWholeFile(src + "/plain.txt", "plain");
    testsupport::WriteWholeFile(src + "/tool", "setuid tool");
    testsupport::WriteWholeFile(src + "/shared", "setgid and sticky");
    testsupport::WriteWholeFile(src + "/sub/inner.txt", "inner");
    testsupport::WriteWholeFile(src + "/shut/inside.txt", "in a read-only folder");
    ::chmod((src + "/plain.txt").c_str(), 0640);
    ::chmod((src + "/tool").c_str(), 04755);
    ::chmod((src + "/shared").c_str(), 03604);
    ::chmod((src + "/sub/inner.txt").c_str(), 0600);
    ::chmod((src + "/sub").c_str(), 0750);
    ::chmod((src + "/shut").c_str(), 0555);
    fs::create_symlink("plain.txt", src + "/rel");
    fs::create_symlink("../inner.txt", src + "/sub/deeper/up");
    fs::create_symlink("/etc/hostname", src + "/abs");
    fs::create_symlink("sub", src + "/folder-link");
    fs::create_symlink("nowhere/at/all", src + "/dangling");
    iso = dir / "rr.iso";
    const std::string maker = GetParam();
    if (maker == std::string("xorriso")) {
      // More than one SL entry's worth (genisoimage records such a target
      // with a wrong entry length, which every reader cuts somewhere).
      std::string longTarget;
      for (int i = 0; i < 6; ++i)
        longTarget += (i ? "/" : "") + std::string(60, char('a' + i));
      fs::create_symlink(longTarget, src + "/long");
      RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(iso) + " " + ShellQuote(src) + " 2>/dev/null");
    } else
      RunPeer("genisoimage -quiet -R -o " + ShellQuote(iso) + " " + ShellQuote(src));
  }
  void TearDown() override {
    // Read-only folders would keep the scratch folder from going away.
    std::error_code ignored;
    for (const char *folder : {"src/shut", "ours/shut", "peer/shut", "again/shut"})
      fs::permissions(dir / folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  testsupport::ScratchDir dir;
  std::string iso;
};

TEST_P(ExtractRockRidge, LinksAndPermissionsComeOutAsAPeerExtractsThem) {
  fs::create_directories(dir / "ours");
  const testsupport::VeskRun run = testsupport::RunVesk({iso, "-x", dir / "ours"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  RunPeer("xorriso -osirrox on -indev " + ShellQuote(iso) + " -extract / " + ShellQuote(dir / "peer") +
          " >/dev/null 2>&1");
  const auto ours = Entries(dir / "ours");
  EXPECT_EQ(ours, AsWeExtract(Entries(dir / "peer")));
  EXPECT_EQ(ours.at("tool"), "file 0755 setuid tool");
  EXPECT_EQ(ours.at("shared"), "file 0604 setgid and sticky");
  EXPECT_EQ(ours.at("shut"), "folder 0755");
  if (ours.count("long")) {
    EXPECT_EQ(ours.at("long").size(), std::string("link -> ").size() + 6 * 61 - 1);
  }

  // bsdtar reads the same link targets (all but the long one, which it
  // joins wrongly across SL entries).
  fs::create_directories(dir / "tar");
  RunPeer("bsdtar -xf " + ShellQuote(iso) + " -C " + ShellQuote(dir / "tar"));
  for (const auto &[path, row] : Entries(dir / "tar"))
    if (row.rfind("link", 0) == 0 && path != "long") {
      EXPECT_EQ(ours.at(path), row) << path;
    }
}

// Extracting again over the first extraction replaces each link with the
// same link, never writes through one, and leaves nothing else behind.
TEST_P(ExtractRockRidge, ExtractingAgainReplacesLinksWithoutFollowingThem) {
  fs::create_directories(dir / "again");
  ASSERT_EQ(testsupport::RunVesk({iso, "-x", dir / "again"}, dir.path()).status, 0);
  fs::permissions(dir / "again/shut", fs::perms::owner_all, fs::perm_options::add);
  const auto first = Entries(dir / "again");
  testsupport::WriteWholeFile(dir / "hostname-copy", testsupport::ReadWholeFile("/etc/hostname"));
  const testsupport::VeskRun run = testsupport::RunVesk({iso, "-x", dir / "again"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Entries(dir / "again"), first);
  EXPECT_EQ(testsupport::ReadWholeFile("/etc/hostname"), testsupport::ReadWholeFile(dir / "hostname-copy"));
}

INSTANTIATE_TEST_SUITE_P(Makers, ExtractRockRidge, ::testing::Values("xorriso", "genisoimage"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
