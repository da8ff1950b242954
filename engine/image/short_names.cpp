// 8.3 names of a folder's children, and the name orders of the writers.
//
// A long name that does not fit 8.3 becomes STEM~d.EXT. Names made from the
// same stem and extension form a group that shares one 16-bit mask of the
// digits in use (held by every member's ShortNameDigits), so a removed
// member's digit is taken again by the next name of its group. When ten
// digits are in use the counter grows (STEM~1d, STEM~2d, ...) and the stem is
// shortened so that the name stays within eight characters.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Torvekisoobjtree.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxBaseLength = 8;
constexpr size_t kMaxStemLength = 6;
constexpr int kDigits = 10;

// The leading part of text of at most n bytes, cut on a character boundary.
std::string Leading(const std::string &text, size_t n) { return text.substr(0, platform::Utf8PrefixLength(text, n)); }

std::string WithExtension(const std::string &base, const std::string &extension) {
  return extension.empty() ? base : base + "." + extension;
}

// The group a made short name belongs to: its text with the digit in front
// of the extension taken out, upper-cased. Empty when it has no such digit.
std::string GroupKey(const std::string &shortName) {
  const std::string::size_type dot = shortName.rfind('.');
  const std::string base = dot == std::string::npos ? shortName : shortName.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : shortName.substr(dot + 1);
  if (base.empty() || base.back() < '0' || base.back() > '9')
    return "";
  return platform::AsciiUpper(base.substr(0, base.size() - 1)) + "|" + platform::AsciiUpper(extension);
}

// Whether the name fits 8.3 as it is: it ends within its first eight
// characters, or its first '.' there leaves at most three behind.
bool FitsEightThree(const std::string &name, size_t &stemPosition) {
  stemPosition = kMaxBaseLength;
  for (size_t i = 0; i <= kMaxBaseLength; ++i) {
    if (i >= name.size())
      return true;
    if (name[i] == '.') {
      stemPosition = i;
      return name.size() - i - 1 <= 3;
    }
  }
  return false;
}

} // namespace

int OrvekISONodeTree::MakeShortName(const char *longName, _bufferPtr<char> &out,
                                    _bufferPtr<unsigned short> &digits, const OrvekISONodeObject *self) const {
  const std::string name = longName ? longName : "";

  // What the siblings' names already take, and the groups they form (the
  // first member in attach order speaks for its group).
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, _bufferPtr<unsigned short>> groups;
  for (const OrvekISONodeObject *child : Children) {
    if (child == self)
      continue;
    const std::string shortName = child->ShortName.GetData();
    taken.insert(platform::AsciiUpper(shortName));
    taken.insert(platform::AsciiUpper(child->Name.GetData()));
    if (!shortName.empty() && child->ShortNameDigits.GetSize() > 0) {
      const std::string key = GroupKey(shortName);
      if (!key.empty())
        groups.emplace(key, child->ShortNameDigits);
    }
  }

  size_t stemPosition = kMaxBaseLength;
  const bool fits = FitsEightThree(name, stemPosition);
  // A name that fits is kept, unless a sibling's short name already is it.
  if (fits && !taken.count(platform::AsciiUpper(name))) {
    out.Assign(name.c_str());
    // It belongs to no group now; a group it left gets its digit back from
    // the caller, through the reference the caller kept.
    digits = _bufferPtr<unsigned short>(0);
    return 0;
  }
  if (fits) {
    const std::string::size_type dot = name.find('.');
    stemPosition = dot != std::string::npos && dot <= kMaxBaseLength ? dot : kMaxBaseLength;
  }

  std::string extension;
  const std::string::size_type lastDot = name.rfind('.');
  if (lastDot != std::string::npos && lastDot >= stemPosition)
    extension = Leading(name.substr(lastDot + 1), 3);
  const std::string stem = Leading(name, std::min(stemPosition, kMaxStemLength));

  for (unsigned counter = 0;; ++counter) {
    const std::string counterDigits = counter == 0 ? "" : std::to_string(counter);
    // STEM + '~' + counter digits + one digit stay within eight characters.
    if (counterDigits.size() > kMaxStemLength) {
      out.Assign(name.c_str());
      return 0;
    }
    const std::string prefix = Leading(stem, kMaxStemLength - counterDigits.size()) + "~" + counterDigits;

    unsigned short inUse = 0;
    const auto group = groups.find(platform::AsciiUpper(prefix) + "|" + platform::AsciiUpper(extension));
    if (group != groups.end())
      inUse = group->second[0];
    // Digits whose name a sibling already carries are passed over too.
    for (int d = 0; d < kDigits; ++d)
      if (taken.count(platform::AsciiUpper(WithExtension(prefix + char('0' + d), extension))))
        inUse |= uint16_t(1u << d);
    int free = -1;
    for (int d = 0; d < kDigits && free < 0; ++d)
      if (!(inUse & (1u << d)))
        free = d;
    if (free < 0)
      continue;

    if (group != groups.end()) {
      digits = group->second;
    } else {
      digits = _bufferPtr<unsigned short>(1);
      digits[0] = 0;
    }
    digits[0] = uint16_t(digits[0] | (1u << free));
    out.Assign(WithExtension(prefix + char('0' + free), extension).c_str());
    return 1;
  }
}

void OrvekISONodeTree::ReleaseShortNameDigit(const char *shortName, _bufferPtr<unsigned short> &mask) {
  if (mask.GetSize() == 0 || !shortName || !*shortName)
    return;
  const std::string name = shortName;
  const std::string::size_type dot = name.rfind('.');
  const size_t at = dot == std::string::npos ? name.size() - 1 : (dot == 0 ? std::string::npos : dot - 1);
  if (at == std::string::npos)
    return;
  const char digit = name[at];
  if (digit >= '0' && digit <= '9')
    mask[0] = uint16_t(mask[0] & ~(1u << (digit - '0')));
}

namespace {

int CompareUpper(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(platform::AsciiUpper(*a));
    const unsigned char y = static_cast<unsigned char>(platform::AsciiUpper(*b));
    if (x != y || x == 0)
      return int(x) - int(y);
  }
}

} // namespace

int OrvekISONodeTree::CompareShortNames(const OrvekISONodeObject *a, const OrvekISONodeObject *b) {
  return CompareUpper(a->ShortName.GetData(), b->ShortName.GetData());
}

int OrvekISONodeTree::CompareLongNames(const OrvekISONodeObject *a, const OrvekISONodeObject *b) {
  return CompareUpper(a->Name.GetData(), b->Name.GetData());
}
