// Where we and the other FAT readers and writers must agree: case bits and
// untouched entries survive a save, times are local, the root takes every
// slot, the table width follows the cluster count as the checker decides it,
// each new floppy has its own serial, and saves and extractions replace
// files only once they are complete.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "authoring/fat_test_helpers.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/byte_order.h"
#include "support/zone_guard.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

// The 32-byte short entry of an 8.3 name ("README  TXT") in the root of an
// image; empty when there is none.
std::string RootEntry(const std::string &image, const char *packed) {
  const std::string bytes = ReadWholeFile(image);
  const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
  // The root starts at (reserved + FAT count * sectors per FAT) * bytes per sector, read from BPB
  // offsets 14, 16, 22 and 11. On the 1440 KB mkfs.fat image that is (1 + 2 * 9) * 512 = 9728.
  // Field 17 gives the number of slots to scan.
  const size_t root = (size_t(get_le16(b + 14)) + size_t(b[16]) * get_le16(b + 22)) * get_le16(b + 11);
  for (size_t at = root; at + 32 <= root + size_t(get_le16(b + 17)) * 32; at += 32)
    if (std::memcmp(b + at, packed, 11) == 0)
      return bytes.substr(at, 32);
  // Not found gives an empty string, which the caller's size check of 32 catches.
  return "";
}

std::string MakePeerFloppy(const ScratchDir &scratch, const std::string &name) {
  const std::string image = scratch / name;
  testsupport::RequirePeer("mkfs.fat");
  RunPeer("mkfs.fat -C " + ShellQuote(image) + " 1440 >/dev/null");
  return image;
}

// Only whole seconds are compared.
int64_t ModifySeconds(const std::string &path) {
  struct stat info = {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return int64_t(info.st_mtim.tv_sec);
}

void SetModifySeconds(const std::string &path, int64_t seconds) {
  // Sets both the access time and the modify time to the given second with no nanoseconds. A flag
  // of 0 follows a symlink at the path.
  const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FatPeerAgreement, UntouchedEntriesKeepEveryByte) {
  ScratchDir scratch;
  const std::string image = MakePeerFloppy(scratch, "peer.img");
  // A lower-case 8.3 name, an upper-case one and a long mixed-case name. mcopy -m copies them in
  // with their times kept.
  WriteWholeFile(scratch / "readme.txt", "lower-case 8.3 name\n");
  WriteWholeFile(scratch / "NOTES.TXT", "upper\n");
  WriteWholeFile(scratch / "Mixed Name.html", "<p>\n");
  testsupport::RequirePeer("mcopy");
  RunPeer("cd " + ShellQuote(scratch.path()) + " && MTOOLS_SKIP_CHECK=1 mcopy -m -i peer.img readme.txt NOTES.TXT " +
          "'Mixed Name.html' ::/");
  const std::string readmeBefore = RootEntry(image, "README  TXT");
  const std::string notesBefore = RootEntry(image, "NOTES   TXT");
  ASSERT_EQ(readmeBefore.size(), 32u);
  ASSERT_EQ(uint8_t(readmeBefore[12]), 0x18); // what mtools writes for a lower-case 8.3 name
  // The peer's listing is taken before our save, and only added.bin may join it.
  std::set<std::string> expected = fattest::PeerPaths(image);

  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(image.c_str()), 0);
  EXPECT_TRUE(fat.Root->HasChild("readme.txt"));
  WriteWholeFile(scratch / "added.bin", std::string(3000, 'a'));
  OrvekDIObject *added = nullptr;
  ASSERT_EQ(fat.Root->FolderOperation(3, (scratch / "added.bin").c_str(), &added), 0);
  ASSERT_EQ(fat.Save(nullptr, 0), 0);

  expected.insert("/added.bin");
  EXPECT_EQ(fattest::PeerPaths(image), expected);
  // Entries the save did not touch must come back unchanged, byte 12 with its case bits included.
  EXPECT_EQ(RootEntry(image, "README  TXT"), readmeBefore);
  EXPECT_EQ(RootEntry(image, "NOTES   TXT"), notesBefore);
  EXPECT_EQ(fattest::FsckComplaints(image), "");

  // A renamed entry no longer claims the old name's case.
  OrvekFATControl again;
  ASSERT_EQ(again.Open(image.c_str()), 0);
  ASSERT_EQ(fattest::Child(again.Root, "readme.txt")->Rename("READ.ME"), 0);
  ASSERT_EQ(again.Save(nullptr, 0), 0);
  // After the rename the case byte is 0, because the new name is upper case.
  EXPECT_EQ(uint8_t(RootEntry(image, "READ    ME ")[12]), 0);
  EXPECT_EQ(fattest::PeerPaths(image).count("/READ.ME"), 1u);
}

