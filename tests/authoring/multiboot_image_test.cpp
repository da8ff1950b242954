// The ".mbi" container: round trips of menus whose images come from disk
// files, image nodes and another container; the format's edge values; and
// hostile containers, which are refused without reading past their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

_ORVEK_BOOT_ITEM *AddItem(OrvekMultiBootImage &menu, uint32_t kind, const char *title, uint32_t key) {
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Kind = kind;
  item->Title.Assign(title);
  item->HotKey = key;
  menu.Items.Add(item);
  return item;
}

_ORVEK_BOOT_ITEM *AddFileItem(OrvekMultiBootImage &menu, const char *title, const std::string &path) {
  _ORVEK_BOOT_ITEM *item = AddItem(menu, BOOT_ITEM_IMAGE, title, 'X');
  item->SourceKind = 1;
  item->SourcePath.Assign(path.c_str());
  return item;
}

std::string ItemImage(OrvekMultiBootImage &menu, int n, int *result = nullptr) {
  _bufferPtr<char> bytes(0);
  uint32_t length = 0;
  const int read = menu.ReadItemImage(n, bytes, length);
  if (result)
    *result = read;
  return read ? "" : std::string(bytes.GetData() ? bytes.GetData() : "", length);
}

uint32_t LE32(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void PutLE32(std::string &bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

TEST(MultiBootImage, NewImageHasTheDefaultInformationText) {
  OrvekMultiBootImage menu;
  EXPECT_EQ(menu.NewImage(), 0);
  ASSERT_EQ(menu.InfoLines.GetCount(), 3);
  EXPECT_EQ(std::string(menu.InfoLines[0]), std::string(78, '-'));
  EXPECT_STREQ(menu.InfoLines[1], " Multi-boot CD Main Menu");
  EXPECT_EQ(std::string(menu.InfoLines[2]), std::string(78, '-'));
  EXPECT_EQ(menu.WaitForKey, 1);
  EXPECT_EQ(menu.Timeout, 20);
  EXPECT_EQ(menu.HelpLines.GetCount(), 0);
}

TEST(MultiBootImage, EmptyContainerHoldsOnlyZeroCounts) {
  ScratchDir dir;
  OrvekMultiBootImage menu;
  menu.Timeout = 7;
  ASSERT_EQ(menu.Save((dir / "empty.mbi").c_str()), 0);
  const std::string bytes = ReadWholeFile(dir / "empty.mbi");
  ASSERT_EQ(bytes.size(), 60u + 16u);
  EXPECT_EQ(std::string(bytes.c_str()), "OrvekISO Mulit-Boot Image");
  EXPECT_EQ(LE32(bytes, 32), 262495u);
  EXPECT_EQ(LE32(bytes, 36), 60u);
  EXPECT_EQ(LE32(bytes, 40), 64u);
  EXPECT_EQ(LE32(bytes, 44), 68u);
  EXPECT_EQ(LE32(bytes, 48), 72u);
  EXPECT_EQ(LE32(bytes, 52), 1u);
  EXPECT_EQ(LE32(bytes, 56), 7u);
  for (size_t at = 60; at < 76; at += 4)
    EXPECT_EQ(LE32(bytes, at), 0u);
}

TEST(MultiBootImage, ItemsAndImagesFromFilesRoundTrip) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.img", std::string(1474560, 'a'));
  WriteWholeFile(dir / "b.img", "bbb");
  OrvekMultiBootImage menu;
  menu.NewImage();
  menu.HelpLines.Add(CopyMenuLine("help", 4));
  menu.HasHelp = 1;
  menu.WaitForKey = 0;
  menu.Timeout = 33;
  AddItem(menu, BOOT_ITEM_DRIVE, "Hard disk", '2')->BiosDrive = 0x80;
  AddItem(menu, BOOT_ITEM_REBOOT, "Reboot", 0x74);
  menu.DefaultItem = AddFileItem(menu, "Floppy", dir / "a.img");
  AddFileItem(menu, "Small", dir / "b.img");
  const std::string path = dir / "menu.mbi";
  ASSERT_EQ(menu.Save(path.c_str()), 0);

  OrvekMultiBootImage loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), 0);
  EXPECT_STREQ(loaded.Path.GetData(), path.c_str());
  ASSERT_EQ(loaded.InfoLines.GetCount(), 3);
  ASSERT_EQ(loaded.HelpLines.GetCount(), 1);
  EXPECT_STREQ(loaded.HelpLines[0], "help");
  EXPECT_EQ(loaded.HasHelp, 1);
  EXPECT_EQ(loaded.WaitForKey, 0);
  EXPECT_EQ(loaded.Timeout, 33);
  ASSERT_EQ(loaded.Items.GetCount(), 4);
  const int32_t indexes[] = {-1, -1, 0, 1};
  const char *titles[] = {"Hard disk", "Reboot", "Floppy", "Small"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded.Items[i]->ImageIndex, indexes[i]) << i;
    EXPECT_STREQ(loaded.Items[i]->Title.GetData(), titles[i]);
    EXPECT_EQ(loaded.Items[i]->Kind, menu.Items[i]->Kind);
    EXPECT_EQ(loaded.Items[i]->HotKey, menu.Items[i]->HotKey);
    EXPECT_EQ(loaded.Items[i]->SourceKind, 0u);
    EXPECT_STREQ(loaded.Items[i]->SourcePath.GetData(), "");
  }
  EXPECT_EQ(loaded.Items[0]->BiosDrive, 0x80u);
  EXPECT_EQ(loaded.DefaultItem, loaded.Items[2]);
  EXPECT_EQ(ItemImage(loaded, 0), ReadWholeFile(dir / "a.img"));
  EXPECT_EQ(ItemImage(loaded, 1), "bbb");
  int result = 0;
  ItemImage(loaded, 2, &result);
  EXPECT_EQ(result, ISO_ERR_NO_MBI_ITEM);
  ItemImage(loaded, -1, &result);
  EXPECT_EQ(result, ISO_ERR_NO_MBI_ITEM);

  // Saved again from the container: the images come along, and saving onto
  // the loaded file itself keeps them too.
  ASSERT_EQ(loaded.Save((dir / "copy.mbi").c_str()), 0);
  EXPECT_EQ(ReadWholeFile(dir / "copy.mbi"), ReadWholeFile(path));
  ASSERT_EQ(loaded.Save(path.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(dir / "copy.mbi"), ReadWholeFile(path));
  // The work file of that save is gone: only the images and the two
  // containers are left in the folder.
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.img", "b.img", "copy.mbi", "menu.mbi"}));
}

