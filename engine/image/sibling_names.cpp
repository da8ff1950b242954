#include "sibling_names.h"

#include "image_node.h"
#include "platform/text.h"

namespace {

// Counter widths run from none (STEM~d) to six digits (~dddddd + d).
constexpr size_t kMaxCounterWidth = 6;

// Splits name into prefix, digit and extension the way an 8.3 name is made
// of them: the text behind its last '.' is the extension, the character
// in front of that '.' (or the last one) the digit. False when that
// character is not a digit.
bool SplitAtDigit(const std::string &name, std::string &prefix, std::string &extension) {
  const std::string::size_type dot = name.rfind('.');
  const std::string::size_type baseEnd = dot == std::string::npos ? name.size() : dot;
  if (baseEnd == 0 || name[baseEnd - 1] < '0' || name[baseEnd - 1] > '9')
    return false;
  prefix = name.substr(0, baseEnd - 1);
  extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  return true;
}

} // namespace

std::string SiblingNames::GroupKey(const std::string &prefix, const std::string &extension) {
  // NUL never occurs in a name, so no two prefix/extension pairs share a key.
  std::string key = platform::AsciiUpper(prefix);
  key += '\0';
  key += platform::AsciiUpper(extension);
  return key;
}

std::string SiblingNames::BandKey(const std::string &lead, size_t width, const std::string &extension) {
  std::string key = platform::AsciiUpper(lead);
  key += '\0';
  key += char('0' + width);
  key += '\0';
  key += platform::AsciiUpper(extension);
  return key;
}

SiblingNames::NameEntry *SiblingNames::Use(const std::string &upperName) {
  NameEntry &entry = *names_.try_emplace(upperName).first;
  ++entry.second.uses;
  return &entry;
}

void SiblingNames::Unuse(NameEntry *entry) {
  if (--entry->second.uses != 0)
    return;
  const std::string name = entry->first;
  names_.erase(name);
  MayHaveRoom(name);
}

void SiblingNames::Add(const OrvekISONodeObject *child, const char *longName) {
  if (!child)
    return;
  Remove(child);
  Registration registration;
  registration.longName = Use(platform::AsciiUpper(longName ? longName : ""));
  NameUse &longUse = registration.longName->second;
  longUse.only = ++longUse.longUses == 1 ? child : nullptr;

  const std::string shortName = child->ShortName.GetData();
  registration.shortName = Use(platform::AsciiUpper(shortName));
  std::string prefix, extension;
  if (!shortName.empty() && child->ShortNameDigits.GetSize() > 0 && SplitAtDigit(shortName, prefix, extension)) {
    GroupEntry &group = *groups_.try_emplace(GroupKey(prefix, extension)).first;
    // The first member speaks for its group; members share one mask anyway.
    if (group.second.members++ == 0)
      group.second.mask = child->ShortNameDigits;
    registration.group = &group;
  }
  children_.emplace(child, registration);
}

void SiblingNames::Remove(const OrvekISONodeObject *child) {
  const auto found = children_.find(child);
  if (found == children_.end())
    return;
  const Registration registration = found->second;
  children_.erase(found);

  NameUse &longUse = registration.longName->second;
  --longUse.longUses;
  longUse.only = nullptr; // which child is left is found again when asked
  if (registration.group) {
    const std::string shortName = registration.shortName->first;
    if (--registration.group->second.members == 0)
      groups_.erase(registration.group->first);
    // Its digit goes back to the group now or when the caller releases it.
    MayHaveRoom(shortName);
  }
  Unuse(registration.longName);
  Unuse(registration.shortName);
}

void SiblingNames::Clear() {
  names_.clear();
  groups_.clear();
  children_.clear();
  bands_.clear();
}

uint32_t SiblingNames::LongNameUses(const std::string &upperName, const OrvekISONodeObject *&only) const {
  only = nullptr;
  const auto found = names_.find(upperName);
  if (found == names_.end())
    return 0;
  only = found->second.longUses == 1 ? found->second.only : nullptr;
  return found->second.longUses;
}

void SiblingNames::NoteOnlyHolder(const std::string &upperName, const OrvekISONodeObject *child) {
  const auto found = names_.find(upperName);
  if (found != names_.end() && found->second.longUses == 1)
    found->second.only = child;
}

const _bufferPtr<unsigned short> *SiblingNames::Group(const std::string &key) const {
  const auto found = groups_.find(key);
  return found == groups_.end() ? nullptr : &found->second.mask;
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
  // A made name is lead + "~" + counter + digit [+ "." + extension], with
  // the counter written without leading zeros.
  std::string prefix, extension;
  if (!SplitAtDigit(upperName, prefix, extension))
    return;
  if (upperName.find('.') != std::string::npos && extension.empty())
    return;
  const std::string::size_type tilde = prefix.rfind('~');
  if (tilde == std::string::npos)
    return;
  const std::string counter = prefix.substr(tilde + 1);
  if (counter.size() > kMaxCounterWidth || (!counter.empty() && counter[0] == '0') ||
      counter.find_first_not_of("0123456789") != std::string::npos)
    return;
  const auto band = bands_.find(BandKey(prefix.substr(0, tilde), counter.size(), extension));
  if (band == bands_.end())
    return;
  const uint32_t value = counter.empty() ? 0 : uint32_t(std::stoul(counter));
  if (value < band->second.Frontier)
    band->second.Freed.insert(value);
}