TEST(FatPeerAgreement, TimesAreLocalBothWays) {
  const int64_t stamp = 1700000000; // 2023-11-14 22:13:20 UTC, an even second
  // Zones on both sides of UTC. ZoneGuard sets our zone, and zoneFor gives the peer the same TZ. A
  // file stamped by the peer must extract with the same second, and a file we add must copy out
  // with that second too.
  for (const char *zone : {"Asia/Tokyo", "America/New_York"}) {
    SCOPED_TRACE(zone);
    testsupport::ZoneGuard guard(zone);
    const std::string zoneFor = std::string("TZ=") + zone + " ";
    ScratchDir scratch;
    const std::string image = MakePeerFloppy(scratch, "times.img");
    WriteWholeFile(scratch / "peer.txt", "copied in by the peer\n");
    SetModifySeconds(scratch / "peer.txt", stamp);
    testsupport::RequirePeer("mcopy");
    RunPeer("cd " + ShellQuote(scratch.path()) + " && " + zoneFor +
            "MTOOLS_SKIP_CHECK=1 mcopy -m -i times.img peer.txt ::/");

    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(image.c_str()), 0);
    WriteWholeFile(scratch / "ours.txt", "added by us\n");
    SetModifySeconds(scratch / "ours.txt", stamp);
    OrvekDIObject *ours = nullptr;
    ASSERT_EQ(fat.Root->FolderOperation(3, (scratch / "ours.txt").c_str(), &ours), 0);
    ASSERT_EQ(fat.Save(nullptr, 0), 0);

    OrvekFATControl reopened;
    ASSERT_EQ(reopened.Open(image.c_str()), 0);
    const std::string out = scratch / "out";
    std::filesystem::create_directory(out);
    ASSERT_EQ(fattest::Child(reopened.Root, "peer.txt")->Extract(out.c_str(), 1, nullptr, 0), 0);
    EXPECT_EQ(ModifySeconds(out + "/peer.txt"), stamp);

    const std::string peerOut = scratch / "peer-out.txt";
    testsupport::RequirePeer("mcopy");
    RunPeer(zoneFor + "MTOOLS_SKIP_CHECK=1 mcopy -m -n -i " + ShellQuote(image) + " ::/ours.txt " +
            ShellQuote(peerOut));
    EXPECT_EQ(ModifySeconds(peerOut), stamp);
  }
}

