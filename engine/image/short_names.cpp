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

#include "engine/image/Torvekisoobjtree.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxBaseLength = 8;
constexpr size_t kMaxStemLength = 6;
constexpr int kDigits = 10;
constexpr uint16_t kAllDigits = (1u << kDigits) - 1;

// The leading part of text of at most n bytes, cut on a character boundary.
std::string Leading(const std::string &text, size_t n) { return text.substr(0, platform::Utf8PrefixLength(text, n)); }

std::string WithExtension(const std::string &base, const std::string &extension) {
  return extension.empty() ? base : base + "." + extension;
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

// The lowest digit d for which prefix + d [+ "." + extension] is free: its
// group has not handed d out and no sibling is called that; -1 when none
// is. group gets the group's mask when the group has members: the children
// whose 8.3 name is one of the ten names, who all share that mask.
int FreeDigit(const SiblingNames &names, const std::string &prefix, const std::string &extension,
              const _bufferPtr<unsigned short> *&group) {
  group = nullptr;
  std::string candidate = platform::AsciiUpper(prefix);
  const size_t digitAt = candidate.size();
  candidate += '0';
  if (!extension.empty())
    candidate.append(".").append(platform::AsciiUpper(extension));
  uint16_t taken = 0;
  for (int d = 0; d < kDigits; ++d) {
    if (group && ((*group)[0] & (1u << d)))
      continue; // handed out: in use whoever is called so
    candidate[digitAt] = char('0' + d);
    const SiblingNames::Holders holders = names.Look(candidate);
    if (holders.Taken)
      taken = uint16_t(taken | (1u << d));
    if (!group)
      group = holders.Mask;
    // Once the mask is known, the digits looked at so far are decided; a
    // full counter usually shows at its first name.
    if (group) {
      const uint16_t inUse = uint16_t(taken | (*group)[0]);
      for (int e = 0; e <= d; ++e)
        if (!(inUse & (1u << e)))
          return e;
      if ((inUse & kAllDigits) == kAllDigits)
        return -1;
    }
  }
  for (int d = 0; d < kDigits; ++d)
    if (!(taken & (1u << d)))
      return d;
  return -1;
}

// Counters of `width` digits: none for width 0, else 10^(width-1) up to
// 10^width - 1.
void CounterRange(size_t width, uint32_t &first, uint32_t &last) {
  first = 0;
  last = 0;
  for (size_t i = 0; i < width; ++i) {
    first = i == 0 ? 1 : first * 10;
    last = last * 10 + 9;
  }
}

} // namespace

int OrvekISONodeTree::MakeShortName(const char *longName, _bufferPtr<char> &out, _bufferPtr<unsigned short> &digits,
                                    const OrvekISONodeObject *self) const {
  SiblingNames &names = IndexedNames();
  // A child being renamed is not compared with itself.
  const bool lifted = self && names.Remove(self);
  const int made = MakeShortNameAmongChildren(longName, out, digits);
  if (lifted)
    names.Add(self, self->Name.GetData());
  return made;
}

int OrvekISONodeTree::MakeShortNameAmongChildren(const char *longName, _bufferPtr<char> &out,
                                                 _bufferPtr<unsigned short> &digits) const {
  SiblingNames &names = childNames_;
  const std::string name = longName ? longName : "";

  size_t stemPosition = kMaxBaseLength;
  const bool fits = FitsEightThree(name, stemPosition);
  // A name that fits is kept, unless a sibling's short name already is it.
  if (fits && !names.Look(platform::AsciiUpper(name)).Taken) {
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

  // Counters are tried from 0 up, lowest free digit first. The counters of
  // one width form a band shared by every stem with the same lead; the band
  // remembers which counters are full, so no counter is tried twice while
  // nothing of it was given up.
  for (size_t width = 0; width <= kMaxStemLength; ++width) {
    // STEM + '~' + counter digits + one digit stay within eight characters.
    const std::string lead = Leading(stem, kMaxStemLength - width);
    const _bufferPtr<unsigned short> *group = nullptr;
    int free = -1;
    uint32_t counter = 0;
    const auto tryCounter = [&](uint32_t at) {
      counter = at;
      free = FreeDigit(names, lead + "~" + (width == 0 ? "" : std::to_string(at)), extension, group);
      return free >= 0;
    };
    if (width == 0) {
      // A single counter: nothing to remember.
      if (!tryCounter(0))
        continue;
    } else {
      uint32_t first = 0, last = 0;
      CounterRange(width, first, last);
      SiblingNames::Band &band = names.BandAt(SiblingNames::BandKey(lead, width, extension), first);
      for (auto at = band.Freed.begin(); free < 0 && at != band.Freed.end();)
        at = tryCounter(*at) ? at : band.Freed.erase(at);
      while (free < 0 && band.Frontier <= last && !tryCounter(band.Frontier))
        ++band.Frontier;
      if (free < 0)
        continue;
    }

    if (group) {
      digits = *group;
    } else {
      digits = _bufferPtr<unsigned short>(1);
      digits[0] = 0;
    }
    digits[0] = uint16_t(digits[0] | (1u << free));
    const std::string counterDigits = width == 0 ? "" : std::to_string(counter);
    out.Assign(WithExtension(lead + "~" + counterDigits + char('0' + free), extension).c_str());
    return 1;
  }
  // Past a million counters of one lead the name is kept as it is.
  out.Assign(name.c_str());
  return 0;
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
