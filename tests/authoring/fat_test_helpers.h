#pragma once
// Helpers of the FAT image tests: the peers' views of an image (fsck.fat,
// mtools) and ours, in forms that compare directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "authoring/diskimage/Torvekfatimage.h"
#include "platform/byte_order.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace fattest {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// mtools without a configuration file.
inline std::string Mtools(const std::string &tool, const std::string &image, const std::string &args) {
  testsupport::RequirePeer(tool);
  return RunPeer("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + tool + " -i " + ShellQuote(image) + " " + args);
}

// What fsck.fat -n -v says beyond its usual report of a clean volume: empty
// when the checker found nothing to complain about.
inline std::string FsckComplaints(const std::string &image) {
  testsupport::RequirePeer("fsck.fat");
  const std::string report = testsupport::RunPeer("fsck.fat -n -v " + ShellQuote(image) + " 2>&1; echo \"exit $?\"");
  std::istringstream lines(report);
  std::string line, complaints;
  static const char *kUsual[] = {"fsck.fat ",
                                 "Checking ",
                                 "Boot sector contents:",
                                 "System ID ",
                                 "Media byte ",
                                 "First FAT starts",
                                 "Root directory starts",
                                 "Data area starts",
                                 "Volume ID is",
                                 "Volume label is",
                                 "exit 0"};
  while (std::getline(lines, line)) {
    bool usual = line.find(" bytes per ") != std::string::npos || line.find(" reserved sector") != std::string::npos ||
                 line.find(" FATs, ") != std::string::npos ||
                 line.find("root directory entries") != std::string::npos ||
                 line.find("data clusters") != std::string::npos || line.find("sectors/track") != std::string::npos ||
                 line.find("hidden sectors") != std::string::npos || line.find("sectors total") != std::string::npos ||
                 line.find(" files, ") != std::string::npos;
    for (const char *prefix : kUsual)
      usual = usual || line.rfind(prefix, 0) == 0;
    if (!usual)
      complaints += line + "\n";
  }
  return complaints;
}

// Every path of the image as mdir -/ -b gives it ("/A/b.txt", folders with
// a trailing '/'), long names where there are any.
inline std::set<std::string> PeerPaths(const std::string &image) {
  std::istringstream lines(Mtools("mdir", image, "-/ -b ::/"));
  std::set<std::string> paths;
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("::", 0) == 0)
      paths.insert(line.substr(2));
  return paths;
}

inline void CollectPaths(OrvekDIObject *node, const std::string &at, std::set<std::string> &paths) {
  for (OrvekDIObject *child : node->Children) {
    const std::string path = at + "/" + child->LongName.GetData();
    paths.insert(child->IsFolder() ? path + "/" : path);
    if (child->IsFolder())
      CollectPaths(child, path, paths);
  }
}

// The same paths from our tree.
inline std::set<std::string> OurPaths(OrvekDIControl &control) {
  std::set<std::string> paths;
  if (control.Root)
    CollectPaths(control.Root, "", paths);
  return paths;
}

// Every file under a folder, by relative path, with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string rel = std::filesystem::relative(entry.path(), folder).string();
    files[rel] = entry.is_directory() ? std::string("<dir>") : testsupport::ReadWholeFile(entry.path().string());
  }
  return files;
}

// A volume of the given cluster count, one sector each: 1 reserved sector,
// 2 FATs of 16 sectors and 16 root entries (1 sector) before the data, as
// a formatter would write it (the label field says "NO NAME").
inline std::string SyntheticVolume(uint32_t clusters) {
  std::string image(size_t(clusters + 34) * 512, '\0');
  auto *b = reinterpret_cast<uint8_t *>(image.data());
  std::memcpy(b, "\xEB\x3C\x90MSWIN4.1", 11);
  put_le16(b + 11, 512);
  b[13] = 1;
  put_le16(b + 14, 1);
  b[16] = 2;
  put_le16(b + 17, 16);
  put_le16(b + 19, uint16_t(clusters + 34));
  b[21] = 0xF8;
  put_le16(b + 22, 16);
  put_le16(b + 24, 32);
  put_le16(b + 26, 2);
  b[38] = 0x29;
  put_le32(b + 39, 0x12345678);
  std::memcpy(b + 43, clusters < 4085 ? "NO NAME    FAT12   " : "NO NAME    FAT16   ", 19);
  b[510] = 0x55;
  b[511] = 0xAA;
  for (int copy = 0; copy < 2; ++copy)
    std::memcpy(b + 512 + copy * 16 * 512, "\xF8\xFF\xFF\xFF", 4);
  return image;
}

// A child by long name, failing the test when it is missing.
inline OrvekDIObject *Child(OrvekDIObject *folder, const char *name) {
  OrvekDIObject *child = folder ? folder->FindChild(name) : nullptr;
  EXPECT_NE(child, nullptr) << name;
  return child;
}

} // namespace fattest
