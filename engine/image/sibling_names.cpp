#include "engine/image/sibling_names.h"

#include "engine/image/image_node.h"
#include "platform/text.h"

namespace {

// Counters of one lead run from none (STEM~d) to six digits (~dddddd + d).
constexpr size_t kMaxCounterWidth = 6;
constexpr size_t kNoSlot = size_t(-1);

// FNV-1a of an upper-cased name, folded to 32 bits.
uint32_t NameHash(const std::string &upperName) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : upperName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return uint32_t(hash ^ (hash >> 32));
}

// Whether text, upper-cased, is upperName. Runs for every name a lookup
// finds, so the ASCII rule of platform::AsciiUpper is applied in line.
bool EqualsUpper(const char *text, const std::string &upperName) {
  for (const char wanted : upperName) {
    const char c = *text++;
    if (c == 0 || (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != wanted)
      return false;
  }
  return *text == 0;
}

} // namespace

std::string SiblingNames::BandKey(const std::string &lead, size_t width, const std::string &extension) {
  // NUL never occurs in a name, so no two leads and extensions share a key.
  std::string key = platform::AsciiUpper(lead);
  key += '\0';
  key += char('0' + width);
  key += '\0';
  key += platform::AsciiUpper(extension);
  return key;
}

void SiblingNames::Insert(const Slot &slot) {
  if ((used_ + 1) * 4 > slots_.size() * 3) {
    std::vector<Slot> old(slots_.size() < 8 ? 16 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot &kept : old)
      if (kept.child)
        Insert(kept);
  }
  const size_t mask = slots_.size() - 1;
  size_t i = slot.hash & mask;
  while (slots_[i].child)
    i = (i + 1) & mask;
  slots_[i] = slot;
  ++used_;
}

void SiblingNames::EraseAt(size_t i) {
  const size_t mask = slots_.size() - 1;
  // A later slot of the run moves into the gap unless its home lies
  // cyclically within (gap, its place], where the gap would hide it.
  for (size_t j = (i + 1) & mask; slots_[j].child; j = (j + 1) & mask) {
    const size_t home = slots_[j].hash & mask;
    const bool staysReachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!staysReachable) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot();
  --used_;
}

size_t SiblingNames::Find(const OrvekISONodeObject *child, uint32_t hash, uint32_t kinds) const {
  if (slots_.empty())
    return kNoSlot;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].child; i = (i + 1) & mask)
    if (slots_[i].child == child && slots_[i].hash == hash && slots_[i].kinds == kinds)
      return i;
  return kNoSlot;
}

void SiblingNames::Add(const OrvekISONodeObject *child, const char *longName) {
  const std::string upperLong = platform::AsciiUpper(longName ? longName : "");
  const std::string upperShort = platform::AsciiUpper(child->ShortName.GetData());
  if (upperLong == upperShort) {
    Insert({child, NameHash(upperLong), kLongName | kShortName});
  } else {
    Insert({child, NameHash(upperLong), kLongName});
    Insert({child, NameHash(upperShort), kShortName});
  }
  ++children_;
}

bool SiblingNames::Remove(const OrvekISONodeObject *child) {
  const std::string longName = platform::AsciiUpper(child->Name.GetData());
  const std::string shortName = platform::AsciiUpper(child->ShortName.GetData());
  bool held = false;
  if (longName == shortName) {
    const size_t both = Find(child, NameHash(longName), kLongName | kShortName);
    if (both != kNoSlot) {
      EraseAt(both);
      held = true;
    }
  } else {
    const size_t longSlot = Find(child, NameHash(longName), kLongName);
    if (longSlot != kNoSlot) {
      EraseAt(longSlot);
      const size_t shortSlot = Find(child, NameHash(shortName), kShortName);
      if (shortSlot != kNoSlot) {
        EraseAt(shortSlot);
        held = true;
      }
    }
  }
  if (!held) {
    // Not where its names say: it was renamed behind the folder's back, or
    // is no child. No slot may outlive it, so look at every slot.
    for (size_t i = 0; i < slots_.size();)
      if (slots_[i].child == child) {
        EraseAt(i);
        held = true;
      } else {
        ++i;
      }
  }
  if (!held)
    return false;
  --children_;
  MayHaveRoom(shortName);
  if (longName != shortName)
    MayHaveRoom(longName);
  return true;
}

void SiblingNames::Clear() {
  slots_ = std::vector<Slot>();
  used_ = 0;
  children_ = 0;
  bands_.clear();
}

SiblingNames::Holders SiblingNames::Look(const std::string &upperName) const {
  Holders holders;
  if (slots_.empty())
    return holders;
  const uint32_t hash = NameHash(upperName);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].child; i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    if (slot.hash != hash)
      continue;
    if ((slot.kinds & kLongName) && EqualsUpper(slot.child->Name.GetData(), upperName)) {
      holders.Taken = true;
      if (holders.LongUses++ == 0)
        holders.AnyLong = slot.child;
    }
    if ((slot.kinds & kShortName) && EqualsUpper(slot.child->ShortName.GetData(), upperName)) {
      holders.Taken = true;
      if (!holders.Mask && slot.child->ShortNameDigits.GetSize() > 0)
        holders.Mask = &slot.child->ShortNameDigits;
    }
  }
  return holders;
}

SiblingNames::Band &SiblingNames::BandAt(const std::string &key, uint32_t first) {
  const auto [at, made] = bands_.try_emplace(key);
  if (made)
    at->second.Frontier = first;
  return at->second;
}

void SiblingNames::MayHaveRoom(const std::string &upperName) {
  if (bands_.empty())
    return;
  // A made name is lead + "~" + counter + digit [+ "." + extension], the
  // counter written without leading zeros; the digit is in front of the
  // last '.' or last.
  const std::string::size_type dot = upperName.rfind('.');
  if (dot != std::string::npos && dot + 1 == upperName.size())
    return;
  const std::string::size_type baseEnd = dot == std::string::npos ? upperName.size() : dot;
  if (baseEnd < 2 || upperName[baseEnd - 1] < '0' || upperName[baseEnd - 1] > '9')
    return;
  const std::string prefix = upperName.substr(0, baseEnd - 1);
  const std::string::size_type tilde = prefix.rfind('~');
  if (tilde == std::string::npos)
    return;
  const std::string counter = prefix.substr(tilde + 1);
  if (counter.empty() || counter.size() > kMaxCounterWidth || counter[0] == '0' ||
      counter.find_first_not_of("0123456789") != std::string::npos)
    return;
  const std::string extension = dot == std::string::npos ? std::string() : upperName.substr(dot + 1);
  const auto band = bands_.find(BandKey(prefix.substr(0, tilde), counter.size(), extension));
  if (band == bands_.end())
    return;
  const uint32_t value = uint32_t(std::stoul(counter));
  if (value < band->second.Frontier)
    band->second.Freed.insert(value);
}
