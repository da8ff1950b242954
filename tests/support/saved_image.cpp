/*
 * Connects the image engine to peer tools. BuildImageOfTree and SetXaForm prepare an image object.
 * CountUnframedSectors and UserDataOfBin check and unwrap a saved raw BIN, expecting its first
 * sector at address 150. XorrisoProblems, ExtractWith and ExpectSameFiles run the peers over a
 * plain image and compare what they give back with the source files.
 */
#include "support/saved_image.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace testsupport {

namespace {

constexpr size_t kUserOffset = 24;      // sync, header and subheader of Mode 2 Form 1
constexpr size_t kMode1UserOffset = 16; // sync and header of Mode 1
// 150 is 2 seconds of 75 frames each.
constexpr long kFirstAddress = 150;     // 00:02:00

// A node whose IsFolder is true is treated as an OrvekISONodeTree to reach its Children, so every
// node below gets the form.
void SetXaFormBelow(OrvekISONodeObject *node, uint8_t form) {
  node->XaForm = form;
  if (!node->IsFolder())
    return;
  for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(node)->Children)
    SetXaFormBelow(child, form);
}

} // namespace

int BuildImageOfTree(OrvekISOControl &image, const std::string &folder) {
  // Any nonzero code from NewImage is returned unchanged. An unlistable folder gives
  // ISO_ERR_LOAD_FILE, and the first failing AddPath stops the loop with its code.
  int result = image.NewImage();
  if (result != 0)
    return result;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(folder, entries))
    return ISO_ERR_LOAD_FILE;
  for (const platform::DirEntry &entry : entries)
    if ((result = image.Root->AddPath(platform::JoinPath(folder, entry.name).c_str(), nullptr)) != 0)
      return result;
  return 0;
}

void SetXaForm(OrvekISOControl &image, uint8_t form) { SetXaFormBelow(image.Root, form); }

size_t CountUnframedSectors(const std::string &bin) {
  const std::string bytes = ReadWholeFile(bin);
  // A trailing partial sector counts as one bad sector. Each whole sector is bad if it fails
  // verification or its header differs from 150 plus its index, so the third stored sector must
  // carry 152.
  size_t bad = bytes.size() % kRawSectorBytes != 0 ? 1 : 0;
  for (size_t k = 0; k + kRawSectorBytes <= bytes.size(); k += kRawSectorBytes) {
    const auto *sector = reinterpret_cast<const uint8_t *>(bytes.data() + k);
    if (!Mode2Form1SectorVerifies(sector) || HeaderAddress(sector) != kFirstAddress + long(k / kRawSectorBytes))
      ++bad;
  }
  return bad;
}

bool UserDataOfBin(const std::string &bin, const std::string &iso) {
  const std::string bytes = ReadWholeFile(bin);
  // Nothing is written when the BIN is empty or not a whole number of sectors.
  if (bytes.empty() || bytes.size() % kRawSectorBytes != 0)
    return false;
  std::string user;
  user.reserve(bytes.size() / kRawSectorBytes * 2048);
  for (size_t k = 0; k < bytes.size(); k += kRawSectorBytes)
    user.append(bytes, k + (bytes[k + 15] == 1 ? kMode1UserOffset : kUserOffset), 2048);
  WriteWholeFile(iso, user);
  return true;
}

std::string XorrisoProblems(const std::string &iso) {
  RequirePeer("xorriso");
  const std::string report =
      RunPeer("sh -c " + ShellQuote("xorriso -indev " + ShellQuote(iso) + " -report_about WARNING -find / 2>&1"));
  std::istringstream lines(report);
  std::string line, problems;
  // A line is kept if it contains any of the four severity words, and each kept line gets its
  // newline back.
  while (std::getline(lines, line))
    if (line.find("WARNING") != std::string::npos || line.find("FAILURE") != std::string::npos ||
        line.find("SORRY") != std::string::npos || line.find("FATAL") != std::string::npos)
      problems += line + "\n";
  return problems;
}

std::map<std::string, std::string> ExtractWith(const std::string &tool, const std::string &iso,
                                               const std::string &folder, std::string *refusal) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const std::string in = ShellQuote(iso), out = ShellQuote(folder);
  // pycdlib is a Python module; its package's program stands for it.
  RequirePeer(tool == "pycdlib" ? "pycdlib-extract-files" : tool);
  if (tool == "xorriso")
    RunPeer("xorriso -osirrox on -indev " + in + " -extract / " + out + " >/dev/null");
  else if (tool == "7z")
    RunPeer("7z x -y -o" + out + " " + in + " >/dev/null");
  else if (tool == "bsdtar")
    RunPeer("bsdtar -xf " + in + " -C " + out);
  else if (tool == "pycdlib") {
    const std::string script = "import os, pycdlib, sys\n"
                               "iso = pycdlib.PyCdlib()\n"
                               "iso.open(sys.argv[1])\n"
                               "for top, dirs, files in iso.walk(udf_path='/'):\n"
                               "    for name in files:\n"
                               "        path = top.rstrip('/') + '/' + name\n"
                               "        target = sys.argv[2] + path\n"
                               "        os.makedirs(os.path.dirname(target), exist_ok=True)\n"
                               "        iso.get_file_from_iso(target, udf_path=path)\n";
    // The script takes the image and the folder as argv 1 and 2, writing each UDF file to the
    // folder plus its path and making its parent folders first.
    const std::string command = "/usr/bin/python3 -c " + ShellQuote(script) + " " + in + " " + out;
    if (refusal)
      *refusal = RunPeer(command + " 2>&1 | grep -o 'PyCdlib[A-Za-z]*: .*' || true");
    else
      RunPeer(command);
  } else
    ADD_FAILURE() << "no extraction with " << tool;
  // Rock Ridge permissions may leave folders without write permission.
  RunPeer("chmod -R u+rwX " + out);
  std::map<std::string, std::string> files;
  // Keys are "/" plus the path relative to folder, so folder/a/b becomes "/a/b". Only regular
  // files are listed, and empty folders do not appear.
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files["/" + fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string());
  return files;
}

void ExpectSameFiles(const std::map<std::string, std::string> &source, const std::map<std::string, std::string> &got,
                     bool namesKept, const std::string &who) {
  // By path, the sizes must match and each source path must be present with equal bytes. Extra
  // extracted paths show up only through the size check.
  if (namesKept) {
    EXPECT_EQ(got.size(), source.size()) << who;
    for (const auto &[path, bytes] : source) {
      auto found = got.find(path);
      if (found == got.end())
        ADD_FAILURE() << who << " lacks " << path;
      else
        EXPECT_TRUE(found->second == bytes) << who << " differs in " << path;
    }
    return;
  }
  // Sorted lists of contents keep duplicates, so two source files with the same bytes must both be
  // extracted.
  std::vector<std::string> a, b;
  for (const auto &entry : source)
    a.push_back(entry.second);
  for (const auto &entry : got)
    b.push_back(entry.second);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_TRUE(a == b) << who << " extracted other contents (" << b.size() << " files)";
}

} // namespace testsupport
