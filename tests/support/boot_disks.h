#pragma once
// Bootable disk images made by peers for boot tests: syslinux on a FAT12
// floppy and on an 8 MiB hard disk (its MBR and one active FAT16 partition).
// Each boots to syslinux, whose serial port then says "Loading <marker>".
#include <string>

namespace testsupport {

// The peers these images need: mkfs.fat, syslinux, mcopy.
void RequireBootDiskPeers();
// A 1.44 MB floppy in folder; returns its path.
std::string MakeSyslinuxFloppy(const std::string &folder, const std::string &marker);
// An 8 MiB hard-disk image in folder; returns its path.
std::string MakeSyslinuxHardDisk(const std::string &folder, const std::string &marker);

} // namespace testsupport
