// Edits saved in place keep the Rock Ridge form of the image: its records
// carried over keep their "PX" entries, so the ones made anew (the root's,
// a new folder's, a new file's) must be of the same length, or readers
// that check the records agree refuse the image. An image whose "PX"
// entries carry file serial numbers gets new ones above its own, so that no
// new file reads as a link of an old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// One line per record as pycdlib reads it: path, the Rock Ridge version it
// takes the record's entries for, and the serial number of its "PX". A
// refused image fails the test with pycdlib's complaint.
std::string PycdlibRecords(const std::string &iso) {
  const std::string script = "import pycdlib, sys\n"
                             "iso = pycdlib.PyCdlib()\n"
                             "iso.open(sys.argv[1])\n"
                             "def show(d):\n"
                             "    for r in iso.list_children(rr_path=d):\n"
                             "        rr = r.rock_ridge\n"
                             "        px = rr.dr_entries.px_record or rr.ce_entries.px_record\n"
                             "        name = r.file_identifier().decode() if r.is_dot() or r.is_dotdot() else "
                             "rr.name().decode()\n"
                             "        print(d.rstrip('/') + '/' + name, rr.rr_version, px.posix_serial_number)\n"
                             "        if r.is_dir() and not r.is_dot() and not r.is_dotdot():\n"
                             "            show(d.rstrip('/') + '/' + name)\n"
                             "show('/')\n";
  return RunPeer("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(iso));
}

class VeskRockRidgeForm : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "isoinfo", "pycdlib-explorer"})
      testsupport::RequirePeer(peer);
    src = dir / "src";
    fs::create_directories(src + "/sub");
    testsupport::WriteWholeFile(src + "/a.txt", "hello");
    testsupport::WriteWholeFile(src + "/sub/b.txt", "inside");
    ASSERT_EQ(::link((src + "/a.txt").c_str(), (src + "/linked.txt").c_str()), 0);
    testsupport::WriteWholeFile(dir / "added.txt", "added later");
    iso = dir / "x.iso";
  }

  // Three saves in place: a new label, a new folder, a new file.
  void EditInPlace() {
    for (const std::vector<std::string> &edit :
         {std::vector<std::string>{"x.iso", "-l", "NEWL"}, {"x.iso", "-c", "made"}, {"x.iso", "-a", "added.txt"}}) {
      const testsupport::VeskRun run = testsupport::RunVesk(edit, dir.path());
      ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
  }

  testsupport::ScratchDir dir;
  std::string src, iso;
};

