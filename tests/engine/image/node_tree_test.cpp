// Editing an image's tree in memory: adding disk folders, renaming,
// removing, new folders, copying and finding, with the used-sector count
// returning to where it was whenever what was added is taken away again.
// thread lane: removed folders are deleted on tracked background threads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// Each test gets a fresh empty image from NewImage and caches its root; members are destroyed in
// reverse order, so image goes before the scratch folder dir.
class NodeTree : public ::testing::Test {
protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test, so no test body runs against an image that failed to
    // start.
    ASSERT_EQ(image.NewImage(), 0);
    root = image.Root;
  }

  // A folder with files of 0, 1, 2048 and 5000 bytes and a nested folder.
  std::string MakeSourceFolder(const std::string &name) {
    // The folder holds four direct children (three files and inner), which the add tests count on;
    // five.dat and note.txt sit one and two levels down.
    const std::string top = dir / name;
    std::filesystem::create_directories(top + "/inner/deeper");
    WriteWholeFile(top + "/empty.txt", "");
    WriteWholeFile(top + "/one.bin", "x");
    WriteWholeFile(top + "/sector.bin", std::string(2048, 's'));
    WriteWholeFile(top + "/inner/five.dat", std::string(5000, 'f'));
    WriteWholeFile(top + "/inner/deeper/note.txt", "note");
    return top;
  }

  // Waits for folders removed in the background.
  uint32_t Settled() {
    // Removals finish on background threads, so UsedSectors is only read after they are done;
    // reading it earlier could still include removed sectors.
    image.WaitForPendingDeletions();
    return image.UsedSectors;
  }

  ScratchDir dir;
  OrvekISOControl image;
  OrvekISONodeTree *root = nullptr;
};

TEST_F(NodeTree, AddingAndRemovingADiskFolderRestoresTheUsedCount) {
  const uint32_t before = image.UsedSectors;
  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(root->AddPath(MakeSourceFolder("src").c_str(), &added), 0);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->IsFolder());
  EXPECT_STREQ(added->Name.GetData(), "src");
  auto *folder = static_cast<OrvekISONodeTree *>(added);
  // Three files plus the inner folder; deeper and its file belong to inner, not to this folder.
  EXPECT_EQ(folder->Children.GetCount(), 4);
  // FindChild matches names regardless of case: "SECTOR.BIN" finds sector.bin.
  ASSERT_NE(folder->FindChild("SECTOR.BIN"), nullptr);
  EXPECT_EQ(folder->FindChild("sector.bin")->Size, 2048u);
  EXPECT_EQ(folder->ChildBytes, 0u + 1 + 2048 + 2048); // the inner folder counts one sector
  // Files count their sectors, folders their directory twice.
  EXPECT_GT(image.UsedSectors, before + 1 + 1 + 3);
  EXPECT_EQ(image.Modified, 1);

  ASSERT_EQ(root->RemoveChild(added), 0);
  EXPECT_EQ(Settled(), before);
  EXPECT_EQ(root->Children.GetCount(), 0);
  // With every child gone the root's ISO directory shrinks back to its empty size.
  EXPECT_EQ(root->IsoDirSize, OrvekISONodeTree::kEmptyDirectoryBytes);
}

TEST_F(NodeTree, NewFoldersAreNumberedAndNeverReuseANumber) {
  const uint32_t before = image.UsedSectors;
  OrvekISONodeTree *first = nullptr, *second = nullptr, *third = nullptr;
  ASSERT_EQ(root->NewFolder(&first, nullptr), 0);
  ASSERT_EQ(root->NewFolder(&second, nullptr), 0);
  EXPECT_STREQ(first->Name.GetData(), "New Folder");
  EXPECT_STREQ(second->Name.GetData(), "New Folder 1");
  EXPECT_EQ(first->Size, 2048u);
  // An explicit name clashing only by case is refused, and nothing is created.
  EXPECT_EQ(root->NewFolder(nullptr, "new folder"), ISO_ERR_FAILED); // taken, whatever the case
  ASSERT_EQ(root->RemoveChild(first), 0);
  // "New Folder" is free again, yet the next one is "New Folder 2": numbers only count up.
  ASSERT_EQ(root->NewFolder(&third, nullptr), 0);
  EXPECT_STREQ(third->Name.GetData(), "New Folder 2");
  root->RemoveChild(second);
  root->RemoveChild(third);
  EXPECT_EQ(Settled(), before);
}

