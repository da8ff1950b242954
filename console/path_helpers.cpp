/*
 * Turns command-line text into paths. It strips quotes, cuts image paths into components in place
 * and walks them down from the root, and lists local names that match a wildcard in the last
 * component.
 */
#include "console/path_helpers.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/directory.h"
#include "engine/image/wildcard.h"

_bufferPtr<char> UnquoteArgument(const char *text) {
  if (!text)
    text = "";
  const char *begin = text;
  size_t length = std::strlen(text);
  if (*text == '"') {
    begin = text + 1;
    const char *close = std::strchr(begin, '"');
    // With an unclosed quote the rest of the text is kept, so "\"a b" gives "a b".
    length = close ? size_t(close - begin) : std::strlen(begin);
  }
  _bufferPtr<char> result(int(length) + 1);
  std::memcpy(result.GetData(), begin, length);
  result[int(length)] = 0;
  return result;
}

bool SplitPath(char *path, _Array<char *> &list) {
  if (*path == '"') {
    ++path;
    // Unlike UnquoteArgument, this cuts at the last quote, not the first.
    char *close = std::strrchr(path, '"');
    if (!close)
      return false;
    *close = 0;
  }
  if (IsImagePathSeparator(*path))
    ++path;
  if (*path == 0)
    return true;
  list.Clear();
  for (;;) {
    char *end = path;
    while (*end && !IsImagePathSeparator(*end))
      ++end;
    if (end == path)
      return false; // a doubled or trailing separator
    // last is read before the separator is overwritten with 0. For example "a\b" gives "a" and
    // "b", while "a\\b" fails on its empty component.
    const bool last = *end == 0;
    *end = 0;
    list.Add(path);
    if (last)
      return true;
    path = end + 1;
  }
}

OrvekISONodeTree *FindFolderByPath(OrvekISOControl *image, const char *path) {
  if (!image || !image->Root || !path)
    return nullptr;
  // SplitPath writes zeros into its text, so it works on a copy; the components point into copy,
  // which lives until the walk ends.
  std::string copy = path;
  _Array<char *> components(16);
  if (!SplitPath(copy.data(), components))
    return nullptr;
  OrvekISONodeTree *folder = image->Root;
  for (char *name : components) {
    OrvekISONodeObject *child = folder->FindChild(name);
    if (!child || !child->IsFolder())
      return nullptr;
    folder = static_cast<OrvekISONodeTree *>(child);
  }
  return folder;
}

std::string LocalEntryName(const std::string &path) {
  std::string text = path;
  // A lone "/" is kept whole, so "/" gives "/" and "dir//" gives "dir".
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  const std::string::size_type slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

LocalMatches FindLocalMatches(const std::string &path) {
  LocalMatches found;
  const std::string::size_type slash = path.find_last_of('/');
  found.prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string pattern = path.substr(found.prefix.size());
  // A path that ends in '/' has an empty pattern and matches nothing.
  if (pattern.empty())
    return found;
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed gives no names, just as a pattern with no match does.
  if (!platform::ListDirectory(found.prefix.empty() ? "." : found.prefix, entries))
    return found;
  for (const platform::DirEntry &entry : entries)
    if (MatchWildcard(pattern.c_str(), entry.name.c_str()))
      found.names.push_back(entry.name);
  std::sort(found.names.begin(), found.names.end());
  return found;
}
