// Edits and saves: after adding, renaming, deleting and moving, the saved
// image is clean for fsck.fat, mtools lists our long and short names and
// reads back every file, and fatlabel reads the label.
#include <gtest/gtest.h>

#include "authoring/fat_test_helpers.h"
#include "engine/image/iso_error.h"
#include "support/source_tree.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

// Fixture that points the library's floppy temp folder at a fresh scratch directory and builds a
// source tree: a nested folder, names that are lower-case 8.3, long, and already upper-case 8.3,
// and twelve "report file N.txt" names that share one prefix so short-name tails must be numbered.
class FatEdits : public ::testing::Test {
protected:
  void SetUp() override {
    // Set first, so any temporary files the FAT code makes go inside the scratch directory and
    // vanish with it.
    SetFloppyTempFolder(scratch.path().c_str());
    source = scratch / "source";
    std::filesystem::create_directories(source + "/Photos 2024/raw");
    WriteWholeFile(source + "/Photos 2024/raw/IMG_0001.dat", std::string(5000, 'p'));
    WriteWholeFile(source + "/Photos 2024/index.html", "<html></html>\n");
    WriteWholeFile(source + "/readme.txt", "lower-case 8.3 name\n");
    WriteWholeFile(source + "/My Document.html", std::string(1200, 'd'));
    WriteWholeFile(source + "/NOTES.TXT", "upper\n");
    // Twelve files of one prefix push the short-name tail number past nine (see the REPOR~10 check
    // below).
    for (int k = 0; k < 12; ++k)
      WriteWholeFile(source + "/report file " + std::to_string(k) + ".txt", "report " + std::to_string(k));
  }

  // Adds every entry of the source folder to folder.
  void AddSource(OrvekDIObject *folder) {
    // As used here, operation 3 takes a source path and adds that file or folder as a child; the
    // returned node must be non-null on success.
    for (const auto &entry : std::filesystem::directory_iterator(source)) {
      OrvekDIObject *node = nullptr;
      ASSERT_EQ(folder->FolderOperation(3, entry.path().string().c_str(), &node), 0) << entry.path();
      ASSERT_NE(node, nullptr);
    }
  }

  // Writes a source file and adds it to folder; the new node (null on failure).
  OrvekDIObject *AddNewFile(OrvekDIObject *folder, const std::string &name, const std::string &bytes) {
    // The file is written under the source folder first, because operation 3 reads from a real
    // path; later tests rewrite or delete it to change what a save finds.
    const std::string path = source + "/" + name;
    WriteWholeFile(path, bytes);
    OrvekDIObject *node = nullptr;
    EXPECT_EQ(folder->FolderOperation(3, path.c_str(), &node), 0) << name;
    return node;
  }

  ScratchDir scratch;
  std::string source;
};

