/*
 * Builds a source folder for peer tools: files and empty folders under a scratch root, with each
 * file's content kept by its relative path, and a step that stamps every entry's time through a
 * peer shell. Also parses isoinfo and 7z listings into maps from a slash-led path to ListedNode,
 * and makes seeded bytes.
 */
#include "support/source_tree.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

#include "support/peer_tools.h"

namespace testsupport {

SourceTree::SourceTree() : root_(dir_ / "src") { std::filesystem::create_directories(root_); }

void SourceTree::File(const std::string &path, const std::string &content) {
  std::filesystem::path full = std::filesystem::path(root_) / path;
  std::filesystem::create_directories(full.parent_path());
  WriteWholeFile(full.string(), content);
  // A second File at the same path replaces both the disk copy and the remembered content.
  files_[path] = content;
}

void SourceTree::Folder(const std::string &path) {
  std::filesystem::create_directories(std::filesystem::path(root_) / path);
}

void SourceTree::Stamp() {
  // -mindepth 1 leaves the root folder's own time as it was, and -h sets a link's own time rather
  // than its target's.
  RunPeer("find " + ShellQuote(root_) + " -mindepth 1 -exec touch -h -d " + ShellQuote(kSourceStamp) + " {} +");
}

std::map<std::string, ListedNode> ParseIsoinfoListing(const std::string &listing) {
  // Each heading sets the prefix for the rows below it. The trailing slash is dropped, so the
  // root's rows become "/NAME".
  static const std::regex heading(R"(^Directory listing of (.*)/\s*$)");
  // Groups: 1 is the type letter, 2 the size, 3 to 5 month, day and year, and 6 the name after the
  // bracketed pair.
  static const std::regex entry(
      R"(^([-d])\S*\s+\d+\s+\d+\s+\d+\s+(\d+)\s+(\w{3})\s+(\d+)\s+(\d{4})\s+\[\s*\d+\s+\d+\]\s\s(.*?)\s?$)");
  static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::map<std::string, ListedNode> rows;
  std::istringstream in(listing);
  std::string line, folder;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, heading)) {
      folder = m[1];
      continue;
    }
    if (!std::regex_match(line, m, entry))
      continue;
    std::string name = m[6];
    if (name == "." || name == "..")
      continue;
    // "FILE.TXT;1" becomes "FILE.TXT", while a name that is only ";1" is kept.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ";1") == 0)
      name.resize(name.size() - 2);
    ListedNode row;
    row.folder = m[1] == "d";
    row.size = row.folder ? 0 : std::stoull(m[2]);
    int month = 0;
    for (int i = 0; i < 12; ++i)
      if (m[3] == months[i])
        month = i + 1;
    char date[16];
    // "Mar 4 2021" gives "2021-03-04"; a month name not in the table gives month 00.
    std::snprintf(date, sizeof date, "%s-%02d-%02d", m[5].str().c_str(), month, std::stoi(m[4]));
    row.date = date;
    rows[folder + "/" + name] = row;
  }
  return rows;
}

std::map<std::string, ListedNode> ParseSevenZipListing(const std::string &listing) {
  std::map<std::string, ListedNode> rows;
  std::istringstream in(listing);
  std::string line, path;
  bool entries = false;
  ListedNode row;
  // Called at each new "Path = " line and once after the loop, so the last entry is not lost.
  auto flush = [&]() {
    if (!path.empty())
      rows["/" + path] = row;
    path.clear();
    row = ListedNode();
  };
  while (std::getline(in, line)) {
    // Lines before the dashes describe the archive itself, whose own "Path = " would otherwise
    // become an entry.
    if (line == "----------") {
      entries = true;
      continue;
    }
    if (!entries)
      continue;
    auto value = [&](const char *key) -> const char * {
      size_t n = std::strlen(key);
      return line.compare(0, n, key) == 0 ? line.c_str() + n : nullptr;
    };
    if (const char *v = value("Path = ")) {
      flush();
      path = v;
    } else if (const char *v = value("Folder = ")) {
      row.folder = *v == '+';
    } else if (const char *v = value("Size = ")) {
      // An empty size gives 0 instead of letting stoull throw.
      row.size = *v ? std::stoull(v) : 0;
    } else if (const char *v = value("Modified = ")) {
      row.date = std::string(v).substr(0, 19);
    }
  }
  flush();
  for (auto &[p, r] : rows)
    if (r.folder)
      r.size = 0;
  return rows;
}

std::string PseudoRandomBytes(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  // Seed 0 starts from 1 rather than from zero, a state the shift-xor steps would never leave.
  uint32_t x = seed * 2654435761u + 1;
  for (char &c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return bytes;
}

} // namespace testsupport
