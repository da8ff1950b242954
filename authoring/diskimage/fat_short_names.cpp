// 8.3 names for long names: a legal 8.3 name is kept as it is; any other
// gets a basis of legal characters and a numeric tail. Siblings generated
// with one prefix share a set of the tail digits they took, and every
// candidate is checked against the short name of every sibling, those read
// from the image included, so two entries never share a short name.
#include <algorithm>
#include <cstring>
#include <string>

#include "Torvekfatimage.h"
#include "platform/text.h"

namespace {

// Legal upper-case characters of part of a long name: blanks and dots are
// dropped, each other illegal character (or UTF-8 sequence) becomes '_'.
std::string LegalPart(const std::string &text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    const unsigned char c = uint8_t(platform::AsciiUpper(text[i]));
    if (c == ' ' || c == '.')
      continue;
    if ((c & 0xC0) == 0x80) // inside a UTF-8 sequence: its lead already gave '_'
      continue;
    out += IsShortNameChar(c) ? char(c) : '_';
  }
  return out;
}

bool SameShortName(const char *a, const char *b) {
  uint8_t packedA[11], packedB[11];
  PackShortName(a, packedA);
  PackShortName(b, packedB);
  return std::memcmp(packedA, packedB, 11) == 0;
}

bool HasDigit(const _bufferPtr<unsigned short> &set, int digit) {
  return set.GetSize() > 0 && (set[0] & (1u << digit));
}

} // namespace

void OrvekFATTreeObject::MakeShortName(const char *longName, _bufferPtr<char> &shortName,
                                       _bufferPtr<unsigned short> &tailSet, const OrvekDIObject *self) {
  const std::string name = longName ? longName : "";
  auto taken = [&](const std::string &candidate) {
    for (OrvekDIObject *child : Children)
      if (child != self && child->ShortName.GetData()[0] &&
          SameShortName(child->ShortName.GetData(), candidate.c_str()))
        return true;
    return false;
  };
  if (IsLegalShortName(name.c_str(), true) && !taken(name)) {
    shortName.Assign(name.c_str());
    tailSet = _bufferPtr<unsigned short>(0);
    return;
  }

  // The extension follows the last dot; leading dots and blanks start none.
  const std::string body = name.substr(std::min(name.find_first_not_of(". "), name.size()));
  const size_t dot = body.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < body.size();
  const std::string extension = hasExtension ? LegalPart(body.substr(dot + 1), 3) : "";
  std::string basis = LegalPart(hasExtension ? body.substr(0, dot) : body, 8);
  if (basis.empty())
    basis.push_back('_');
  std::string suffix;
  if (!extension.empty())
    suffix.append(".").append(extension);

  for (unsigned number = 0; number < 100000; ++number) {
    const std::string numberText = number ? std::to_string(number) : "";
    const size_t room = 8 - 2 - numberText.size(); // '~' and the digit
    std::string prefix = basis.substr(0, room);
    prefix.append("~").append(numberText);

    // A sibling generated with the same prefix and extension lends its set.
    _bufferPtr<unsigned short> set(0);
    for (OrvekDIObject *child : Children) {
      const std::string other = child->ShortName.GetData();
      if (child == self || child->TailSet.GetSize() == 0 || other.size() != prefix.size() + 1 + suffix.size())
        continue;
      if (platform::AsciiEqualNoCase(other.substr(0, prefix.size()), prefix) &&
          platform::AsciiEqualNoCase(other.substr(prefix.size() + 1), suffix)) {
        set = child->TailSet;
        break;
      }
    }
    if (set.GetSize() == 0)
      set = _bufferPtr<unsigned short>(1);
    for (int digit = 0; digit < 10; ++digit) {
      if (HasDigit(set, digit))
        continue;
      std::string candidate = prefix;
      candidate.push_back(char('0' + digit));
      candidate.append(suffix);
      set[0] = uint16_t(set[0] | (1u << digit));
      if (taken(candidate))
        continue; // an entry read from the image holds it: the digit counts as used
      shortName.Assign(candidate.c_str());
      tailSet = set;
      return;
    }
  }
  shortName.Assign(""); // unreachable for a folder of at most 65536 entries
  tailSet = _bufferPtr<unsigned short>(0);
}

void OrvekFATTreeObject::ReleaseTail(const char *shortName, _bufferPtr<unsigned short> &tailSet) {
  if (tailSet.GetSize() == 0 || !shortName || !shortName[0])
    return;
  const char *dot = std::strchr(shortName, '.');
  const char c = dot ? (dot > shortName ? dot[-1] : 0) : shortName[std::strlen(shortName) - 1];
  if (c >= '0' && c <= '9')
    tailSet[0] = uint16_t(tailSet[0] & ~(1u << (c - '0')));
}
