// The list's name order under the C locale, where plain ASCII names are
// ordered by their bytes without collation keys: checked against a plain
// stable sort of the same names over a folder large and varied enough that
// every step of the fast path is taken (names that share a stem, names alike
// in their first 16 bytes, a name that begins another, folders among files,
// a name twice).
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/list_name_order.h"

namespace {

struct Entry {
  std::string name;
  bool folder;
};

std::vector<Entry> VariedEntries() {
  std::vector<Entry> entries;
  for (int i = 0; i < 3000; ++i)
    entries.push_back({"file_" + std::to_string(i * 7919 % 3000) + ".dat", false});
  for (int i = 0; i < 300; ++i)
    entries.push_back({"a_very_long_common_stem_" + std::to_string(i % 150) + (i < 150 ? "" : "_more"), i % 3 == 0});
  for (const char *name : {"Z", "_", "B", "b", "abc", "ab", "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmno"})
    entries.push_back({name, false});
  entries.push_back({"file_7.dat", false}); // a name twice
  entries.push_back({"dir", true});
  std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
  return entries;
}

// What the list must show: folders first, names by their bytes, equal
// names in their stored order; descending the whole order reversed but
// equal names still in their stored order.
std::vector<int> ExpectedOrder(const std::vector<Entry> &entries, bool ascending) {
  std::vector<int> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Entry &x = entries[size_t(a)], &y = entries[size_t(b)];
    int result = x.folder != y.folder ? (x.folder ? -1 : 1) : std::strcmp(x.name.c_str(), y.name.c_str());
    return ascending ? result < 0 : result > 0;
  });
  return order;
}

TEST(ListNameOrder, PlainNamesUnderTheCLocaleSortAsAStableByteOrder) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  const std::vector<Entry> entries = VariedEntries();
  for (const Entry &entry : entries) {
    if (entry.folder) {
      ASSERT_EQ(image.Root->AttachChild(new OrvekISONodeTree(&image, image.Root, entry.name.c_str())), 0);
    } else {
      ASSERT_EQ(image.Root->AttachChild(new OrvekISONodeFile(&image, image.Root, entry.name.c_str())), 0);
    }
  }
  QCollator collator{QLocale::c()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  for (bool ascending : {true, false}) {
    EXPECT_EQ(ListNameOrder(*image.Root, collator, ascending), ExpectedOrder(entries, ascending)) << ascending;
  }
  // Already in order: nothing to move.
  std::vector<OrvekISONodeObject *> sorted;
  for (int index : ExpectedOrder(entries, true))
    sorted.push_back(image.Root->Children[index]);
  for (size_t i = 0; i < sorted.size(); ++i)
    image.Root->Children[int(i)] = sorted[i];
  EXPECT_TRUE(ListNameOrder(*image.Root, collator, true).empty());
}

} // namespace