TEST_F(NodeTree, RenamingKeepsTheDirectorySizesConsistent) {
  const uint32_t before = image.UsedSectors;
  OrvekISONodeObject *file = nullptr;
  WriteWholeFile(dir / "Program Files.txt", "abc");
  ASSERT_EQ(root->AddPath((dir / "Program Files.txt").c_str(), &file), 0);
  // TypeName is the lowercase extension taken from the added file's name.
  EXPECT_STREQ(file->TypeName.GetData(), "txt");
  // 250 r's plus ".doc" is 254 characters; the name is cut to its first 200, all r's, so the
  // extension is lost.
  EXPECT_EQ(file->Rename(std::string(250, 'r').append(".doc").c_str()), 0);
  EXPECT_EQ(std::string(file->Name.GetData()), std::string(200, 'r'));
  // The ";1" version suffix is stripped from both the long and the short name.
  EXPECT_EQ(file->Rename("short.txt;1"), 0);
  EXPECT_STREQ(file->Name.GetData(), "short.txt");
  EXPECT_STREQ(file->ShortName.GetData(), "short.txt");
  // A null name returns success and leaves the node as it was.
  EXPECT_EQ(file->Rename(nullptr), 0);
  EXPECT_STREQ(file->Name.GetData(), "short.txt");
  ASSERT_EQ(root->RemoveChild(file), 0);
  // Both the ISO and the Joliet directory sizes must return to empty, not just one of them.
  EXPECT_EQ(root->IsoDirSize, OrvekISONodeTree::kEmptyDirectoryBytes);
  EXPECT_EQ(root->JolietDirSize, OrvekISONodeTree::kEmptyDirectoryBytes);
  EXPECT_EQ(Settled(), before);
}

TEST_F(NodeTree, ADirectoryRecordNeverCrossesASector) {
  // The root's Joliet directory sizes its sector count (names come from Joliet).
  OrvekISONodeTree *folder = nullptr;
  ASSERT_EQ(root->NewFolder(&folder, "f"), 0);
  // Size follows the Joliet directory size rounded up to whole sectors: 2048 bytes gives exactly
  // one.
  folder->JolietDirSize = 2048;
  folder->UpdateDirectorySize();
  EXPECT_EQ(folder->Size, 2048u);
  OrvekISONodeTree *child = nullptr;
  // 33 fixed bytes plus 3 two-byte characters is 39, padded to an even 40.
  ASSERT_EQ(folder->NewFolder(&child, std::string(3, 'c').c_str()), 0); // a 40-byte Joliet record
  EXPECT_EQ(folder->JolietDirSize, 2048u + 40);
  // 2088 bytes round up to two sectors, 4096.
  EXPECT_EQ(folder->Size, 4096u);
  // Only 8 bytes remain in the first sector, too few for a 40-byte record, so it moves to 2048 and
  // ends at 2088.
  folder->JolietDirSize = 2040;
  ASSERT_EQ(folder->NewFolder(nullptr, "ddd"), 0);
  EXPECT_EQ(folder->JolietDirSize, 2048u + 40); // starts the next sector
}