TEST(MultiBootImage, ImageFromAnImageNode) {
  testsupport::SourceTree tree;
  tree.File("boot/disk.img", "node image bytes");
  tree.Stamp();
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  auto *folder = static_cast<OrvekISONodeTree *>(image.Root->FindChild("boot"));
  ASSERT_NE(folder, nullptr);
  auto *node = static_cast<OrvekISONodeFile *>(folder->FindChild("disk.img"));
  ASSERT_NE(node, nullptr);

  OrvekMultiBootImage menu;
  AddItem(menu, BOOT_ITEM_IMAGE, "From the image", 'n')->ImageNode = node;
  const std::string path = tree.Scratch("node.mbi");
  ASSERT_EQ(menu.Save(path.c_str()), 0);
  OrvekMultiBootImage loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), 0);
  EXPECT_EQ(ItemImage(loaded, 0), "node image bytes");

  // Without a node there is nothing to read.
  menu.Items[0]->ImageNode = nullptr;
  EXPECT_EQ(menu.Save(tree.Scratch("none.mbi").c_str()), ISO_ERR_OPEN_FILE);
  EXPECT_FALSE(platform::FileExists(tree.Scratch("none.mbi")));
}

TEST(MultiBootImage, ImageSizeLimit) {
  ScratchDir dir;
  for (const int64_t size : {int64_t(0x1400000), int64_t(0x1400001)}) {
    SCOPED_TRACE(size);
    const std::string source = dir / "big.img";
    platform::File file;
    ASSERT_TRUE(file.Open(source, platform::OpenMode::CreateTruncate));
    ASSERT_TRUE(file.Truncate(size));
    file.Close();
    OrvekMultiBootImage menu;
    AddFileItem(menu, "Big", source);
    const std::string path = dir / "big.mbi";
    const bool fits = size <= 0x1400000;
    EXPECT_EQ(menu.Save(path.c_str()), fits ? 0 : ISO_ERR_FILE_TOO_LARGE);
    EXPECT_EQ(platform::FileExists(path), fits);
    platform::RemoveFile(path);
  }
  OrvekMultiBootImage missing;
  AddFileItem(missing, "Missing", dir / "no-such.img");
  EXPECT_EQ(missing.Save((dir / "missing.mbi").c_str()), ISO_ERR_OPEN_FILE);
  EXPECT_FALSE(platform::FileExists(dir / "missing.mbi"));
  EXPECT_EQ(missing.Save((dir / "no-folder/x.mbi").c_str()), ISO_ERR_CREATE_FILE);
}

