// Multi-boot discs made by the apply procedure and saved by the engine,
// booted in qemu (SeaBIOS): the menu screen, help, the time-out, keys that
// start a floppy image (syslinux on FAT12), a hard-disk image (syslinux's
// MBR and a FAT16 partition) and a no-emulation program, and reboot. The
// peers xorriso and isoinfo see the loader as the El Torito entry.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/diskimage/multiboot_apply.h"
#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/boot_disks.h"
#include "support/peer_tools.h"
#include "support/qemu_boot.h"
#include "support/qemu_monitor.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

constexpr int kSeconds = 60;
constexpr const char *kNoEmulationSays = "NO EMULATION PROGRAM STARTED";
constexpr const char *kFloppySays = "Loading floppymark";
constexpr const char *kDiskSays = "Loading diskmark";

void RequirePeers() {
  for (const char *peer : {"nasm", "qemu-system-i386", "mkfs.fat", "syslinux", "mcopy", "xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
}

std::string MakeFloppy(const testsupport::SourceTree &tree) {
  return testsupport::MakeSyslinuxFloppy(tree.Scratch(""), "floppymark");
}

std::string MakeHardDisk(const testsupport::SourceTree &tree) {
  return testsupport::MakeSyslinuxHardDisk(tree.Scratch(""), "diskmark");
}

_ORVEK_BOOT_ITEM *AddItem(OrvekMultiBootImage &menu, uint32_t kind, const char *title, uint32_t key,
                          const std::string &source = "") {
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Kind = kind;
  item->Title.Assign(title);
  item->HotKey = key;
  item->SourceKind = source.empty() ? 0 : 1;
  item->SourcePath.Assign(source.c_str());
  menu.Items.Add(item);
  return item;
}

// A disc booting into a menu of a floppy, a hard disk, a no-emulation
// program and a reboot item. The menu goes through a container first, so
// the images are read back from it when the menu is applied.
struct Disc {
  testsupport::SourceTree tree;
  std::string iso;
  std::vector<std::string> screen; // the menu screen's lines
};

// dropDiskImage: the hard-disk item's image is taken out of the image
// again before it is saved, so that starting that item fails.
void BuildDisc(Disc &disc, bool waitForKey, int timeout, bool dropDiskImage = false) {
  RequirePeers();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  disc.tree.File("readme.txt", "a multi-boot disc");
  disc.tree.Stamp();
  OrvekMultiBootImage menu;
  menu.NewImage();
  menu.HelpLines.Add(CopyMenuLine("Help: pick an item by its key", 29));
  menu.HelpLines.Add(CopyMenuLine("Any key goes back", 17));
  menu.HasHelp = 1;
  menu.WaitForKey = waitForKey;
  menu.Timeout = timeout;
  AddItem(menu, BOOT_ITEM_IMAGE, "Floppy image with syslinux", 'F', MakeFloppy(disc.tree));
  AddItem(menu, BOOT_ITEM_IMAGE, "Hard disk image with syslinux", 'H', MakeHardDisk(disc.tree));
  menu.DefaultItem =
      AddItem(menu, BOOT_ITEM_IMAGE, "No emulation program", 'N',
              testsupport::AssembleSerialBootProgram(disc.tree.Scratch(""), "noemu.bin", kNoEmulationSays, false));
  AddItem(menu, BOOT_ITEM_REBOOT, "Reboot", 'R');
  AddItem(menu, BOOT_ITEM_DRIVE, "First hard disk", 'B')->BiosDrive = 0x80;
  const std::string container = disc.tree.Scratch("menu.mbi");
  ASSERT_EQ(menu.Save(container.c_str()), 0);

  OrvekMultiBootImage loaded;
  ASSERT_EQ(loaded.Load(container.c_str()), 0);
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, disc.tree.Root()), 0);
  HeadlessMultiBootView view;
  const std::string temp = disc.tree.Scratch("temp");
  RunPeer("mkdir -p " + ShellQuote(temp));
  ASSERT_TRUE(ApplyMultiBootImage(loaded, image, temp.c_str(), view));
  if (dropDiskImage) {
    auto *folder = static_cast<OrvekISONodeTree *>(image.Root->FindChild("mboot"));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->RemoveChild(folder->FindChild("1.bin")), 0);
  }
  disc.iso = disc.tree.Scratch("multiboot.iso");
  ASSERT_EQ(image.SaveAs(disc.iso.c_str(), nullptr, 0), 0) << image.LastErrorText;

  _bufferPtr<char> text(0);
  int length = 0;
  ASSERT_EQ(loaded.BuildMenuScreen(text, length), 0);
  std::istringstream lines(std::string(text.GetData(), size_t(length - 1)));
  for (std::string line; std::getline(lines, line);)
    disc.screen.push_back(line.substr(0, line.size() - 1)); // without the CR
}

