// 8.3 names of a folder's children: kept when they fit, numbered in groups
// that share one digit mask otherwise, never equal to a sibling's name and
// never longer than eight characters before the extension.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/text.h"

namespace {

class ShortNames : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(image.NewImage(), 0); }

  OrvekISONodeObject *Add(const std::string &name) {
    _FIND_DATA record;
    record.FileName = name;
    OrvekISONodeFile *file = nullptr;
    EXPECT_EQ(image.Root->AddVirtualFile(&record, &file), 0);
    return file;
  }
  std::string ShortOf(const std::string &name) { return Add(name)->ShortName.GetData(); }

  OrvekISOControl image;
};

TEST_F(ShortNames, KeepsNamesThatFitAndNumbersTheOthers) {
  const struct {
    const char *name;
    const char *shortName;
  } cases[] = {
      {"Program Files", "Progra~0"},    {"Program Settings", "Progra~1"},
      {"Readme.txt", "Readme.txt"},     {"archive.tar.gz", "archiv~0.gz"},
      {".profile", "~0.pro"},           {"ABCDEFGH", "ABCDEFGH"},
      {"abcdefgh.txt", "abcdefgh.txt"}, {"abcdefghi.txt", "abcdef~0.txt"},
      {"a.b.c.d.e", "a~0.e"},           {"lower case.html", "lower ~0.htm"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ShortOf(c.name), c.shortName) << c.name;
}

TEST_F(ShortNames, ElevenOfAGroupGoOnWithAShorterStem) {
  std::vector<std::string> got;
  for (int i = 0; i < 11; ++i)
    got.push_back(ShortOf("Document number " + std::to_string(i) + ".txt"));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(got[i], "Docume~" + std::to_string(i) + ".txt");
  EXPECT_EQ(got[10], "Docum~10.txt");
}

TEST_F(ShortNames, ARemovedDigitIsTakenAgain) {
  std::vector<OrvekISONodeObject *> nodes;
  for (int i = 0; i < 5; ++i)
    nodes.push_back(Add("Long file name " + std::to_string(i)));
  ASSERT_STREQ(nodes[3]->ShortName.GetData(), "Long f~3");
  ASSERT_EQ(image.Root->RemoveChild(nodes[3]), 0);
  EXPECT_EQ(ShortOf("Long file name again"), "Long f~3");
  EXPECT_EQ(ShortOf("Long file name more"), "Long f~5");
}

TEST_F(ShortNames, AMadeNameNeverEqualsASiblingsName) {
  // A sibling that carries a made-looking name as its real name.
  EXPECT_EQ(ShortOf("Progra~0"), "Progra~0");
  EXPECT_EQ(ShortOf("Program Files"), "Progra~1");
  // And the other way round: a name that fits but equals a made one.
  EXPECT_EQ(ShortOf("Windows Folder"), "Window~0");
  EXPECT_EQ(ShortOf("window~0"), "window~1");
}

TEST_F(ShortNames, NamesStayUniqueAndWithinEightCharactersInLargeGroups) {
  std::set<std::string> seen;
  for (int i = 0; i < 1200; ++i) {
    const std::string shortName = ShortOf("Holiday photograph " + std::to_string(i) + ".jpeg");
    const std::string base = shortName.substr(0, shortName.find('.'));
    EXPECT_LE(base.size(), 8u) << shortName;
    EXPECT_EQ(shortName.substr(shortName.find('.')), ".jpe");
    EXPECT_TRUE(seen.insert(platform::AsciiUpper(shortName)).second) << shortName;
  }
}

TEST_F(ShortNames, RenamingRenumbersAndFreesTheOldDigit) {
  OrvekISONodeObject *a = Add("Long file name a");
  OrvekISONodeObject *b = Add("Long file name b");
  ASSERT_STREQ(b->ShortName.GetData(), "Long f~1");
  ASSERT_EQ(b->Rename("short"), 0);
  EXPECT_STREQ(b->ShortName.GetData(), "short");
  EXPECT_EQ(ShortOf("Long file name c"), "Long f~1");
  // A node renamed to a name that fits no longer holds a digit of its old
  // group, so removing it frees nothing there.
  ASSERT_EQ(image.Root->RemoveChild(b), 0);
  EXPECT_EQ(ShortOf("Long file name d"), "Long f~2");
  EXPECT_STREQ(a->ShortName.GetData(), "Long f~0");
}

// The n-th name of one group, none given up: the stem shortened by one
// character for every counter digit beyond the first.
std::string NthOfGroup(const std::string &stem, int n, const std::string &extension) {
  const std::string number = std::to_string(n);
  return stem.substr(0, 7 - number.size()) + "~" + number + extension;
}

TEST_F(ShortNames, ThousandsOfOneStemTakeTheLowestFreeNumber) {
  std::vector<OrvekISONodeObject *> nodes;
  for (int i = 0; i < 2500; ++i) {
    nodes.push_back(Add("Document number " + std::to_string(i) + ".txt"));
    ASSERT_EQ(nodes.back()->ShortName.GetData(), NthOfGroup("Docume", i, ".txt")) << i;
  }
  // Numbers given up are taken again lowest first, before the next new one.
  for (const int gone : {1234, 57, 7})
    ASSERT_EQ(image.Root->RemoveChild(nodes[gone]), 0);
  for (const int reused : {7, 57, 1234, 2500})
    EXPECT_EQ(ShortOf("Document again " + std::to_string(reused) + ".txt"), NthOfGroup("Docume", reused, ".txt"));

  // A member renamed within its group cannot take its own number back at
  // once (the group still holds it), but the next name of the group does.
  ASSERT_EQ(nodes[15]->Rename("Document renamed.txt"), 0);
  EXPECT_STREQ(nodes[15]->ShortName.GetData(), "Doc~2501.txt");
  EXPECT_EQ(ShortOf("Document later.txt"), "Docum~15.txt");
}

TEST_F(ShortNames, LargeGroupsPassOverSiblingsCarryingAMadeName) {
  // Names that fit 8.3 as they are and equal numbers of the group to come.
  Add("docum~42.TXT");
  Add("Docu~150.txt");
  Add("DOCUM~43"); // another extension: no clash
  std::vector<int> expected;
  for (int n = 0; expected.size() < 200; ++n)
    if (n != 42 && n != 150)
      expected.push_back(n);
  for (const int n : expected)
    ASSERT_EQ(ShortOf("Document number " + std::to_string(n) + ".txt"), NthOfGroup("Docume", n, ".txt")) << n;

  std::set<std::string> seen;
  for (const OrvekISONodeObject *child : image.Root->Children)
    EXPECT_TRUE(seen.insert(platform::AsciiUpper(child->ShortName.GetData())).second) << child->ShortName.GetData();
}

TEST(ShortNameOrder, ComparesUpperCasedBytesWithPrefixesFirst) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  OrvekISONodeTree *a = nullptr, *b = nullptr;
  ASSERT_EQ(image.Root->NewFolder(&a, "abc"), 0);
  ASSERT_EQ(image.Root->NewFolder(&b, "ABCD"), 0);
  EXPECT_LT(OrvekISONodeTree::CompareLongNames(a, b), 0);
  EXPECT_GT(OrvekISONodeTree::CompareLongNames(b, a), 0);
  ASSERT_EQ(b->Rename("ABC"), 0);
  EXPECT_EQ(OrvekISONodeTree::CompareLongNames(a, b), 0);
  // Equal names (Rock Ridge trees can hold both) still get distinct 8.3 names.
  EXPECT_STREQ(b->ShortName.GetData(), "ABC~0");
  EXPECT_LT(OrvekISONodeTree::CompareShortNames(a, b), 0);
}

} // namespace