// A container with one image item and one more item behind it, as bytes.
std::string TwoItemContainer(const ScratchDir &dir, const std::string &title) {
  WriteWholeFile(dir / "img", "IMAGE");
  OrvekMultiBootImage menu;
  menu.InfoLines.Add(CopyMenuLine("info", 4));
  AddFileItem(menu, title.c_str(), dir / "img");
  AddItem(menu, BOOT_ITEM_REBOOT, "Second", 'r');
  EXPECT_EQ(menu.Save((dir / "two.mbi").c_str()), 0);
  return ReadWholeFile(dir / "two.mbi");
}

TEST(MultiBootImage, FormatValuesUpToTheCurrentOneAreRead) {
  ScratchDir dir;
  std::string bytes = TwoItemContainer(dir, "T");
  for (const uint32_t format : {262496u, 0xFFFFFFFFu, 262495u, 1u}) {
    PutLE32(bytes, 32, format);
    WriteWholeFile(dir / "f.mbi", bytes);
    OrvekMultiBootImage menu;
    EXPECT_EQ(menu.Load((dir / "f.mbi").c_str()), format <= 262495 ? 0 : ISO_ERR_BAD_MBI) << format;
  }
}

TEST(MultiBootImage, LongTitleIsCutAndTheNextItemStillRead) {
  ScratchDir dir;
  const std::string title(1500, 't');
  WriteWholeFile(dir / "long.mbi", TwoItemContainer(dir, title));
  OrvekMultiBootImage menu;
  ASSERT_EQ(menu.Load((dir / "long.mbi").c_str()), 0);
  ASSERT_EQ(menu.Items.GetCount(), 2);
  EXPECT_EQ(std::string(menu.Items[0]->Title.GetData()), std::string(1023, 't'));
  EXPECT_STREQ(menu.Items[1]->Title.GetData(), "Second");
  EXPECT_EQ(menu.Items[1]->Kind, uint32_t(BOOT_ITEM_REBOOT));
}

