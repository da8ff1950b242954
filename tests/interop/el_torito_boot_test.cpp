// Bootable images: a boot file set on an image (no emulation, and a 1.44 MB
// floppy) and a boot record carried over from an opened image. dumpet,
// xorriso and isoinfo find the boot record and catalog, qemu really boots
// the saved images, and the exported ".bif" is the boot image's bytes.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/qemu_boot.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

constexpr int kBootSeconds = 60;

void RequireBootPeers() {
  for (const char *peer : {"nasm", "qemu-system-i386", "dumpet", "xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The boot image as an export gives it: whole 2048-byte sectors.
std::string PaddedToSectors(std::string bytes) {
  bytes.resize((bytes.size() + 2047) / 2048 * 2048, '\0');
  return bytes;
}

struct BootFileCase {
  const char *name;
  bool floppy;
  bool udf; // the boot record among ISO 9660, Joliet and UDF descriptors
};

class BootFile : public ::testing::TestWithParam<BootFileCase> {};

TEST_P(BootFile, SavedImageBootsAndPeersSeeTheCatalog) {
  RequireBootPeers();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const BootFileCase &c = GetParam();
  testsupport::SourceTree tree;
  tree.File("readme.txt", "a bootable image");
  tree.Stamp();
  const std::string message = std::string(c.name) + " BOOTED FROM THE SAVED IMAGE";
  const std::string boot = testsupport::AssembleSerialBootProgram(tree.Scratch(""), "boot.bin", message, c.floppy);

  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  image.Udf = c.udf;
  ASSERT_EQ(image.SetBootImage(boot.c_str(), c.floppy ? 2 : 0, 0, c.floppy ? 1 : 4), 0);
  ASSERT_TRUE(image.HasBootImage());
  const std::string iso = tree.Scratch("boot.iso");
  ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;

  const std::string dumped = RunPeer("dumpet -i " + ShellQuote(iso));
  EXPECT_TRUE(Contains(dumped, "ID: \"OrvekISO Boot Record\"")) << dumped;
  EXPECT_TRUE(Contains(dumped, "Entry is bootable")) << dumped;
  EXPECT_TRUE(Contains(dumped, c.floppy ? "1.44MB floppy" : "no emulation")) << dumped;
  const std::string report = RunPeer("xorriso -indev " + ShellQuote(iso) + " -report_el_torito plain 2>/dev/null");
  EXPECT_TRUE(Contains(report, "El Torito boot img :   1  BIOS  y")) << report;
  EXPECT_TRUE(Contains(report, c.floppy ? " fd1.4 " : " none ")) << report;
  EXPECT_TRUE(Contains(RunPeer("isoinfo -d -i " + ShellQuote(iso)), "El Torito VD version 1 found"));

  const std::string serial = testsupport::BootCdUntil(iso, message, kBootSeconds);
  EXPECT_TRUE(Contains(serial, message)) << serial;

  // The export of the saved image's boot record is the boot image.
  OrvekISOControl reopened;
  ASSERT_EQ(OpenImageInto(reopened, iso.c_str(), 0, nullptr, nullptr), 0);
  ASSERT_TRUE(reopened.HasBootImage());
  const std::string bif = tree.Scratch("exported.bif");
  ASSERT_EQ(reopened.ExportBootImage(bif.c_str(), 0), 0);
  EXPECT_TRUE(testsupport::ReadWholeFile(bif) == PaddedToSectors(testsupport::ReadWholeFile(boot)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BootFile,
                         ::testing::Values(BootFileCase{"NOEMULATION", false, false},
                                           BootFileCase{"NOEMULATIONUDF", false, true},
                                           BootFileCase{"FLOPPY", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// An image made by xorriso with isolinux (no emulation, boot information
// table) is opened, changed and saved; the loader must find itself and its
// configuration in the new image.
TEST(BootRecordFromImage, IsolinuxStillBootsAfterEditAndSave) {
  RequireBootPeers();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string isolinux = "/usr/lib/ISOLINUX/isolinux.bin";
  const std::string ldlinux = "/usr/lib/syslinux/modules/bios/ldlinux.c32";
  for (const std::string &file : {isolinux, ldlinux})
    ASSERT_FALSE(testsupport::ReadWholeFile(file).empty()) << file << " (isolinux, syslinux-common) missing";

  testsupport::SourceTree tree;
  const std::string said = "CONFIGURATION READ FROM THE SAVED IMAGE";
  tree.File("isolinux/isolinux.bin", testsupport::ReadWholeFile(isolinux));
  tree.File("isolinux/ldlinux.c32", testsupport::ReadWholeFile(ldlinux));
  tree.File("isolinux/isolinux.cfg", "SERIAL 0 115200\nSAY " + said + "\nPROMPT 0\nDEFAULT none\n");
  tree.Stamp();
  const std::string original = tree.Scratch("isolinux.iso");
  RunPeer("xorriso -as mkisofs -quiet -o " + ShellQuote(original) +
          " -b isolinux/isolinux.bin -c isolinux/boot.cat -no-emul-boot -boot-load-size 4 -boot-info-table " +
          ShellQuote(tree.Root()) + " 2>&1");

  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, original.c_str(), 0, nullptr, nullptr), 0);
  ASSERT_TRUE(image.HasBootImage());
  // The whole loader is the boot image, as its table says.
  const std::string bif = tree.Scratch("isolinux.bif");
  ASSERT_EQ(image.ExportBootImage(bif.c_str(), 0), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(bif).size(), PaddedToSectors(testsupport::ReadWholeFile(isolinux)).size());

  const std::string extra = tree.Scratch("added.txt");
  testsupport::WriteWholeFile(extra, "added after the image was made");
  ASSERT_EQ(image.Root->AddPath(extra.c_str(), nullptr), 0);
  const std::string saved = tree.Scratch("saved.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;

  EXPECT_TRUE(Contains(RunPeer("dumpet -i " + ShellQuote(saved)), "Entry is bootable"));
  const std::string serial = testsupport::BootCdUntil(saved, said, kBootSeconds);
  EXPECT_TRUE(Contains(serial, "ISOLINUX")) << serial;
  EXPECT_TRUE(Contains(serial, said)) << serial;
}

} // namespace