TEST_F(FatEdits, SavedImagePassesThePeers) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  AddSource(fat.Root);
  EXPECT_EQ(fat.Modified, 1);

  OrvekDIObject *folder = nullptr;
  // A null name makes operation 1 create a folder with the default name "New Folder".
  ASSERT_EQ(fat.Root->FolderOperation(1, nullptr, &folder), 0);
  EXPECT_STREQ(folder->LongName.GetData(), "New Folder");
  OrvekDIObject *inner = nullptr;
  ASSERT_EQ(folder->FolderOperation(1, "Inner Folder", &inner), 0);
  OrvekDIObject *clash = nullptr;
  // "Inner Folder" already exists, so a name that differs only in case is refused with 1.
  EXPECT_EQ(folder->FolderOperation(1, "inner folder", &clash), 1); // taken, without regard to case

  ASSERT_EQ(fattest::Child(fat.Root, "NOTES.TXT")->Rename("Renamed notes with a long name.txt"), 0);
  ASSERT_EQ(fattest::Child(fat.Root, "report file 3.txt")->Delete(), 0);
  // Operation 4 moves the given node into the folder it is called on; the last argument is unused
  // here.
  ASSERT_EQ(folder->FolderOperation(4, fattest::Child(fat.Root, "My Document.html"), nullptr), 0);
  ASSERT_EQ(inner->FolderOperation(4, fattest::Child(fat.Root, "Photos 2024"), nullptr), 0);
  // A folder cannot go into its own subtree.
  EXPECT_EQ(inner->FolderOperation(4, folder, nullptr), 1);
  fat.VolumeLabel.Assign("Orvek Disk");

  const std::string saved = scratch / "saved.img";
  // Saving to a new path; the check further down shows the control's ImagePath stays on its own
  // file afterwards.
  ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  EXPECT_EQ(fattest::FsckComplaints(saved), "");
  testsupport::RequirePeer("fatlabel");
  // The label is stored upper-cased, so fatlabel prints "ORVEK DISK" for "Orvek Disk".
  EXPECT_EQ(testsupport::RunPeer("fatlabel " + ShellQuote(saved)), "ORVEK DISK\n");

  // Expected tree after the edits: report file 3 is gone, NOTES.TXT carries its new long name, and
  // Photos 2024 sits two levels down under the new folders.
  const std::set<std::string> expected = {"/New Folder/",
                                          "/New Folder/Inner Folder/",
                                          "/New Folder/Inner Folder/Photos 2024/",
                                          "/New Folder/Inner Folder/Photos 2024/raw/",
                                          "/New Folder/Inner Folder/Photos 2024/raw/IMG_0001.dat",
                                          "/New Folder/Inner Folder/Photos 2024/index.html",
                                          "/New Folder/My Document.html",
                                          "/readme.txt",
                                          "/Renamed notes with a long name.txt",
                                          "/report file 0.txt",
                                          "/report file 1.txt",
                                          "/report file 2.txt",
                                          "/report file 4.txt",
                                          "/report file 5.txt",
                                          "/report file 6.txt",
                                          "/report file 7.txt",
                                          "/report file 8.txt",
                                          "/report file 9.txt",
                                          "/report file 10.txt",
                                          "/report file 11.txt"};
  EXPECT_EQ(fattest::PeerPaths(saved), expected);

  // mdir shows the short names we made next to the long ones.
  const std::string listing = fattest::Mtools("mdir", saved, "-/ -a ::/");
  // Generated short names start their numeric tail at ~0, as RENAME~0 and MYDOCU~0 show.
  EXPECT_NE(listing.find("RENAME~0 TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("MYDOCU~0 HTM"), std::string::npos) << listing;
  // Twelve names of one prefix: ten tail digits, then a number before the digit.
  EXPECT_NE(listing.find("REPOR~10 TXT"), std::string::npos) << listing;
  std::istringstream rows(listing);
  std::set<std::string> shortNames;
  int reports = 0;
  for (std::string row; std::getline(rows, row);) {
    // rfind with position 0 is a prefix test: only rows whose short name starts with REPOR are
    // counted.
    if (row.rfind("REPOR", 0) != 0)
      continue;
    ++reports;
    // The first 12 columns of an mdir row hold the 8-character name, a space and the 3-character
    // extension; each report row must have a distinct one.
    EXPECT_TRUE(shortNames.insert(row.substr(0, 12)).second) << row;
  }
  // Eleven, not twelve, because report file 3 was deleted before saving.
  EXPECT_EQ(reports, 11);

  const std::string out = scratch / "out";
  std::filesystem::create_directories(out);
  // mcopy -s copies recursively and -n overwrites without asking, giving a host copy of the whole
  // image to compare byte for byte.
  fattest::Mtools("mcopy", saved, "-s -n ::/* " + ShellQuote(out));
  EXPECT_EQ(ReadWholeFile(out + "/New Folder/Inner Folder/Photos 2024/raw/IMG_0001.dat"), std::string(5000, 'p'));
  EXPECT_EQ(ReadWholeFile(out + "/New Folder/My Document.html"), std::string(1200, 'd'));
  EXPECT_EQ(ReadWholeFile(out + "/Renamed notes with a long name.txt"), "upper\n");
  EXPECT_EQ(ReadWholeFile(out + "/report file 11.txt"), "report 11");

  // The saved image reopens with the same tree; the open one stays on its file.
  EXPECT_NE(std::string(fat.ImagePath.GetData()), saved);
  // A fresh control reading the saved file must rebuild the same path set, and the label comes
  // back upper-cased.
  OrvekFATControl reopened;
  ASSERT_EQ(reopened.Open(saved.c_str()), 0);
  EXPECT_EQ(fattest::OurPaths(reopened), expected);
  EXPECT_STREQ(reopened.VolumeLabel.GetData(), "ORVEK DISK");
}

TEST_F(FatEdits, SavingTwiceAndReopeningKeepsShortNamesUnique) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(3), 0);
  const std::string image = scratch / "twice.img";
  ASSERT_NE(AddNewFile(fat.Root, "long name alpha.txt", "a"), nullptr);
  ASSERT_EQ(fat.SaveAs(image.c_str(), nullptr, 0), 0);

  // Two rounds, each reopening the image and adding one more name of the same prefix, so tails
  // must be found from entries read off the disk.
  for (int round = 0; round < 2; ++round) {
    OrvekFATControl again;
    ASSERT_EQ(again.Open(image.c_str()), 0);
    // Names of one prefix added after a reopen: the entries read from the
    // image hold no tail digits of ours, yet no short name may repeat.
    ASSERT_NE(AddNewFile(again.Root, "long name beta " + std::to_string(round) + ".txt", "b"), nullptr);
    ASSERT_EQ(again.Save(nullptr, 0), 0);
    // A second save with nothing changed must also leave an fsck-clean image.
    ASSERT_EQ(again.Save(nullptr, 0), 0);
    EXPECT_EQ(fattest::FsckComplaints(image), "") << round;
  }
  OrvekFATControl last;
  ASSERT_EQ(last.Open(image.c_str()), 0);
  std::set<std::string> shorts;
  for (OrvekDIObject *child : last.Root->Children)
    EXPECT_TRUE(shorts.insert(child->ShortName.GetData()).second) << child->ShortName.GetData();
  // alpha plus beta 0 and beta 1: three entries, all with distinct short names.
  EXPECT_EQ(shorts.size(), 3u);
}