TEST(FatPeerAgreement, RootTakesAllItsSlots) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  // The second half reuses F000.TXT to F111.TXT, which this loop creates.
  ASSERT_EQ(fat.NewImage(3), 0); // 720 KB: 112 root entries
  ASSERT_EQ(fat.RootEntries, 112);
  WriteWholeFile(scratch / "one", "x");
  for (int k = 0; k < 112; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", k);
    const std::string path = scratch / name;
    std::filesystem::copy_file(scratch / "one", path);
    OrvekDIObject *node = nullptr;
    ASSERT_EQ(fat.Root->FolderOperation(3, path.c_str(), &node), 0) << k;
  }
  WriteWholeFile(scratch / "F112.TXT", "x");
  OrvekDIObject *node = nullptr;
  // The 113th entry is refused because the root has a fixed 112 slots.
  EXPECT_NE(fat.Root->FolderOperation(3, (scratch / "F112.TXT").c_str(), &node), 0);
  const std::string saved = scratch / "full.img";
  ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  EXPECT_EQ(fattest::FsckComplaints(saved), "");
  EXPECT_EQ(fattest::PeerPaths(saved).size(), 112u);

  // A root that the peer filled to 111 entries takes the 112th from us.
  const std::string peer = scratch / "peer.img";
  testsupport::RequirePeer("mkfs.fat");
  RunPeer("mkfs.fat -C " + ShellQuote(peer) + " 720 >/dev/null");
  std::string names;
  // The names are zero-padded the same way as %03d above, so they name files already in scratch.
  for (int k = 0; k < 111; ++k)
    names += " " + ShellQuote(scratch / ("F" +
                                         std::string(k < 10    ? "00"
                                                     : k < 100 ? "0"
                                                               : "") +
                                         std::to_string(k) + ".TXT"));
  testsupport::RequirePeer("mcopy");
  RunPeer("MTOOLS_SKIP_CHECK=1 mcopy -i " + ShellQuote(peer) + names + " ::/");
  OrvekFATControl filled;
  ASSERT_EQ(filled.Open(peer.c_str()), 0);
  ASSERT_EQ(filled.Root->Children.GetCount(), 111);
  ASSERT_EQ(filled.Root->FolderOperation(3, (scratch / "F111.TXT").c_str(), &node), 0);
  ASSERT_EQ(filled.Save(nullptr, 0), 0);
  EXPECT_EQ(fattest::FsckComplaints(peer), "");
  EXPECT_EQ(fattest::PeerPaths(peer).count("/F111.TXT"), 1u);
}

TEST(FatPeerAgreement, SixteenBitTableFromTheCheckersThreshold) {
  // 4085 clusters: 16-bit entries for fsck.fat and mtools, so for us too.
  ScratchDir scratch;
  const uint32_t clusters = 4085;
  const std::string path = scratch / "fat16.img";
  // mcopy must read the bytes back unchanged, so the 16-bit chain we wrote is read the same way by
  // the peer.
  WriteWholeFile(path, fattest::SyntheticVolume(clusters));

  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(path.c_str()), 0);
  ASSERT_EQ(fat.FatBits, 16u);
  const std::string bytes(70000, 'w');
  WriteWholeFile(scratch / "wide.bin", bytes);
  OrvekDIObject *node = nullptr;
  ASSERT_EQ(fat.Root->FolderOperation(3, (scratch / "wide.bin").c_str(), &node), 0);
  ASSERT_EQ(fat.Save(nullptr, 0), 0);
  EXPECT_EQ(fattest::FsckComplaints(path), "");
  const std::string out = scratch / "wide.out";
  fattest::Mtools("mcopy", path, "-n ::/wide.bin " + ShellQuote(out));
  EXPECT_EQ(ReadWholeFile(out), bytes);
}

TEST(FatPeerAgreement, EachNewFloppyHasItsOwnSerial) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  std::set<uint32_t> serials;
  for (int k = 0; k < 3; ++k) {
    OrvekFATControl fat;
    ASSERT_EQ(fat.NewImage(0), 0);
    // Offset 39 of the boot sector holds the serial.
    serials.insert(get_le32(fat.BootBytes + 39));
    // Spaces the three creations 2 ms apart.
    usleep(2000);
  }
  EXPECT_EQ(serials.size(), 3u);
}