TEST(MultiBootImage, HostileContainersAreRefused) {
  ScratchDir dir;
  const std::string good = TwoItemContainer(dir, "Title");
  const uint32_t info = LE32(good, 36), items = LE32(good, 44), images = LE32(good, 48);
  struct Case {
    const char *name;
    size_t at;
    uint32_t value;
    bool loads; // the menu itself still loads; only the image is refused
  };
  const Case cases[] = {
      {"info offset past the end", 36, 0xFFFFFFF0u, false},
      {"line count past the end", info, 0x40000000u, false},
      {"line length past the end", info + 4, 0xFFFFFFFFu, false},
      {"item offset past the end", 44, uint32_t(good.size() + 1), false},
      {"item count past the end", items, OrvekMultiBootImage::kMaxItems, false},
      {"title length past the end", items + 4 + 16, 0x7FFFFFFFu, false},
      {"image offset past the end", images + 4, 0xFFFFFFFCu, true},
      {"image length past the end", LE32(good, images + 4), 0xFFFFFFF0u, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    PutLE32(bytes, c.at, c.value);
    WriteWholeFile(dir / "bad.mbi", bytes);
    OrvekMultiBootImage menu;
    ASSERT_EQ(menu.Load((dir / "bad.mbi").c_str()), c.loads ? 0 : ISO_ERR_BAD_MBI);
    if (c.loads) {
      int result = 0;
      ItemImage(menu, 0, &result);
      EXPECT_EQ(result, ISO_ERR_BAD_MBI);
    }
  }
  // Cut short anywhere: refused or, behind the item section, the image is.
  for (size_t size = 0; size < good.size(); size += 7) {
    WriteWholeFile(dir / "short.mbi", good.substr(0, size));
    OrvekMultiBootImage menu;
    const int loaded = menu.Load((dir / "short.mbi").c_str());
    if (size < images)
      EXPECT_EQ(loaded, ISO_ERR_BAD_MBI) << size;
    else
      EXPECT_NE(ItemImage(menu, 0), "IMAGE") << size;
  }
}

// A menu program picks items by key, and its script names 90 keys: a
// container with more items than that is refused, and the text says the
// limit. Counts a file cannot hold are refused before anything is made.
TEST(MultiBootImage, MoreItemsThanABootMenuOffersAreRefused) {
  ScratchDir dir;
  for (const uint32_t count : {OrvekMultiBootImage::kMaxItems, OrvekMultiBootImage::kMaxItems + 1, 50000u}) {
    SCOPED_TRACE(count);
    OrvekMultiBootImage menu;
    menu.NewImage();
    for (uint32_t i = 0; i < count; ++i)
      AddItem(menu, BOOT_ITEM_REBOOT, "Restart", 'A' + i % 26);
    const std::string path = dir / ("items" + std::to_string(count) + ".mbi");
    ASSERT_EQ(menu.Save(path.c_str()), 0);
    OrvekMultiBootImage loaded;
    const int result = loaded.Load(path.c_str());
    if (count <= OrvekMultiBootImage::kMaxItems) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(loaded.Items.GetCount(), int(count));
      continue;
    }
    EXPECT_EQ(result, DI_ERR_TOO_MANY_BOOT_ITEMS);
    EXPECT_EQ(loaded.Items.GetCount(), 0);
    EXPECT_STREQ(loaded.Path.GetData(), "");
    EXPECT_STREQ(GetDiskImageErrorText(uint32_t(result)),
                 "The multi-boot image has more than 90 items; a boot menu offers at most 90, one key each.");
  }
  // A line count that the rest of the file cannot hold.
  std::string bytes = TwoItemContainer(dir, "T");
  PutLE32(bytes, LE32(bytes, 40), 0xFFFFFFFFu);
  WriteWholeFile(dir / "lines.mbi", bytes);
  OrvekMultiBootImage menu;
  EXPECT_EQ(menu.Load((dir / "lines.mbi").c_str()), ISO_ERR_BAD_MBI);
}

// The texts of a menu in memory are built in time that grows with their
// length, not its square (the bench mbi_menu), whatever their length; and a
// loaded container's texts take what they hold.
TEST(MultiBootImage, ManyInformationLinesBuild) {
  ScratchDir dir;
  OrvekMultiBootImage small;
  AddItem(small, BOOT_ITEM_REBOOT, "Restart", 'R');
  ASSERT_EQ(small.Save((dir / "small.mbi").c_str()), 0);
  OrvekMultiBootImage loaded;
  ASSERT_EQ(loaded.Load((dir / "small.mbi").c_str()), 0);
  ASSERT_EQ(loaded.Items.GetCount(), 1);
  EXPECT_EQ(loaded.Items[0]->Title.GetSize(), int(sizeof "Restart"));
  EXPECT_EQ(loaded.Items[0]->SourcePath.GetSize(), 1);

  OrvekMultiBootImage menu;
  const int lines = 50000;
  for (int i = 0; i < lines; ++i)
    menu.InfoLines.Add(CopyMenuLine("", 0));
  AddItem(menu, BOOT_ITEM_REBOOT, "Restart", 'R');
  _bufferPtr<char> text(0);
  int length = 0;
  ASSERT_EQ(menu.BuildMenuScreen(text, length), 0);
  EXPECT_EQ(length, int(std::strlen(text.GetData())) + 1);
  // Every empty line is a CR LF, then the seven lines of the menu's body.
  const std::string body = "\r\n\r\n\r\n" + std::string(20, ' ') + "Restart\r\n\r\nHit the key of choice:\r\n\r\n\r\n";
  std::string expected;
  for (int i = 0; i < lines; ++i)
    expected += "\r\n";
  EXPECT_TRUE(std::string(text.GetData()) == expected + body);
  ASSERT_EQ(menu.BuildBootScript(text, length, 1), 0);
  EXPECT_EQ(length, int(std::strlen(text.GetData())) + 1);
  const std::string script = text.GetData();
  // An information line is "print " and its text; the body's empty lines are "print".
  size_t lineCommands = 0, bodyCommands = 0;
  for (size_t at = 0; (at = script.find("print \r\n", at)) != std::string::npos; ++at)
    ++lineCommands;
  for (size_t at = 0; (at = script.find("print\r\n", at)) != std::string::npos; ++at)
    ++bodyCommands;
  EXPECT_EQ(lineCommands, size_t(lines));
  EXPECT_EQ(bodyCommands, 6u);
}