TEST_F(FatEdits, ShrunkSourceGivesBackItsClusters) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  const std::string grows = source + "/shrinks.bin";
  OrvekDIObject *node = AddNewFile(fat.Root, "shrinks.bin", std::string(20000, 's'));
  ASSERT_NE(node, nullptr);
  // Free cluster count after the 20000-byte file is placed, before its source shrinks.
  const int32_t freeAfterAdd = fat.FatTable->FreeCount;
  WriteWholeFile(grows, std::string(3000, 't'));
  const std::string saved = scratch / "shrunk.img";
  ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  // With 512-byte clusters, 20000 bytes take ceil(20000/512) = 40 clusters and 3000 bytes take
  // ceil(3000/512) = 6, so saving the shrunk source frees 34.
  EXPECT_EQ(fat.FatTable->FreeCount, freeAfterAdd + 40 - 6);
  // The node's size follows the source file as it was at save time, not as it was when added.
  EXPECT_EQ(node->Size, 3000u);
  EXPECT_EQ(fattest::FsckComplaints(saved), "");
  const std::string out = scratch / "shrunk.out";
  fattest::Mtools("mcopy", saved, "-n ::/shrinks.bin " + ShellQuote(out));
  EXPECT_EQ(ReadWholeFile(out), std::string(3000, 't'));
}

TEST_F(FatEdits, VanishedSourceAndUnwritableTargetAreFailures) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  ASSERT_NE(AddNewFile(fat.Root, "vanishes.txt", std::string(2000, 'v')), nullptr);
  std::filesystem::remove(source + "/vanishes.txt");
  const std::string saved = scratch / "vanished.img";
  // The source vanished after being added, so reading it during the save fails and the save
  // reports an error.
  EXPECT_NE(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(saved)); // a failed save puts nothing in place
  // A target in a folder that does not exist cannot be created, so this save fails too.
  EXPECT_NE(fat.SaveAs((scratch / "no/such/folder.img").c_str(), nullptr, 0), 0);
}

// A 1.44 MB floppy made by the peers holding one file of the given bytes.
std::string PeerFloppyWith(const ScratchDir &dir, const std::string &image, const std::string &name,
                           const std::string &bytes) {
  testsupport::RequirePeer("mkfs.fat");
  WriteWholeFile(dir / name, bytes);
  // mkfs.fat -C creates a new image file of 1440 KiB blocks, a standard 1.44 MB floppy.
  testsupport::RunPeer("mkfs.fat -C " + ShellQuote(dir / image) + " 1440 >/dev/null");
  fattest::Mtools("mcopy", dir / image, ShellQuote(dir / name) + " ::/");
  return dir / image;
}

