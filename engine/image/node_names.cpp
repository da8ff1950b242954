// How nodes are named and shown: paths inside the image, names at the ISO
// level, name case and the date text.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "platform/text.h"

std::string GetNodePath(const OrvekISONodeObject *node, bool isoNames) {
  std::vector<const OrvekISONodeObject *> chain;
  // The loop stops before the root, whose name never enters the path, so the root itself gives an
  // empty chain.
  for (const OrvekISONodeObject *at = node; at && at->GetParent(); at = at->GetParent())
    chain.push_back(at);
  if (chain.empty())
    return "\\";
  std::string path;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    path += '\\';
    path += isoNames ? GetIsoLevelName(*at).GetData() : (*at)->Name.GetData();
  }
  return path;
}

_bufferPtr<char> GetIsoLevelName(const OrvekISONodeObject *node) {
  const int level = node->Image->IsoLevel;
  // At level 0 the short name is used; the parent's NameChildren runs before ShortName is read,
  // and a node without a parent reads ShortName as it stands.
  if (level <= 0) {
    if (const OrvekISONodeTree *parent = node->GetParent())
      parent->NameChildren();
    return MakeText(node->ShortName.GetData());
  }
  const std::string name = node->Name.GetData();
  // Level 1 keeps at most 31 bytes of the name and higher levels 207.
  return MakeText(name.substr(0, platform::Utf8PrefixLength(name, level == 1 ? 31 : 207)));
}

_bufferPtr<char> ConvertNameCase(const OrvekISONodeObject *node, const char *text) {
  // The writers ask once per name: one copy, converted in place.
  _bufferPtr<char> out = MakeText(text);
  const int nameCase = node->Image->NameCase;
  // NameCase 1 leaves the text as it is, 2 lowercases ASCII letters, and any other value
  // uppercases them.
  if (nameCase != 1)
    for (char *c = out.GetData(); *c; ++c)
      *c = nameCase == 2 ? platform::AsciiLower(*c) : platform::AsciiUpper(*c);
  return out;
}

_bufferPtr<char> FormatNodeDate(const OrvekISONodeObject *node) {
  const uint8_t *d = node->Date;
  // A date whose year, month, day, hour and minute bytes are all zero counts as unset and shows as
  // empty text.
  if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0 && d[4] == 0)
    return MakeText("");
  char text[32];
  // The year byte counts from 1900; seconds and the Greenwich offset are not shown.
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d", d[0] + 1900, d[1], d[2], d[3], d[4]);
  return MakeText(text);
}
