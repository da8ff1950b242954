// Every built-in language file carries every entry of the English file and
// nothing else: a missing entry shows English in the middle of a translated
// window, and an extra one is a text nobody sees. No entry is given two
// different texts: the parser keeps the last, so the other is never seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/main/language_table.h"
#include "gui/main/multi_language.h"

namespace {

// The dotted paths of a file's values; a form's section may come in several
// blocks, which count as one.
void CollectEntries(const OrvekMultiObj &section, const std::string &path, std::set<std::string> &entries) {
  for (const auto &child : section.Children) {
    const std::string where = path.empty() ? child->Name : path + "." + child->Name;
    if (child->IsSection)
      CollectEntries(static_cast<const OrvekMultiObj &>(*child), where, entries);
    else
      entries.insert(where);
  }
}

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The lines of a file that give an entry another value than an earlier line
// gave it: the parser keeps the last, so the earlier text is never shown.
std::vector<std::string> ContradictingLines(const std::string &text) {
  std::vector<std::string> sections, contradicting;
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\r', start), text.size());
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (start < text.size() && text[start] == '\n')
      ++start;
    if (line.empty() || line[0] == ';')
      continue;
    if (line.rfind(":+", 0) == 0) {
      sections.push_back(Trimmed(line.substr(2)));
      continue;
    }
    if (line.rfind(":-", 0) == 0) {
      if (!sections.empty())
        sections.pop_back();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string path;
    for (const std::string &section : sections)
      path += section + ".";
    path += Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    const auto [known, added] = values.emplace(path, value);
    if (!added && known->second != value)
      contradicting.push_back(line);
  }
  return contradicting;
}

std::set<std::string> Entries(uint32_t resourceId) {
  OrvekMultiLanguage language;
  const std::optional<std::string> text = ReadLanguageResource(resourceId);
  EXPECT_TRUE(text.has_value());
  EXPECT_TRUE(text && language.LoadLanguageText(*text)) << "line " << language.ErrorLine;
  std::set<std::string> entries;
  CollectEntries(language.Root, "", entries);
  return entries;
}

TEST(LanguageEntries, EveryFileHasExactlyTheEnglishEntries) {
  const std::set<std::string> english = Entries(160);
  ASSERT_GT(english.size(), 100u);
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    const std::set<std::string> entries = Entries(row->ResourceId);
    for (const std::string &entry : english)
      EXPECT_TRUE(entries.count(entry)) << "missing " << entry;
    for (const std::string &entry : entries)
      EXPECT_TRUE(english.count(entry)) << "not in English " << entry;
  }
}

TEST(LanguageEntries, NoFileGivesAnEntryTwoTexts) {
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    const std::optional<std::string> text = ReadLanguageResource(row->ResourceId);
    ASSERT_TRUE(text.has_value());
    for (const std::string &line : ContradictingLines(*text))
      ADD_FAILURE() << "given again, differently: " << line;
  }
}

} // namespace
