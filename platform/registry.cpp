/*
 * Keeps the settings store as line-based text. ParseRegistry and FormatRegistry convert between
 * that text and the key map, and Escape and Unescape keep line breaks and backslashes inside one
 * line. LoadRegistry and SaveRegistry move the whole map between memory and the file at
 * RegistryPath. Saving writes a temp file beside the target, syncs it and renames it over the old
 * file, so a reader finds either the old text or the new.
 */
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace platform {

namespace {

// Values are named by the characters a key or value name may hold in the
// file: everything but the line break, and for names also not '='.
std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// A backslash before any character other than n or r yields that character itself. A backslash at
// the very end is kept as it is.
std::string Unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ParseNumber(const std::string &digits, uint32_t &out) {
  if (digits.empty() || digits.size() > 10)
    return false;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + uint64_t(c - '0');
  }
  // Ten digits can exceed 32 bits: "4294967296" passes the length check and is rejected here.
  if (value > 0xFFFFFFFFu)
    return false;
  out = uint32_t(value);
  return true;
}

// Makes every folder of path's parent chain (mode 0700 for new ones).
void MakeParents(const std::string &path) {
  // The search starts at index 1, so a leading '/' is never passed to mkdir. Every mkdir failure
  // is ignored, an existing folder included.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

} // namespace

RegistryKeys ParseRegistry(const std::string &input) {
  RegistryKeys keys;
  // A line cut by this bound is read as far as it goes, or skipped if the cut leaves it malformed.
  const std::string text = input.substr(0, kMaxRegistryBytes);
  std::map<std::string, RegistryValue> *current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // A repeated header reopens the same key, so its values merge. Value lines before the first
      // header are dropped because current is still null.
      current = &keys[Unescape(line.substr(1, line.size() - 2))];
      continue;
    }
    size_t equals = line.find('=');
    // A value line is a name, '=', a type letter, ':' and the body. For "a=d:5", equals is 1,
    // line[2] is 'd', line[3] is ':' and the body is "5".
    if (current == nullptr || equals == std::string::npos || equals == 0 || line.size() < equals + 3 ||
        line[equals + 2] != ':')
      continue;
    RegistryValue value;
    const std::string body = line.substr(equals + 3);
    if (line[equals + 1] == 'd') {
      if (!ParseNumber(body, value.Number))
        continue;
    } else if (line[equals + 1] == 's') {
      value.IsNumber = false;
      value.Text = Unescape(body);
    } else {
      continue;
    }
    const std::string name = Unescape(line.substr(0, equals));
    if (name.find('=') != std::string::npos)
      continue; // the file form cannot hold such a name
    (*current)[name] = value;
  }
  return keys;
}

std::string FormatRegistry(const RegistryKeys &keys) {
  std::string out;
  for (const auto &[key, values] : keys) {
    out += "[" + Escape(key) + "]\n";
    for (const auto &[name, value] : values) {
      // A line that opens with '[' reads as a key header when it also ends
      // with ']' (a text value can): the escaped bracket reads as the name's.
      if (!name.empty() && name.front() == '[')
        out += '\\';
      out += Escape(name) + (value.IsNumber ? "=d:" + std::to_string(value.Number) : "=s:" + Escape(value.Text));
      out += "\n";
    }
  }
  return out;
}

std::string RegistryPath() {
  if (const char *file = std::getenv("ORVEK_REGISTRY"); file && *file)
    return file;
  if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/OrvekISO/registry";
  const char *home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/OrvekISO/registry";
}

RegistryKeys LoadRegistry() {
  File file;
  if (!file.Open(RegistryPath(), OpenMode::Read))
    return {};
  std::string text(kMaxRegistryBytes, '\0');
  text.resize(file.Read(text.data(), text.size()));
  return ParseRegistry(text);
}

bool SaveRegistry(const RegistryKeys &keys) {
  const std::string path = RegistryPath();
  MakeParents(path);
  // The process id in the temp name keeps two processes that save at once from sharing one temp
  // file.
  const std::string temp = path + ".new." + std::to_string(getpid());
  const std::string text = FormatRegistry(keys);
  {
    File file;
    if (!file.Open(temp, OpenMode::CreateTruncate))
      return false;
    // The text is synced before the rename, so the file renamed into place already holds it. On
    // failure the temp file is removed and the old store stays.
    if (file.Write(text.data(), text.size()) != text.size() || !file.Sync()) {
      file.Close();
      unlink(temp.c_str());
      return false;
    }
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

} // namespace platform
