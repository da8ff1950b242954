/*
 * Builds syslinux boot images by driving the peer tools through the shell. Each image's config
 * names the marker, and the image and config files are named after it in folder. The hard disk is
 * formatted at a 1 MiB offset, then given syslinux's MBR code and a hand-written partition entry.
 */
#include "support/boot_disks.h"

#include <cstring>
#include <gtest/gtest.h>

#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace testsupport {

namespace {

// A syslinux configuration whose default entry names marker, so that the
// serial port shows "Loading <marker>" once syslinux has read it.
std::string SyslinuxConfig(const std::string &marker) {
  // The serial port at 115200 is where the test reads "Loading <marker>".
  return "SERIAL 0 115200\nPROMPT 0\nDEFAULT " + marker + "\nLABEL " + marker + "\n  KERNEL " + marker + "\n";
}

} // namespace

// Skips or fails the test through RequirePeer when a tool is missing.
void RequireBootDiskPeers() {
  for (const char *peer : {"mkfs.fat", "syslinux", "mcopy"})
    RequirePeer(peer);
}

std::string MakeSyslinuxFloppy(const std::string &folder, const std::string &marker) {
  const std::string image = folder + "/" + marker + ".img";
  const std::string config = folder + "/" + marker + ".cfg";
  WriteWholeFile(config, SyslinuxConfig(marker));
  // The commands are joined with &&, so a failing step stops the rest; mcopy then puts the config
  // into the FAT as syslinux.cfg.
  RunPeer("mkfs.fat -C " + ShellQuote(image) + " 1440 >/dev/null && syslinux --install " + ShellQuote(image) +
          " && mcopy -i " + ShellQuote(image) + " " + ShellQuote(config) + " ::syslinux.cfg");
  return image;
}

std::string MakeSyslinuxHardDisk(const std::string &folder, const std::string &marker) {
  // The partition starts at sector 2048 (2048 * 512 bytes = 1 MiB) and spans 14336 sectors (7
  // MiB), the 7168 KiB that mkfs.fat formats.
  constexpr uint32_t kStart = 2048, kSectors = 14336;
  const std::string image = folder + "/" + marker + ".img";
  const std::string config = folder + "/" + marker + ".cfg";
  WriteWholeFile(config, SyslinuxConfig(marker));
  // The filesystem's offset of 2048 sectors and hidden sector count of 2048 agree with kStart, as
  // does syslinux's 1048576-byte offset and mtools' @@1M.
  RunPeer("truncate -s 8M " + ShellQuote(image) + " && mkfs.fat -F 16 -s 2 -h 2048 --offset 2048 " + ShellQuote(image) +
          " 7168 >/dev/null && syslinux --offset 1048576 --install " + ShellQuote(image) + " && mcopy -i " +
          ShellQuote(image + "@@1M") + " " + ShellQuote(config) + " ::syslinux.cfg");
  std::string bytes = ReadWholeFile(image);
  const std::string mbr = ReadWholeFile("/usr/lib/syslinux/mbr/mbr.bin");
  EXPECT_GE(mbr.size(), 440u) << "syslinux's mbr.bin missing";
  // When the image or mbr.bin is not the expected size, the image is returned without an MBR.
  if (bytes.size() != 8u << 20 || mbr.size() < 440)
    return image;
  // Only the 440 bytes of boot code are replaced; the MBR's partition table is written below.
  bytes.replace(0, 440, mbr.substr(0, 440));
  // kStart and kSectors go little-endian into the low two bytes of the entry's 32-bit start and
  // length fields.
  const uint8_t entry[16] = {0x80,
                             0xFE,
                             0xFF,
                             0xFF,
                             0x06,
                             0xFE,
                             0xFF,
                             0xFF,
                             uint8_t(kStart),
                             uint8_t(kStart >> 8),
                             0,
                             0,
                             uint8_t(kSectors),
                             uint8_t(kSectors >> 8),
                             0,
                             0};
  std::memcpy(bytes.data() + 446, entry, sizeof entry);
  // Clears the other three 16-byte entries, from 462 up to 510.
  std::memset(bytes.data() + 462, 0, 48);
  // The two-byte signature that ends every MBR.
  bytes[510] = char(0x55);
  bytes[511] = char(0xAA);
  WriteWholeFile(image, bytes);
  return image;
}

} // namespace testsupport