// Another program puts its floppy at the open image's name (a copy moved
// into place) or writes it into the image's file where it lies: a save in
// place writes nothing and says so, and the other file stays as it is. Save
// As then still takes the image's kept files from the file it was opened
// from, never from what the name leads to now.
TEST_F(FatEdits, AFileReplacedOrChangedByAnotherProgramIsNeverSavedInto) {
  const std::string a1 = testsupport::PseudoRandomBytes(20000, 1), b1 = testsupport::PseudoRandomBytes(20000, 2);
  // moved replaces the directory entry with a new file (rename over it); not moved overwrites the
  // same file's bytes.
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "moved into place" : "written in place");
    ScratchDir dir;
    const std::string image = PeerFloppyWith(dir, "a.img", "A1.BIN", a1);
    const std::string other = PeerFloppyWith(dir, "b.img", "B1.BIN", b1);
    const std::string otherBytes = ReadWholeFile(other);
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(image.c_str()), 0);
    ASSERT_NE(AddNewFile(fat.Root, "NEW.TXT", "added\n"), nullptr);
    if (moved) {
      WriteWholeFile(dir / "x.tmp", otherBytes);
      std::filesystem::rename(dir / "x.tmp", image);
    } else {
      WriteWholeFile(image, otherBytes);
    }
    // Saving in place detects the file is no longer the one opened and writes nothing, leaving the
    // other program's bytes untouched.
    EXPECT_EQ(fat.Save(nullptr, 0), ISO_ERR_IMAGE_REPLACED);
    EXPECT_TRUE(ReadWholeFile(image) == otherBytes) << "the other program's file was written into";
    // Save As to the same path is caught the same way.
    EXPECT_EQ(fat.SaveAs(image.c_str(), nullptr, 0), ISO_ERR_IMAGE_REPLACED);
    EXPECT_TRUE(ReadWholeFile(image) == otherBytes);
    const std::string saved = dir / "saved.img";
    if (!moved) {
      // The opened file's kept clusters are gone: nothing is made of them.
      EXPECT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), ISO_ERR_IMAGE_REPLACED);
      EXPECT_FALSE(std::filesystem::exists(saved));
      continue;
    }
    // After a move the original file still exists, so Save As can copy A1.BIN from it and add
    // NEW.TXT.
    ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
    EXPECT_EQ(fattest::FsckComplaints(saved), "");
    EXPECT_EQ(fattest::PeerPaths(saved), (std::set<std::string>{"/A1.BIN", "/NEW.TXT"}));
    EXPECT_TRUE(fattest::Mtools("mcopy", saved, "::/A1.BIN -") == a1);
    EXPECT_EQ(fattest::Mtools("mcopy", saved, "::/NEW.TXT -"), "added\n");
    EXPECT_TRUE(ReadWholeFile(image) == otherBytes);
    EXPECT_EQ(fattest::FsckComplaints(image), "");
    EXPECT_TRUE(fattest::Mtools("mcopy", image, "::/B1.BIN -") == b1);
  }
}

// The image's own saves in place change its file: the next save in place
// still goes into it.
TEST_F(FatEdits, SavesInPlaceOneAfterAnotherGoOn) {
  ScratchDir dir;
  const std::string image = PeerFloppyWith(dir, "a.img", "A1.BIN", "kept\n");
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(image.c_str()), 0);
  for (const char *name : {"ONE.TXT", "TWO.TXT"}) {
    ASSERT_NE(AddNewFile(fat.Root, name, name), nullptr);
    // Each save in place changes the file; the next save must recognise that change as its own and
    // not report a replacement.
    EXPECT_EQ(fat.Save(nullptr, 0), 0) << name;
  }
  EXPECT_EQ(fattest::FsckComplaints(image), "");
  EXPECT_EQ(fattest::PeerPaths(image), (std::set<std::string>{"/A1.BIN", "/ONE.TXT", "/TWO.TXT"}));
  EXPECT_EQ(fattest::Mtools("mcopy", image, "::/TWO.TXT -"), "TWO.TXT");
}