std::vector<std::string> HelpScreen() { return {"Help: pick an item by its key", "Any key goes back"}; }

TEST(MultiBootDisc, MenuScreenHelpAndNoEmulationItem) {
  Disc disc;
  BuildDisc(disc, false, 0);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.tree.Scratch(""), disc.iso);
  ASSERT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  // The whole screen: the menu's lines, then nothing.
  const std::vector<std::string> screen = pc.Screen();
  for (size_t row = disc.screen.size(); row < screen.size(); ++row)
    EXPECT_EQ(screen[row], "") << row;
  pc.SendKey("f1");
  EXPECT_TRUE(pc.WaitForScreen(HelpScreen(), kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("spc");
  EXPECT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("n");
  EXPECT_TRUE(pc.WaitForSerial(kNoEmulationSays, kSeconds)) << pc.Serial();
}

TEST(MultiBootDisc, TimeOutStartsTheDefaultItem) {
  Disc disc;
  BuildDisc(disc, true, 1);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.tree.Scratch(""), disc.iso);
  EXPECT_TRUE(pc.WaitForSerial(kNoEmulationSays, kSeconds)) << pc.Serial();
}

struct KeyCase {
  const char *name;
  const char *key;
  const char *says;
};

class MultiBootKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MultiBootKeys, KeyStartsItsItem) {
  Disc disc;
  BuildDisc(disc, false, 0);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.tree.Scratch(""), disc.iso);
  ASSERT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey(GetParam().key);
  EXPECT_TRUE(pc.WaitForSerial(GetParam().says, kSeconds)) << pc.Serial();
}

INSTANTIATE_TEST_SUITE_P(Items, MultiBootKeys,
                         ::testing::Values(KeyCase{"FloppyEmulation", "f", kFloppySays},
                                           KeyCase{"HardDiskEmulation", "h", kDiskSays}),
                         [](const auto &info) { return std::string(info.param.name); });

// The "boot 80" item starts the machine's own first hard disk: here the
// same syslinux disk, attached to qemu.
TEST(MultiBootDisc, DriveItemBootsTheFirstHardDisk) {
  Disc disc;
  BuildDisc(disc, false, 0);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(
      disc.tree.Scratch(""), disc.iso,
      {"-drive", "file=" + disc.tree.Scratch("diskmark.img") + ",format=raw,if=ide,index=0,snapshot=on"});
  ASSERT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("b");
  EXPECT_TRUE(pc.WaitForSerial(kDiskSays, kSeconds)) << pc.Serial();
}

TEST(MultiBootDisc, RebootRestartsTheMachine) {
  Disc disc;
  BuildDisc(disc, false, 0);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.tree.Scratch(""), disc.iso);
  ASSERT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("r");
  // qemu runs with -no-reboot: the restart ends it.
  EXPECT_TRUE(pc.WaitForExit(kSeconds));
}

TEST(MultiBootDisc, FailedItemSaysWhyAndReturnsToTheMenu) {
  Disc disc;
  BuildDisc(disc, false, 0, true);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::QemuMachine pc(disc.tree.Scratch(""), disc.iso);
  ASSERT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("h");
  std::vector<std::string> failed = disc.screen;
  failed.push_back("Hard disk image with syslinux");
  failed.push_back("Can't find boot image 1.BIN");
  EXPECT_TRUE(pc.WaitForScreen(failed, kSeconds)) << testing::PrintToString(pc.Screen());
  pc.SendKey("spc");
  EXPECT_TRUE(pc.WaitForScreen(disc.screen, kSeconds)) << testing::PrintToString(pc.Screen());
  // The menu still starts the other items.
  pc.SendKey("n");
  EXPECT_TRUE(pc.WaitForSerial(kNoEmulationSays, kSeconds)) << pc.Serial();
}

// The menu applied to an image of tree's files, saved as iso.
void SaveMenuDisc(OrvekMultiBootImage &menu, const testsupport::SourceTree &tree, const std::string &iso) {
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  HeadlessMultiBootView view;
  const std::string temp = tree.Scratch("temp");
  RunPeer("mkdir -p " + ShellQuote(temp));
  ASSERT_TRUE(ApplyMultiBootImage(menu, image, temp.c_str(), view));
  ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;
}

// Boots iso: its screen shows rows, and blank rows below them.
void ExpectBootScreen(const testsupport::SourceTree &tree, const std::string &iso,
                      const std::vector<std::string> &rows) {
  testsupport::QemuMachine pc(tree.Scratch(""), iso);
  ASSERT_TRUE(pc.WaitForScreen(rows, kSeconds)) << testing::PrintToString(pc.Screen());
  const std::vector<std::string> screen = pc.Screen();
  for (size_t row = 0; row < screen.size(); ++row)
    EXPECT_EQ(screen[row], row < rows.size() ? rows[row] : "") << row;
}

