// Every built-in language file carries every entry of the English file and
// nothing else: a missing entry shows English in the middle of a translated
// window, and an extra one is a text nobody sees.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

} // namespace