TEST_F(FatEdits, ProgressCountsBytesOfEachPiece) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  ASSERT_NE(AddNewFile(fat.Root, "ten.bin", std::string(10000, 'x')), nullptr);
  struct Seen {
    std::vector<uint32_t> progress;
    int stages = 0;
  } seen;
  // The user value carries a pointer to seen; code 1 reports progress in its first argument and
  // code 3 marks a stage.
  auto callback = [](void *, uintptr_t user, int code, uintptr_t a, uintptr_t) -> int {
    auto *s = reinterpret_cast<Seen *>(user);
    if (code == 1)
      s->progress.push_back(uint32_t(a));
    if (code == 3)
      ++s->stages;
    return 0;
  };
  ASSERT_EQ(fat.SaveAs((scratch / "progress.img").c_str(), callback, reinterpret_cast<uintptr_t>(&seen)), 0);
  // 10000 bytes in 512-byte pieces gives ceil(10000/512) = 20 reports; the values are running
  // totals, from 512 up to 10000.
  ASSERT_EQ(seen.progress.size(), 20u);
  EXPECT_EQ(seen.progress.front(), 512u);
  EXPECT_EQ(seen.progress.back(), 10000u);
  EXPECT_EQ(seen.stages, 2);
}

TEST_F(FatEdits, RenameRules) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  AddSource(fat.Root);
  OrvekDIObject *node = fattest::Child(fat.Root, "readme.txt");
  // A null name is accepted and returns 0.
  EXPECT_EQ(node->Rename(nullptr), 0);
  // A name with a leading dot, one with a slash and one taken by a sibling are all refused with 1.
  EXPECT_EQ(node->Rename(".hidden"), 1);
  EXPECT_EQ(node->Rename("a/b"), 1);
  EXPECT_EQ(node->Rename("NOTES.TXT"), 1); // another child's name
  // A 250-character name is accepted but cut to 200 characters.
  ASSERT_EQ(node->Rename(std::string(250, 'n').c_str()), 0);
  EXPECT_EQ(std::string(node->LongName.GetData()), std::string(200, 'n'));
  // Everything from a semicolon on is dropped.
  ASSERT_EQ(node->Rename("kept;dropped"), 0);
  EXPECT_STREQ(node->LongName.GetData(), "kept");
}

TEST_F(FatEdits, RenameThatDoesNotFitKeepsTheNode) {
  OrvekFATControl fat;
  // Each "F0".."F109" name fits one slot, so 110 files leave two of the 112 root slots free.
  ASSERT_EQ(fat.NewImage(4), 0); // 112 root slots
  OrvekDIObject *node = nullptr;
  for (int k = 0; k < 110; ++k)
    ASSERT_NE(node = AddNewFile(fat.Root, "F" + std::to_string(k), ""), nullptr);
  const std::string shortBefore = node->ShortName.GetData();
  // The new name is 55 characters, needing five long-name slots plus one short slot, more than the
  // two left; the rename fails with DI_ERR_NO_SPACE.
  EXPECT_EQ(node->Rename("a name far too long for the two slots that are left.txt"), DI_ERR_NO_SPACE);
  // A failed rename leaves both the long and the short name as they were, and the image still
  // saves clean.
  EXPECT_STREQ(node->LongName.GetData(), "F109");
  EXPECT_EQ(node->ShortName.GetData(), shortBefore);
  const std::string saved = scratch / "full.img";
  ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  EXPECT_EQ(fattest::FsckComplaints(saved), "");
}

TEST_F(FatEdits, DeletingAFolderFreesEverythingBelowIt) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  const int32_t freeAtStart = fat.FatTable->FreeCount;
  AddSource(fat.Root);
  ASSERT_EQ(fattest::Child(fat.Root, "Photos 2024")->Delete(), 0);
  for (const char *name : {"readme.txt", "My Document.html", "NOTES.TXT"})
    ASSERT_EQ(fattest::Child(fat.Root, name)->Delete(), 0);
  for (int k = 0; k < 12; ++k)
    ASSERT_EQ(fattest::Child(fat.Root, ("report file " + std::to_string(k) + ".txt").c_str())->Delete(), 0);
  // Deleting the folder and every file returns each cluster they held, so the free count equals
  // that of the empty image.
  EXPECT_EQ(fat.FatTable->FreeCount, freeAtStart);
  // The root cannot be deleted.
  EXPECT_EQ(fat.Root->Delete(), 1);
}