// The menu program prints on an 80 x 25 screen that scrolls: a menu longer
// than the screen, with a title wider than it, shows on the booted machine
// exactly as the preview shows it.
TEST(MultiBootDisc, ScreenOfALongMenuIsWhatThePreviewShows) {
  RequirePeers();
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree tree;
  tree.File("readme.txt", "a multi-boot disc");
  tree.Stamp();
  OrvekMultiBootImage menu;
  menu.WaitForKey = 0;
  for (int i = 1; i <= int(OrvekMultiBootImage::kScreenRows); ++i) {
    const std::string line = "information line " + std::to_string(i);
    menu.InfoLines.Add(CopyMenuLine(line.c_str(), uint32_t(line.size())));
  }
  AddItem(menu, BOOT_ITEM_REBOOT, (std::string(70, 'w') + " wider than the screen").c_str(), 'R');
  AddItem(menu, BOOT_ITEM_DRIVE, "First hard disk", 'B')->BiosDrive = 0x80;
  const std::string iso = tree.Scratch("long.iso");
  SaveMenuDisc(menu, tree, iso);
  ASSERT_FALSE(HasFatalFailure());

  _bufferPtr<char> text(0);
  int length = 0;
  ASSERT_EQ(menu.BuildMenuScreen(text, length), 0);
  const std::string showing = ScreenShowing(text.GetData(), length);
  std::vector<std::string> shown;
  for (size_t at = 0, end;; at = end + 1) {
    end = showing.find('\n', at);
    shown.push_back(showing.substr(at, end - at));
    if (end == std::string::npos)
      break;
  }
  ASSERT_EQ(shown.size(), 24u);
  ExpectBootScreen(tree, iso, shown);
}

// An information text at the limit the editor holds it to (the rows the
// menu leaves, lines of 79 characters) shows whole on the booted machine,
// above the menu, with nothing scrolled off.
TEST(MultiBootDisc, InformationAtTheLimitShowsWhole) {
  RequirePeers();
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree tree;
  tree.File("readme.txt", "a multi-boot disc");
  tree.Stamp();
  OrvekMultiBootImage menu;
  menu.WaitForKey = 0;
  AddItem(menu, BOOT_ITEM_REBOOT, "Restart", 'R');
  AddItem(menu, BOOT_ITEM_DRIVE, "First hard disk", 'B')->BiosDrive = 0x80;
  const uint32_t rows = menu.InfoRowsBesideMenu();
  ASSERT_EQ(rows, 15u);
  std::vector<std::string> info;
  for (uint32_t i = 1; i <= rows; ++i) {
    std::string line = "information line " + std::to_string(i);
    line.resize(OrvekMultiBootImage::kShownColumns, '.');
    menu.InfoLines.Add(CopyMenuLine(line.c_str(), uint32_t(line.size())));
    info.push_back(line);
  }
  ASSERT_TRUE(OrvekMultiBootImage::ShownWhole(menu.InfoLines, rows));
  const std::string iso = tree.Scratch("limit.iso");
  SaveMenuDisc(menu, tree, iso);
  ASSERT_FALSE(HasFatalFailure());

  std::vector<std::string> shown = info;
  for (const char *line :
       {"", "", "", "                    Restart", "                    First hard disk", "", "Hit the key of choice:"})
    shown.push_back(line);
  ExpectBootScreen(tree, iso, shown);
}

TEST(MultiBootDisc, PeersSeeTheLoaderAsElToritoEntry) {
  Disc disc;
  BuildDisc(disc, true, 20);
  ASSERT_FALSE(HasFatalFailure());
  const std::string report = RunPeer("xorriso -indev " + ShellQuote(disc.iso) + " -report_el_torito plain 2>/dev/null");
  EXPECT_NE(report.find("El Torito boot img :   1  BIOS  y   none  0x07c0  0x06      4"), std::string::npos) << report;
  const std::string info = RunPeer("isoinfo -d -i " + ShellQuote(disc.iso));
  EXPECT_NE(info.find("El Torito VD version 1 found"), std::string::npos) << info;
  EXPECT_NE(info.find("No Emulation Boot"), std::string::npos) << info;
  EXPECT_NE(info.find("Load segment 7C0"), std::string::npos) << info;
  EXPECT_NE(info.find("Nsect 4"), std::string::npos) << info;
  const std::string listing = RunPeer("isoinfo -f -i " + ShellQuote(disc.iso));
  for (const char *file : {"/MBOOT.MBT", "/MBOOT.BIN", "/MBOOT/0.BIN", "/MBOOT/1.BIN", "/MBOOT/2.BIN"})
    EXPECT_NE(listing.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << listing;
}

} // namespace