TEST_F(NodeTree, CopiesShareTheirDataAndRefuseToCopyAFolderIntoItself) {
  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(root->AddPath(MakeSourceFolder("src").c_str(), &added), 0);
  auto *source = static_cast<OrvekISONodeTree *>(added);
  // Measured after the source is added, so only the target folder and the copy change the count
  // below.
  const uint32_t before = image.UsedSectors;

  OrvekISONodeObject *copy = nullptr;
  OrvekISONodeTree *target = nullptr;
  ASSERT_EQ(root->NewFolder(&target, "copies"), 0);
  const uint32_t withTarget = image.UsedSectors;
  ASSERT_EQ(target->CopyNode(source, &copy), 0);
  ASSERT_NE(copy, nullptr);
  auto *copied = static_cast<OrvekISONodeTree *>(copy);
  EXPECT_EQ(copied->Children.GetCount(), source->Children.GetCount());
  ASSERT_NE(copied->FindChild("inner"), nullptr);
  // inner holds five.dat and the deeper folder, so the copy is deep, not one level.
  EXPECT_EQ(static_cast<OrvekISONodeTree *>(copied->FindChild("inner"))->Children.GetCount(), 2);
  // The copied file still reads from the original disk file; no data is duplicated.
  EXPECT_STREQ(copied->FindChild("one.bin")->SourcePath.GetData(), (dir / "src/one.bin").c_str());

  // Copying a folder into itself, or into one of its own descendants below, is refused.
  EXPECT_EQ(source->CopyNode(source, nullptr), ISO_ERR_FAILED);
  auto *inner = static_cast<OrvekISONodeTree *>(source->FindChild("inner"));
  EXPECT_EQ(inner->CopyNode(source, nullptr), ISO_ERR_FAILED);
  EXPECT_EQ(root->CopyNode(nullptr, nullptr), ISO_ERR_FAILED);

  ASSERT_EQ(target->RemoveChild(copy), 0);
  EXPECT_EQ(Settled(), withTarget);
  root->RemoveChild(target);
  EXPECT_EQ(Settled(), before);
}

TEST_F(NodeTree, AddPathTakesFilesThroughLinksButNoLinkedFoldersOrSpecialFiles) {
  const std::string top = dir / "links";
  std::filesystem::create_directories(top + "/real");
  WriteWholeFile(top + "/real/data.txt", "data");
  // A folder link, a file link, a link to nothing and a named pipe, each of which AddPath must
  // treat differently.
  std::filesystem::create_symlink(top + "/real", top + "/folder-link");
  std::filesystem::create_symlink(top + "/real/data.txt", top + "/file-link");
  std::filesystem::create_symlink(top + "/nowhere", top + "/dangling");
  ASSERT_EQ(mkfifo((top + "/pipe").c_str(), 0600), 0);

  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(root->AddPath(top.c_str(), &added), 0);
  auto *folder = static_cast<OrvekISONodeTree *>(added);
  EXPECT_NE(folder->FindChild("real"), nullptr);
  ASSERT_NE(folder->FindChild("file-link"), nullptr);
  // Four bytes is the length of "data", so the file link was followed to its target.
  EXPECT_EQ(folder->FindChild("file-link")->Size, 4u);
  EXPECT_EQ(folder->FindChild("folder-link"), nullptr);
  EXPECT_EQ(folder->FindChild("dangling"), nullptr);
  EXPECT_EQ(folder->FindChild("pipe"), nullptr);
  // Inside a folder these entries are skipped quietly, but added directly they fail with
  // ISO_ERR_LOAD_FILE, as does a missing path.
  EXPECT_EQ(root->AddPath((top + "/pipe").c_str(), nullptr), ISO_ERR_LOAD_FILE);
  EXPECT_EQ(root->AddPath((dir / "missing").c_str(), &added), ISO_ERR_LOAD_FILE);
}