// A line section of count lines of the given length each, as a container
// holds it.
std::string LineSection(uint32_t count, uint32_t length) {
  std::string bytes(4, '\0');
  PutLE32(bytes, 0, count);
  std::string line(4 + length, 'x');
  PutLE32(line, 0, length);
  for (uint32_t i = 0; i < count; ++i)
    bytes += line;
  return bytes;
}

// The menu program prints on an 80 x 25 text screen: an information or help
// text longer than that is refused when a container is loaded or saved,
// and the text says the limit. A crafted container of a million empty
// lines is refused before a line is made.
TEST(MultiBootImage, TextsLongerThanABootScreenAreRefused) {
  ScratchDir dir;
  const std::string good = TwoItemContainer(dir, "T");
  struct Case {
    const char *name;
    size_t offsetAt; // the header field pointing at the replaced section
    uint32_t count, length;
    bool fits;
  };
  const Case cases[] = {
      {"information of a screen", 36, 25, 80, true},
      {"information of a row too many", 36, 26, 0, false},
      {"information of a column too many", 36, 1, 81, false},
      {"help of a screen", 40, 25, 80, true},
      {"help of a row too many", 40, 26, 1, false},
      {"help of a column too many", 40, 3, 81, false},
      {"a million empty information lines", 36, 1000000, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The section goes behind everything else, and the header points at it.
    std::string bytes = good;
    PutLE32(bytes, c.offsetAt, uint32_t(bytes.size()));
    bytes += LineSection(c.count, c.length);
    WriteWholeFile(dir / "text.mbi", bytes);
    OrvekMultiBootImage menu;
    const int result = menu.Load((dir / "text.mbi").c_str());
    ASSERT_EQ(result, c.fits ? 0 : DI_ERR_TEXT_TOO_LONG);
    _Array<char *> &lines = c.offsetAt == 36 ? menu.InfoLines : menu.HelpLines;
    if (c.fits) {
      ASSERT_EQ(lines.GetCount(), int(c.count));
      EXPECT_EQ(std::strlen(lines[0]), size_t(c.length));
      // What loads is saved again as it was.
      EXPECT_EQ(menu.Save((dir / "again.mbi").c_str()), 0);
      continue;
    }
    EXPECT_LE(uint32_t(lines.GetCount()), OrvekMultiBootImage::kScreenRows);
    EXPECT_STREQ(menu.Path.GetData(), "");
    EXPECT_STREQ(GetDiskImageErrorText(uint32_t(result)),
                 "The multi-boot image's information or help text is longer than a multi-boot image holds: at "
                 "most 25 lines of 80 characters.");
  }
  // A menu holding such a text is not written either.
  for (const auto &[count, length] : {std::pair<uint32_t, uint32_t>{26, 0}, {1, 81}}) {
    for (const bool help : {false, true}) {
      OrvekMultiBootImage menu;
      menu.NewImage();
      for (uint32_t i = 0; i < count; ++i)
        (help ? menu.HelpLines : menu.InfoLines).Add(CopyMenuLine(std::string(length, 'y').c_str(), length));
      EXPECT_EQ(menu.Save((dir / "long.mbi").c_str()), DI_ERR_TEXT_TOO_LONG) << count << " " << help;
      EXPECT_FALSE(platform::FileExists(dir / "long.mbi"));
    }
  }
}

// A container saved over the disk file an item reads its image from would
// destroy that image: it is refused before anything is written, by the
// file's identity (a hard link is the same file).
TEST(MultiBootImage, SaveOverAnItemsImageFileIsRefused) {
  ScratchDir dir;
  const std::string image(1474560, 'f');
  WriteWholeFile(dir / "boot.bif", image);
  std::filesystem::create_hard_link(dir / "boot.bif", dir / "link.mbi");
  OrvekMultiBootImage menu;
  menu.NewImage();
  AddFileItem(menu, "Floppy", dir / "boot.bif");
  for (const char *target : {"boot.bif", "link.mbi"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(menu.Save((dir / target).c_str()), DI_ERR_SAVE_OVER_ITEM_SOURCE);
    EXPECT_TRUE(ReadWholeFile(dir / "boot.bif") == image);
  }
  EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::set<std::string>{"boot.bif", "link.mbi"}));
  EXPECT_STREQ(GetDiskImageErrorText(DI_ERR_SAVE_OVER_ITEM_SOURCE),
               "The multi-boot image can't be saved over the boot image file of one of its items; please choose "
               "another file.");
  // Elsewhere it saves, with the whole image.
  ASSERT_EQ(menu.Save((dir / "menu.mbi").c_str()), 0);
  OrvekMultiBootImage loaded;
  ASSERT_EQ(loaded.Load((dir / "menu.mbi").c_str()), 0);
  EXPECT_TRUE(ItemImage(loaded, 0) == image);
}

