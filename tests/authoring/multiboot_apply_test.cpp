// Applying a multi-boot menu to an image without windows: where the item
// images, the script, the menu program and the loader go, what a second
// apply replaces, and how failures stop the procedure.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "authoring/diskimage/multiboot_apply.h"
#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "resources/resource_lookup.h"
#include "support/image_files.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Returns the bytes of resource id in the "DRIVER_RES" group, looked up with a null module handle.
std::string Resource(uint32_t id) {
  const ResourceBytes bytes = LookupResource(nullptr, "DRIVER_RES", id);
  return std::string(reinterpret_cast<const char *>(bytes.data), bytes.size);
}

// Builds a menu item of the given kind, title and hot key and adds it to menu.Items.
_ORVEK_BOOT_ITEM *AddItem(OrvekMultiBootImage &menu, uint32_t kind, const char *title, uint32_t key) {
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Kind = kind;
  item->Title.Assign(title);
  item->HotKey = key;
  menu.Items.Add(item);
  return item;
}

// A file item: SourceKind 1 makes the item take its image from SourcePath.
_ORVEK_BOOT_ITEM *AddFileItem(OrvekMultiBootImage &menu, const std::string &path) {
  _ORVEK_BOOT_ITEM *item = AddItem(menu, BOOT_ITEM_IMAGE, "File", 'F');
  item->SourceKind = 1;
  item->SourcePath.Assign(path.c_str());
  return item;
}

class MultiBootApply : public ::testing::Test {
protected:
  // The image holds readme.txt and boot/node.img. Scratch files named file.img and stored.img
  // supply the file items, and the scratch root is used as the temp folder.
  void SetUp() override {
    tree.File("readme.txt", "data");
    tree.File("boot/node.img", "image from a node");
    tree.Stamp();
    ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
    temp = tree.Scratch("");
    WriteWholeFile(tree.Scratch("file.img"), "image from a file");
    WriteWholeFile(tree.Scratch("stored.img"), "image from the container");
  }

  OrvekISONodeFile *Node() {
    // The casts do no checks: they rely on SetUp having placed boot/node.img in the image.
    auto *boot = static_cast<OrvekISONodeTree *>(image.Root->FindChild("boot"));
    return static_cast<OrvekISONodeFile *>(boot->FindChild("node.img"));
  }

  // A menu [stored image, drive 0x80, file image, node image], the first
  // read from a container.
  void MakeMenu(OrvekMultiBootImage &menu) {
    OrvekMultiBootImage first;
    AddFileItem(first, tree.Scratch("stored.img"));
    ASSERT_EQ(first.Save(tree.Scratch("menu.mbi").c_str()), 0);
    // The menu is loaded before the other three items are added, so the stored item keeps index 0
    // and the new items get indices 1 to 3.
    ASSERT_EQ(menu.Load(tree.Scratch("menu.mbi").c_str()), 0);
    AddItem(menu, BOOT_ITEM_DRIVE, "Disk", 'D')->BiosDrive = 0x80;
    AddFileItem(menu, tree.Scratch("file.img"));
    AddItem(menu, BOOT_ITEM_IMAGE, "Node", 'N')->ImageNode = Node();
  }

  testsupport::SourceTree tree;
  OrvekISOControl image;
  std::string temp;
  HeadlessMultiBootView view;
};

TEST_F(MultiBootApply, PlacesImagesScriptMenuProgramAndLoader) {
  OrvekMultiBootImage menu;
  MakeMenu(menu);
  ASSERT_TRUE(ApplyMultiBootImage(menu, image, temp.c_str(), view));
  EXPECT_TRUE(view.Errors.empty());
  EXPECT_TRUE(view.Texts.empty());
  EXPECT_EQ(view.BootShown, 1);

  // The script is rebuilt from the same menu so that it can be compared byte for byte with
  // /mboot.mbt.
  _bufferPtr<char> script(0);
  int length = 0;
  menu.BuildBootScript(script, length, 1);
  const std::map<std::string, std::string> files = testsupport::ReadImageFiles(image);
  // Item n's image goes to /mboot/n.bin. The drive item at index 1 places no file, and the node
  // image is copied while /boot/node.img stays in place.
  const std::map<std::string, std::string> expected = {
      {"/readme.txt", "data"},
      {"/boot/node.img", "image from a node"},
      {"/mboot/0.bin", "image from the container"},
      {"/mboot/2.bin", "image from a file"},
      {"/mboot/3.bin", "image from a node"},
      {"/mboot.mbt", std::string(script.GetData(), size_t(length))},
      {"/mboot.bin", Resource(MULTIBOOT_MENU_RES)},
  };
  EXPECT_EQ(files, expected);
  // Without this check, two empty resources would make the comparison above pass trivially.
  EXPECT_FALSE(Resource(MULTIBOOT_MENU_RES).empty());

  ASSERT_TRUE(image.HasBootImage());
  EXPECT_EQ(ReadWholeFile(image.BootFilePath.GetData()), Resource(MULTIBOOT_LOADER_RES));
  // A 2048-byte loader is four 512-byte sectors, which matches BootSectorCount 4.
  EXPECT_EQ(Resource(MULTIBOOT_LOADER_RES).size(), 2048u);
  EXPECT_EQ(image.BootMediaType, 0u);
  EXPECT_EQ(image.BootLoadSegment, 0x7C0u);
  EXPECT_EQ(image.BootSectorCount, 4u);
}

