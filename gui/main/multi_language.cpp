/*
 * Parses a line-based language text into a tree of sections and properties, then sets Qt object
 * properties from that tree and answers text lookups from it. LoadLanguageText cuts the text at
 * each CR, skipping one LF after it, and hands every line to ParseLanguageLine. ParseLanguageLine
 * keeps a stack of open sections: ":+Name" opens or reopens a child section, ":-" closes the
 * innermost, and "a.b = value" sets a property, creating sections for the dotted prefix. Apply
 * walks the tree, matching sections to child objects by object name. The lookups read the same
 * tree and fall back to the given English text.
 */
#include "gui/main/multi_language.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "gui/vcl/property_by_name.h"

namespace {

bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What may follow a section name or an unquoted value.
bool EndsToken(const std::string &line, size_t at) { return at >= line.size() || IsBlank(line[at]) || line[at] == ';'; }

// Advances at past identifier characters and leaves it on the first other one; returns empty when
// at does not start an identifier.
std::string ReadIdent(const std::string &line, size_t &at) {
  const size_t start = at;
  while (at < line.size() && IsIdentChar(line[at]))
    ++at;
  return line.substr(start, at - start);
}

// Only a section named exactly "Columns" becomes the column-applying kind; every other name makes
// a plain section.
std::unique_ptr<OrvekMultiObj> NewSection(const std::string &name) {
  std::unique_ptr<OrvekMultiObj> section =
      name == "Columns" ? std::make_unique<OrvekMultiColumns>() : std::make_unique<OrvekMultiObj>();
  section->Name = name;
  return section;
}

// The child section of that name, created at the end when missing; null when
// the name belongs to a property.
OrvekMultiObj *FindOrAddSection(OrvekMultiObj &parent, const std::string &name) {
  // Reusing an existing section lets a later ":+Name" or dotted path add to it instead of making a
  // duplicate.
  if (OrvekMultiProperty *found = parent.FindChild(name))
    return found->IsSection ? static_cast<OrvekMultiObj *>(found) : nullptr;
  parent.Children.push_back(NewSection(name));
  return static_cast<OrvekMultiObj *>(parent.Children.back().get());
}

// A tail that is empty because from is at or past the end gives false, so "0x" fails as hex.
bool AllOf(const std::string &text, size_t from, bool (*test)(char)) {
  for (size_t i = from; i < text.size(); ++i)
    if (!test(text[i]))
      return false;
  return from < text.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An unquoted value starting at `at`. Numbers that do not fit 32 bits are
// refused rather than wrapped, so a file never sets a different number than
// the one it shows.
bool ReadNumber(const std::string &line, size_t &at, OrvekMultiProperty::ValueType &value) {
  const std::string first = ReadIdent(line, at);
  // A dot after the first run makes a fraction: "1.5" goes through strtod, while "1." or ".5" is
  // refused because one side is empty; errno and the end pointer catch out-of-range and partial
  // parses.
  if (at < line.size() && line[at] == '.') {
    ++at;
    const std::string second = ReadIdent(line, at);
    const std::string whole = first + "." + second;
    if (first.empty() || second.empty())
      return false;
    errno = 0;
    char *end = nullptr;
    const double number = std::strtod(whole.c_str(), &end);
    if (errno != 0 || end != whole.c_str() + whole.size())
      return false;
    value = number;
    return true;
  }
  // A missing value, as in "Name =" at the line end, stores 0.
  if (first.empty()) {
    value = int32_t{0};
    return true;
  }
  if (first.size() > 1 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    // One to eight hex digits may follow the prefix, so "0x" alone or "0x123456789" is refused.
    if (!AllOf(first, 2, IsHexDigit) || first.size() > 10)
      return false;
    value = static_cast<int32_t>(std::strtoul(first.c_str() + 2, nullptr, 16));
    return true;
  }
  // Up to ten decimal digits followed by a range check: "2147483647" is kept and "2147483648"
  // refused; a leading '-' never parses, because it is not an identifier character.
  if (!AllOf(first, 0, IsDigit) || first.size() > 10)
    return false;
  const unsigned long long number = std::strtoull(first.c_str(), nullptr, 10);
  if (number > 0x7FFFFFFFull)
    return false;
  value = static_cast<int32_t>(number);
  return true;
}

bool ReadValue(const std::string &line, size_t at, OrvekMultiProperty::ValueType &value) {
  // A quoted value ends at the first matching quote without a backslash before it, and the
  // backslash stays in the text: 'it\'s' gives it\'s. An unclosed quote fails, and text after the
  // closing quote is not checked.
  if (at < line.size() && (line[at] == '\'' || line[at] == '"')) {
    const char quote = line[at];
    for (size_t end = at + 1; end < line.size(); ++end) {
      if (line[end] == quote && line[end - 1] != '\\') {
        value = line.substr(at + 1, end - at - 1);
        return true;
      }
    }
    return false;
  }
  // An unquoted value must be followed by the line end, a blank or ';', so "12-3" is refused.
  return ReadNumber(line, at, value) && EndsToken(line, at);
}

// Column sections are named by one to three digits, "0" to "999".
bool IsDecimalName(const std::string &name) { return AllOf(name, 0, IsDigit) && name.size() <= 3; }

} // namespace

// A double is printed with "%.15g", so 1.5 gives "1.5"; a section's empty value gives "".
std::string OrvekMultiProperty::ValueText() const {
  if (const auto *text = std::get_if<std::string>(&Value))
    return *text;
  if (const auto *number = std::get_if<int32_t>(&Value))
    return std::to_string(*number);
  if (const auto *fraction = std::get_if<double>(&Value)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", *fraction);
    return buffer;
  }
  return {};
}

// Name and value both reach the setter as text; converting to the property's type is left to
// SetPropertyByName.
bool OrvekMultiProperty::Apply(QObject *object) {
  return vcl::SetPropertyByName(object, QString::fromStdString(Name), QString::fromStdString(ValueText()));
}

OrvekMultiProperty *OrvekMultiObj::FindChild(const std::string &name) const {
  for (const auto &child : Children)
    if (child->Name == name)
      return child.get();
  return nullptr;
}

bool OrvekMultiObj::Apply(QObject *object) {
  if (object == nullptr)
    return true;
  // Properties go to object itself; a child section goes to the descendant findChild finds by that
  // name, and a "Columns" section with no such descendant applies to object. A section that
  // matches neither is skipped, and the result is always true.
  for (const auto &child : Children) {
    if (!child->IsSection) {
      child->Apply(object);
      continue;
    }
    // Only components the object holds can be reached: never the object
    // itself again, and never anything outside it.
    QObject *component = object->findChild<QObject *>(QString::fromStdString(child->Name));
    if (component != nullptr)
      child->Apply(component);
    else if (child->Name == "Columns")
      child->Apply(object);
  }
  return true;
}

bool OrvekMultiColumns::Apply(QObject *object) {
  // The views' column collection is the view itself: the property setter
  // knows "Columns.N.Caption" and checks N against the column count.
  for (const auto &column : Children) {
    // Inside Columns only numbered sections count; properties, other section names and sections
    // nested in a column are ignored.
    if (!column->IsSection || !IsDecimalName(column->Name))
      continue;
    for (const auto &entry : static_cast<OrvekMultiObj *>(column.get())->Children) {
      if (entry->IsSection)
        continue;
      // A section "2" holding "Caption = 'Size'" sets property "Columns.2.Caption" to "Size".
      const QString property = QString::fromStdString("Columns." + column->Name + "." + entry->Name);
      vcl::SetPropertyByName(object, property, QString::fromStdString(entry->ValueText()));
    }
  }
  return true;
}

void OrvekMultiLanguage::Clear() {
  Root.Clear();
  // Strings points into Root's children, so it is reset together with them.
  Strings = nullptr;
}

bool OrvekMultiLanguage::LoadLanguageText(const std::string &text) {
  Clear();
  ErrorCode = 0;
  // ErrorLine is 1-based and grows with each parsed line, so after a failure it names the failing
  // line. Only CR ends a line; a lone LF stays inside it.
  ErrorLine = 1;
  std::vector<OrvekMultiObj *> stack;
  size_t start = 0;
  for (;;) {
    const size_t cr = text.find('\r', start);
    const size_t end = cr == std::string::npos ? text.size() : cr;
    if (end - start > kMaxLine) {
      // Code 1 means a line is too long; parse failures keep the 2 set by ParseLanguageLine.
      // Sections still open at the end are not an error.
      ErrorCode = 1;
      Clear();
      return false;
    }
    if (!ParseLanguageLine(text.substr(start, end - start), stack)) {
      Clear();
      return false;
    }
    ++ErrorLine;
    if (cr == std::string::npos)
      break;
    start = cr + 1;
    if (start < text.size() && text[start] == '\n')
      ++start;
  }
  OrvekMultiProperty *strings = Root.FindChild("Strings");
  // Strings stays null when there is no top-level "Strings" or it is a property.
  Strings = strings && strings->IsSection ? static_cast<OrvekMultiObj *>(strings) : nullptr;
  return true;
}

bool OrvekMultiLanguage::ParseLanguageLine(const std::string &line, std::vector<OrvekMultiObj *> &stack) {
  // Preset to 2 so every early false return reports a syntax error; only the successful paths
  // clear it.
  ErrorCode = 2;
  // Each line works in the innermost open section, or in Root when none is open.
  OrvekMultiObj &current = stack.empty() ? Root : *stack.back();
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  if (at >= line.size() || line[at] == ';') {
    ErrorCode = 0;
    return true;
  }
  if (line[at] == ':') {
    ++at;
    if (at >= line.size())
      return false;
    if (line[at] == '-') {
      // ":-" with no open section is an error.
      if (stack.empty())
        return false;
      stack.pop_back();
      ErrorCode = 0;
      return true;
    }
    if (line[at] != '+')
      return false;
    ++at;
    const std::string name = ReadIdent(line, at);
    if (name.empty() || !EndsToken(line, at))
      return false;
    // Null when the name already belongs to a property, which fails the line.
    OrvekMultiObj *section = FindOrAddSection(current, name);
    if (section == nullptr)
      return false;
    stack.push_back(section);
    ErrorCode = 0;
    return true;
  }
  if (!IsIdentChar(line[at]))
    return false;
  OrvekMultiObj *owner = &current;
  std::string name = ReadIdent(line, at);
  // Each dotted part before the last names a section, created when missing, without pushing it:
  // "fcLabel1.Caption = 'x'" inside section "Form" sets Caption in Form.fcLabel1.
  while (at < line.size() && line[at] == '.') {
    if (name.empty() || (owner = FindOrAddSection(*owner, name)) == nullptr)
      return false;
    ++at;
    name = ReadIdent(line, at);
  }
  if (name.empty())
    return false;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  if (at >= line.size() || line[at] != '=')
    return false;
  ++at;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  OrvekMultiProperty::ValueType value;
  if (!ReadValue(line, at, value))
    return false;
  // A repeated name overwrites the earlier value in place, keeping its first position; a name held
  // by a section fails.
  OrvekMultiProperty *property = owner->FindChild(name);
  if (property == nullptr) {
    owner->Children.push_back(std::make_unique<OrvekMultiProperty>());
    property = owner->Children.back().get();
    property->Name = name;
  } else if (property->IsSection) {
    return false;
  }
  property->Value = std::move(value);
  ErrorCode = 0;
  return true;
}

bool OrvekMultiLanguage::ApplyToForm(QObject *form) {
  if (form == nullptr)
    return false;
  // The form's section is matched by its objectName, with exact case.
  OrvekMultiProperty *section = Root.FindChild(form->objectName().toStdString());
  if (section == nullptr || !section->IsSection)
    return false;
  section->Apply(form);
  return true;
}

std::string OrvekMultiLanguage::LookupMessageText(const std::string &id, const char *english) const {
  if (Strings != nullptr)
    if (const OrvekMultiProperty *entry = Strings->FindChild(id))
      return entry->ValueText();
  return english ? english : "";
}

std::string OrvekMultiLanguage::LookupFormText(const std::string &form, const std::string &path,
                                               const char *english) const {
  const OrvekMultiProperty *entry = Root.FindChild(form);
  size_t start = 0;
  // Walks the path one dotted part at a time. For "a.b" (size 3) start goes 0, 2, 4; since 4 > 3
  // the whole path was used, and a property at its end is returned. Stopping early on a property,
  // or ending on a section, gives the default.
  while (entry != nullptr && entry->IsSection && start <= path.size()) {
    const size_t dot = std::min(path.find('.', start), path.size());
    entry = static_cast<const OrvekMultiObj *>(entry)->FindChild(path.substr(start, dot - start));
    start = dot + 1;
  }
  if (entry != nullptr && !entry->IsSection && start > path.size())
    return entry->ValueText();
  return english ? english : "";
}

std::vector<std::string> OrvekMultiLanguage::LookupColumnCaptions(const std::string &form, const std::string &view,
                                                                  const std::vector<const char *> &english) const {
  std::vector<std::string> captions;
  // One lookup per English caption, with i in "view.Columns.i.Caption", so the result has exactly
  // as many entries as english.
  for (size_t i = 0; i < english.size(); ++i)
    captions.push_back(LookupFormText(form, view + ".Columns." + std::to_string(i) + ".Caption", english[i]));
  return captions;
}