// Each case: how the image is made, the version pycdlib takes its records
// for, and whether their "PX" entries carry serial numbers.
TEST_F(VeskRockRidgeForm, EditsInPlaceKeepTheFormOfTheImagesRecords) {
  struct Case {
    const char *name;
    const char *options;
    const char *version;
    bool serials;
  } cases[] = {
      {"xorriso with hard links", "-R -J --hardlinks", "1.12", true},
      {"xorriso", "-R -J", "1.09", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(iso);
    RunPeer(std::string("xorriso -as mkisofs ") + c.options + " -o " + ShellQuote(iso) + " " + ShellQuote(src) +
            " 2>/dev/null");
    EditInPlace();
    if (HasFatalFailure())
      return;
    const std::string records = PycdlibRecords(iso);
    for (const std::string path : {"/a.txt", "/linked.txt", "/sub/b.txt", "/made", "/added.txt", "/sub/.."})
      EXPECT_NE(records.find(path + " " + c.version + " "), std::string::npos) << path << "\n" << records;
    if (c.serials) {
      // The hard links keep their one number; the new entries get numbers
      // of their own, none of them an old file's.
      const auto serialOf = [&](const std::string &path) {
        const size_t at = records.find(path + " " + c.version + " ");
        return at == std::string::npos
                   ? std::string("missing")
                   : records.substr(at + path.size() + 6, records.find('\n', at) - at - path.size() - 6);
      };
      EXPECT_EQ(serialOf("/a.txt"), serialOf("/linked.txt")) << records;
      for (const std::string path : {"/made", "/added.txt"}) {
        EXPECT_NE(serialOf(path), serialOf("/a.txt")) << path << "\n" << records;
        EXPECT_NE(serialOf(path), serialOf("/sub/b.txt")) << path << "\n" << records;
        EXPECT_NE(serialOf(path), serialOf("/sub")) << path << "\n" << records;
      }
      EXPECT_NE(serialOf("/made"), serialOf("/added.txt")) << records;
    }
    // The names read back through the other peers.
    const std::string listing = RunPeer("isoinfo -R -f -i " + ShellQuote(iso));
    for (const char *path : {"/a.txt", "/linked.txt", "/sub/b.txt", "/made", "/added.txt"})
      EXPECT_NE(listing.find(std::string(path) + "\n"), std::string::npos) << path << "\n" << listing;
    const std::string xorriso = RunPeer("xorriso -indev " + ShellQuote(iso) + " -find / 2>/dev/null");
    for (const char *path : {"'/a.txt'", "'/made'", "'/added.txt'", "'/sub/b.txt'"})
      EXPECT_NE(xorriso.find(path), std::string::npos) << path << "\n" << xorriso;
    EXPECT_NE(RunPeer("isoinfo -d -i " + ShellQuote(iso)).find("Volume id: NEWL"), std::string::npos);
  }
}

// An image whose "PX" serial numbers reach the last one, 0xFFFFFFFF: the
// files added to it take numbers that no entry uses (none 0 for both, none
// an old file's), so bsdtar extracts each new file whole and as a file of
// its own, and the old hard links stay one file.
TEST_F(VeskRockRidgeForm, NewSerialNumbersDoNotWrapAtTheLastNumber) {
  testsupport::RequirePeer("bsdtar");
  ASSERT_FALSE(HasFatalFailure());
  RunPeer("xorriso -as mkisofs -R --hardlinks -o " + ShellQuote(iso) + " " + ShellQuote(src) + " 2>/dev/null");
  std::string bytes = testsupport::ReadWholeFile(iso);
  const size_t record = bytes.find("B.TXT;1");
  ASSERT_NE(record, std::string::npos);
  const size_t px = bytes.find(std::string("PX\x2c\x01", 4), record);
  ASSERT_LT(px, record + 255);
  put_both32(reinterpret_cast<uint8_t *>(&bytes[px + 36]), 0xFFFFFFFFu);
  testsupport::WriteWholeFile(iso, bytes);

  testsupport::WriteWholeFile(dir / "second.txt", "second one");
  const testsupport::VeskRun run = testsupport::RunVesk({"x.iso", "-a", "added.txt", "-a", "second.txt"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string serials = PycdlibRecords(iso);
  EXPECT_NE(serials.find("/sub/b.txt 1.12 4294967295\n"), std::string::npos) << serials;

  const std::string out = dir / "by-bsdtar";
  fs::create_directories(out);
  RunPeer("bsdtar -xf " + ShellQuote(iso) + " -C " + ShellQuote(out) + " 2>&1");
  EXPECT_EQ(testsupport::ReadWholeFile(out + "/added.txt"), "added later");
  EXPECT_EQ(testsupport::ReadWholeFile(out + "/second.txt"), "second one");
  EXPECT_EQ(testsupport::ReadWholeFile(out + "/sub/b.txt"), "inside");
  struct stat a {
  }, linked{}, added{}, second{};
  ASSERT_EQ(::stat((out + "/a.txt").c_str(), &a), 0);
  ASSERT_EQ(::stat((out + "/linked.txt").c_str(), &linked), 0);
  ASSERT_EQ(::stat((out + "/added.txt").c_str(), &added), 0);
  ASSERT_EQ(::stat((out + "/second.txt").c_str(), &second), 0);
  EXPECT_EQ(a.st_ino, linked.st_ino); // the old hard links stay one file
  EXPECT_EQ(added.st_nlink, 1u);
  EXPECT_EQ(second.st_nlink, 1u);
  EXPECT_NE(added.st_ino, second.st_ino);
}

} // namespace