TEST_F(NodeTree, NodePathsDatesAndRecordLengths) {
  OrvekISONodeTree *a = nullptr;
  ASSERT_EQ(root->NewFolder(&a, "a"), 0);
  WriteWholeFile(dir / "b.txt", "b");
  OrvekISONodeObject *b = nullptr;
  ASSERT_EQ(a->AddPath((dir / "b.txt").c_str(), &b), 0);
  EXPECT_EQ(GetNodePath(root, false), "\\");
  EXPECT_EQ(GetNodePath(b, false), "\\a\\b.txt");

  uint32_t iso = 0, joliet = 0;
  a->GetRecordLengths(&iso, &joliet);
  // The lengths fit 33 fixed bytes plus the name padded to an even count: "a" gives 34, "ab" 35
  // padded to 36, "abc" 36; Joliet's two bytes a character make "ab" 37, padded to 38.
  EXPECT_EQ(iso, 34u + 0);
  b->Rename("ab");
  b->GetRecordLengths(&iso, &joliet);
  EXPECT_EQ(iso, 36u);
  EXPECT_EQ(joliet, 38u);
  b->Rename("abc");
  // A null Joliet pointer is accepted when only the ISO length is wanted.
  b->GetRecordLengths(&iso, nullptr);
  EXPECT_EQ(iso, 36u);

  // The year counts from 1900, so 124 gives 2024; the sixth byte, seconds, is not shown in the
  // text.
  const uint8_t date[6] = {124, 3, 7, 14, 5, 9};
  std::memcpy(b->Date, date, 6);
  EXPECT_STREQ(FormatNodeDate(b).GetData(), "2024-03-07 14:05");
  std::memset(b->Date, 0, 6);
  EXPECT_STREQ(FormatNodeDate(b).GetData(), "");

  // NameCase 2 lowercases, 1 keeps the name as given, 0 uppercases.
  image.NameCase = 2;
  EXPECT_STREQ(ConvertNameCase(b, "MiXed").GetData(), "mixed");
  image.NameCase = 1;
  EXPECT_STREQ(ConvertNameCase(b, "MiXed").GetData(), "MiXed");
  image.NameCase = 0;
  EXPECT_STREQ(ConvertNameCase(b, "MiXed").GetData(), "MIXED");
}

TEST_F(NodeTree, NodesAddedFromDiskStayNew) {
  WriteWholeFile(dir / "f.txt", "f");
  OrvekISONodeObject *file = nullptr;
  ASSERT_EQ(root->AddPath((dir / "f.txt").c_str(), &file), 0);
  EXPECT_EQ(file->State, uint32_t(NODE_STATE_NEW));
  file->SetModified(1);
  // A node that is already new keeps its state when marked modified.
  EXPECT_EQ(file->State, uint32_t(NODE_STATE_NEW));
}

TEST_F(NodeTree, ProviderFedFilesAreToldWhenTheyGo) {
  // Static so the captureless lambda below can reach it; a capture would stop it converting to a
  // plain function pointer.
  static int destroyed;
  destroyed = 0;
  _FIND_DATA record;
  record.FileName = "dir/virtual.dat";
  record.FileSizeLow = 5000;
  record.LastWriteTime.seconds = 1614834367;
  const uint32_t before = image.UsedSectors;
  OrvekISONodeFile *file = nullptr;
  ASSERT_EQ(root->AddVirtualFile(&record, &file), 0);
  // Only the last path segment becomes the name; "dir/" is dropped.
  EXPECT_STREQ(file->Name.GetData(), "virtual.dat");
  EXPECT_EQ(file->State, uint32_t(NODE_STATE_NEW | NODE_STATE_PROVIDER));
  // 5000 bytes take three sectors, plus one more if the new record made the root directory spill
  // past one sector.
  EXPECT_EQ(image.UsedSectors, before + 3 + (root->Size > 2048 ? 1 : 0));
  file->Provider = [](OrvekISONodeFile *, uint32_t code, void *buffer, uint32_t, uint32_t *) {
    if (!buffer && code == PROVIDER_DESTROY)
      ++destroyed;
    return 0;
  };
  root->RemoveChild(file);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Settled(), before);

  // A nonzero high word puts the size at 4 GiB or above, which is refused and leaves the root
  // empty.
  record.FileSizeHigh = 1;
  EXPECT_EQ(root->AddVirtualFile(&record, &file), ISO_ERR_FILE_TOO_LARGE);
  EXPECT_EQ(root->Children.GetCount(), 0);
}

TEST_F(NodeTree, DestroyingTheImageWaitsForFoldersRemovedInTheBackground) {
  // Allocated by hand so it is deleted inside the test while its background deletion may still be
  // running.
  auto *other = new OrvekISOControl();
  ASSERT_EQ(other->NewImage(), 0);
  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(other->Root->AddPath(MakeSourceFolder("big").c_str(), &added), 0);
  ASSERT_EQ(other->Root->RemoveChild(added), 0);
  delete other; // must not free the allocator under the deleting thread
}

} // namespace