TEST_F(MultiBootApply, SecondApplyReplacesWhatTheFirstPlaced) {
  OrvekMultiBootImage menu;
  MakeMenu(menu);
  ASSERT_TRUE(ApplyMultiBootImage(menu, image, temp.c_str(), view));
  // Now the node item takes its image from what the first apply placed.
  auto *folder = static_cast<OrvekISONodeTree *>(image.Root->FindChild("mboot"));
  // Item 3 now points at the very node that the second apply replaces.
  menu.Items[3]->ImageNode = static_cast<OrvekISONodeFile *>(folder->FindChild("3.bin"));
  ASSERT_TRUE(ApplyMultiBootImage(menu, image, temp.c_str(), view));
  // The second apply must replace the files the first one placed, not add more beside them.
  EXPECT_EQ(image.Root->Children.GetCount(), 5); // readme, boot, mboot, mboot.mbt, mboot.bin
  EXPECT_EQ(folder->Children.GetCount(), 3);
  EXPECT_EQ(testsupport::ReadImageFiles(image).at("/mboot/3.bin"), "image from a node");
  EXPECT_TRUE(view.Errors.empty());
}

TEST_F(MultiBootApply, ImagesGoToTheRootWhenMbootIsAFile) {
  // A file named mboot in the root takes the folder's name, so the item images are placed in the
  // root instead.
  WriteWholeFile(tree.Scratch("mboot"), "a file named mboot");
  ASSERT_EQ(image.Root->AddPath(tree.Scratch("mboot").c_str(), nullptr), 0);
  OrvekMultiBootImage menu;
  AddFileItem(menu, tree.Scratch("file.img"));
  ASSERT_TRUE(ApplyMultiBootImage(menu, image, temp.c_str(), view));
  const std::map<std::string, std::string> files = testsupport::ReadImageFiles(image);
  EXPECT_EQ(files.at("/0.bin"), "image from a file");
  EXPECT_EQ(files.at("/mboot"), "a file named mboot");
}

TEST_F(MultiBootApply, FailuresStopTheProcedure) {
  struct Case {
    const char *name;
    int error;        // engine error shown, or 0
    const char *text; // fixed text shown, or null
  };
  const Case cases[] = {{"missing file", ISO_ERR_LOAD_FILE, nullptr},
                        {"no node", ISO_ERR_OPEN_FILE, nullptr},
                        {"udf only", ISO_ERR_NO_BOOT, nullptr},
                        {"temp folder missing", 0, "Can't create file!"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OrvekISOControl target;
    ASSERT_EQ(testsupport::BuildImageOfTree(target, tree.Root()), 0);
    OrvekMultiBootImage menu;
    std::string folder = temp;
    const std::string name = c.name;
    // Cases: a source path that does not exist, an image item with neither a source nor a node, an
    // image with ISO 9660 turned off, and a temp folder that does not exist.
    if (name == "missing file")
      AddFileItem(menu, tree.Scratch("absent.img"));
    else if (name == "no node")
      AddItem(menu, BOOT_ITEM_IMAGE, "Nothing", 'X');
    else if (name == "udf only")
      target.Iso9660 = 0, target.Udf = 1;
    else
      folder = tree.Scratch("absent-folder");
    HeadlessMultiBootView failing;
    EXPECT_FALSE(ApplyMultiBootImage(menu, target, folder.c_str(), failing));
    // Each failure reports exactly one message: either an engine error code or a fixed text.
    EXPECT_EQ(failing.Errors, c.error ? std::vector<int>{c.error} : std::vector<int>{});
    EXPECT_EQ(failing.Texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    // After a failure, no boot image, script or BootShown change may remain. BootShown stays -1,
    // whereas a successful apply sets it to 1.
    EXPECT_FALSE(target.HasBootImage());
    EXPECT_EQ(target.Root->FindChild("mboot.mbt"), nullptr);
    EXPECT_EQ(failing.BootShown, -1);
  }
}

} // namespace