TEST_F(FatEdits, ExtractCopiesTreeAndKeepsExistingFilesUnlessAsked) {
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  AddSource(fat.Root);
  const std::string saved = scratch / "extract.img";
  ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
  OrvekFATControl opened;
  ASSERT_EQ(opened.Open(saved.c_str()), 0);
  const std::string out = scratch / "extracted";
  std::filesystem::create_directories(out);
  WriteWholeFile(out + "/readme.txt", "already here");
  // The second argument 0 keeps files already at the target, so readme.txt keeps its old contents.
  ASSERT_EQ(opened.Root->Extract(out.c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(out + "/readme.txt"), "already here");
  std::filesystem::remove(out + "/readme.txt");
  // With 1 the extract writes everything, and the extracted tree must match the source folder
  // exactly.
  ASSERT_EQ(opened.Root->Extract(out.c_str(), 1, nullptr, 0), 0);
  EXPECT_TRUE(fattest::FolderContents(out) == fattest::FolderContents(source));
  // Cancelled: nothing more after the flag is seen.
  const std::string second = scratch / "cancelled";
  std::filesystem::create_directories(second);
  // With Cancelled set before starting, Extract still returns 0 but writes nothing.
  opened.Cancelled = 1;
  EXPECT_EQ(opened.Root->Extract(second.c_str(), 0, nullptr, 0), 0);
  EXPECT_TRUE(std::filesystem::is_empty(second));
}

TEST_F(FatEdits, FoldersGrowOnFat12AndFat16) {
  // A new folder on a floppy and an existing folder of a FAT16 volume made
  // by mkfs.fat both outgrow their first cluster.
  const std::string fat16 = scratch / "fat16.img";
  testsupport::RequirePeer("mkfs.fat");
  testsupport::RunPeer("mkfs.fat -C -F 16 " + ShellQuote(fat16) + " 16384 >/dev/null");
  fattest::Mtools("mmd", fat16, "::/Existing");
  // First round is a new floppy (FAT12), second a FAT16 volume made by mkfs.fat with a folder
  // created by mmd.
  for (const bool floppy : {true, false}) {
    OrvekFATControl fat;
    ASSERT_EQ(floppy ? fat.NewImage(0) : fat.Open(fat16.c_str()), 0);
    OrvekDIObject *folder = nullptr;
    if (floppy)
      ASSERT_EQ(fat.Root->FolderOperation(1, "Grown Folder", &folder), 0);
    else
      folder = fattest::Child(fat.Root, "EXISTING");
    ASSERT_NE(folder, nullptr);
    // 40 long-named files overflow a 512-byte cluster of 16 slots, and 150 overflow a 2048-byte
    // cluster of 64, so each folder must take more clusters.
    const int files = floppy ? 40 : 150; // past one cluster of 16 or 64 slots
    for (int k = 0; k < files; ++k)
      ASSERT_NE(AddNewFile(folder, "grown entry number " + std::to_string(k) + ".data", std::to_string(k)), nullptr);
    const std::string saved = scratch / (floppy ? "grown12.img" : "grown16.img");
    ASSERT_EQ(fat.SaveAs(saved.c_str(), nullptr, 0), 0);
    EXPECT_EQ(fattest::FsckComplaints(saved), "") << saved;
    // The peers must see exactly the tree this control holds, including every entry in the grown
    // folder.
    EXPECT_EQ(fattest::PeerPaths(saved), fattest::OurPaths(fat));
    const std::string out = scratch / (floppy ? "out12" : "out16");
    std::filesystem::create_directories(out);
    fattest::Mtools("mcopy", saved, "-s -n ::/* " + ShellQuote(out));
    const std::string name = std::string(folder->LongName.GetData()) + "/grown entry number ";
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/" + name + std::to_string(files - 1) + ".data"),
              std::to_string(files - 1));
  }
}

} // namespace