// Every save is built beside its target and put in place when complete: a
// save that fails, or is killed half-way, leaves what stood there and no
// other file.
TEST(MultiBootImage, FailedOrKilledSaveLeavesTheOldTarget) {
  testsupport::SourceTree tree;
  tree.File("disk.img", "node image bytes");
  tree.Stamp();
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  auto *node = static_cast<OrvekISONodeFile *>(image.Root->FindChild("disk.img"));
  ASSERT_NE(node, nullptr);
  ScratchDir dir;
  WriteWholeFile(dir / "img", "IMAGE");
  const std::string target = dir / "menu.mbi";
  WriteWholeFile(target, "the container that stood here");

  OrvekMultiBootImage missing;
  AddFileItem(missing, "Present", dir / "img");
  AddFileItem(missing, "Missing", dir / "no-such.img");
  EXPECT_EQ(missing.Save(target.c_str()), ISO_ERR_OPEN_FILE);
  EXPECT_EQ(ReadWholeFile(target), "the container that stood here");

  // The second item's image is read after the first one's was written; the
  // process dies there.
  OrvekMultiBootImage killed;
  AddFileItem(killed, "Present", dir / "img");
  AddItem(killed, BOOT_ITEM_IMAGE, "Dies", 'd')->ImageNode = node;
  node->State |= NODE_STATE_PROVIDER;
  node->Provider = [](OrvekISONodeFile *, uint32_t, void *buffer, uint32_t, uint32_t *out) {
    if (buffer)
      raise(SIGKILL);
    *out = 16;
    return 0;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    killed.Save(target.c_str());
    _exit(0); // not reached: the save dies first
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(ReadWholeFile(target), "the container that stood here");
  EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::set<std::string>{"img", "menu.mbi"}));
}

TEST(MultiBootImage, FailedLoadKeepsThePath) {
  ScratchDir dir;
  WriteWholeFile(dir / "good.mbi", TwoItemContainer(dir, "T"));
  WriteWholeFile(dir / "bad.mbi", "not a container");
  OrvekMultiBootImage menu;
  ASSERT_EQ(menu.Load((dir / "good.mbi").c_str()), 0);
  EXPECT_EQ(menu.Load((dir / "bad.mbi").c_str()), ISO_ERR_BAD_MBI);
  EXPECT_STREQ(menu.Path.GetData(), (dir / "good.mbi").c_str());
  EXPECT_EQ(menu.Load((dir / "absent.mbi").c_str()), ISO_ERR_OPEN_FILE);
  EXPECT_STREQ(menu.Path.GetData(), (dir / "good.mbi").c_str());
}

} // namespace