// Saves and extractions replace a file in one step, so nothing else that
// shares it changes, and a save killed mid-way leaves the old image.
class FatReplaceWhole : public ::testing::Test {
protected:
  // Each test gets a fresh 1440 KB image with inside.txt copied in by the peer.
  void SetUp() override {
    image = MakePeerFloppy(scratch, "whole.img");
    WriteWholeFile(scratch / "inside.txt", "the image's own bytes\n");
    testsupport::RequirePeer("mcopy");
    RunPeer("cd " + ShellQuote(scratch.path()) + " && MTOOLS_SKIP_CHECK=1 mcopy -i whole.img inside.txt ::/");
  }
  // The names directly in scratch, compared before and after to catch a leftover work file.
  std::set<std::string> FolderNames() {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  ScratchDir scratch;
  std::string image;
};

TEST_F(FatReplaceWhole, SaveKilledMidWayLeavesTheOldImage) {
  const std::string before = ReadWholeFile(image);
  WriteWholeFile(scratch / "big.bin", std::string(400000, 'b'));
  const std::set<std::string> names = FolderNames();
  // The save runs in a child process, so the SIGKILL ends only the child. Exit code 3 (setup
  // failed) and 4 (the save finished) both fail the WIFSIGNALED check.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OrvekFATControl fat;
    OrvekDIObject *node = nullptr;
    if (fat.Open(image.c_str()) != 0 || fat.Root->FolderOperation(3, (scratch / "big.bin").c_str(), &node) != 0)
      _exit(3);
    // Killed once part of the data is written: directories are already out.
    fat.Save(
        [](void *, uintptr_t, int code, uintptr_t done, uintptr_t) -> int {
          // Kills the child once more than 100000 bytes are reported done.
          if (code == SAVE_PROGRESS && done > 100000)
            raise(SIGKILL);
          return 0;
        },
        0);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // The image must be unchanged byte for byte after the killed save.
  EXPECT_EQ(ReadWholeFile(image), before);
  EXPECT_EQ(FolderNames(), names); // no stray work file
}

TEST_F(FatReplaceWhole, SaveAndExtractNeverWriteThroughALink) {
  const std::string before = ReadWholeFile(image);
  const std::string linked = scratch / "linked.img";
  // linked.img and whole.img are hard links to one file. After the save through linked.img the
  // other name still holds the old bytes, so the save gave linked.img a new file instead of
  // writing into the shared one.
  ASSERT_EQ(::link(image.c_str(), linked.c_str()), 0);
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(linked.c_str()), 0);
  // The new folder shows up to the peer as "/New Folder/".
  ASSERT_EQ(fat.Root->FolderOperation(1, nullptr, nullptr), 0);
  ASSERT_EQ(fat.Save(nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(image), before);
  EXPECT_EQ(fattest::PeerPaths(linked).count("/New Folder/"), 1u);

  const std::string out = scratch / "out";
  std::filesystem::create_directory(out);
  const std::string elsewhere = scratch / "elsewhere.txt";
  WriteWholeFile(elsewhere, "someone else's file\n");
  // out/inside.txt shares its file with elsewhere.txt. Extraction must replace the name and leave
  // elsewhere.txt alone.
  ASSERT_EQ(::link(elsewhere.c_str(), (out + "/inside.txt").c_str()), 0);
  ASSERT_EQ(fattest::Child(fat.Root, "inside.txt")->Extract(out.c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(out + "/inside.txt"), "the image's own bytes\n");
  EXPECT_EQ(ReadWholeFile(elsewhere), "someone else's file\n");
}

TEST_F(FatReplaceWhole, FailedExtractionLeavesTheUsersFile) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(image.c_str()), 0);
  OrvekDIObject *inside = fattest::Child(fat.Root, "inside.txt");
  ASSERT_NE(inside, nullptr);
  // The entry claims more bytes than its chain holds: the read stops short.
  inside->Size = 4 * 1024 * 1024;
  const std::string out = scratch / "out";
  std::filesystem::create_directory(out);
  WriteWholeFile(out + "/inside.txt", "the user's file\n");
  EXPECT_NE(inside->Extract(out.c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(out + "/inside.txt"), "the user's file\n");
  // Only the user's file is left in out, with no partial or work file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
}

} // namespace
