#include "gui/main/list_name_order.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "engine/image/Torvekisoobjtree.h"

namespace {

// One row as the name order sees it. Under the C locale the collator
// orders by character code, which for names of plain ASCII is the order of
// their bytes: those rows compare the engine's own text and need no key,
// and the first 16 bytes are held in the row as two numbers, so most
// comparisons read nothing but the rows (a folder of 100,000 files sorts
// without 200,000 allocations or a walk over the nodes' memory).
// Otherwise each name's collation key is made once, not once per
// comparison.
struct NameRow {
  uint64_t head[2] = {0, 0};   // the name's first 16 bytes, most significant first
  const char *bytes = nullptr; // set when the bytes give the order, else keys[index] does
  int index = 0;               // the row's place before the sort
  bool folder = false;
};

int CompareNameRows(const NameRow &a, const NameRow &b, const std::deque<QCollatorSortKey> &keys) {
  if (a.folder != b.folder)
    return a.folder ? -1 : 1;
  if (a.bytes == nullptr)
    return keys[size_t(a.index)].compare(keys[size_t(b.index)]);
  for (int i = 0; i < 2; ++i)
    if (a.head[i] != b.head[i])
      return a.head[i] < b.head[i] ? -1 : 1;
  return std::strcmp(a.bytes, b.bytes);
}

// Whether the name is plain ASCII; its first 16 bytes go into head.
bool ReadNameHead(const char *text, uint64_t (&head)[2]) {
  size_t at = 0;
  for (; text[at] != 0; ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80)
      return false;
    if (at < 16)
      head[at / 8] |= uint64_t(byte) << (56 - 8 * (at % 8));
  }
  return true;
}

// What the name order compares of each node. Row i's key, when the rows
// need keys, is made in place as keys[i] (a key is a shared object without a
// cheap move).
std::vector<NameRow> NameRows(const OrvekISONodeTree &folder, const QCollator &collator,
                              std::deque<QCollatorSortKey> &keys) {
  std::vector<NameRow> rows(size_t(folder.Children.GetCount()));
  bool bytes = collator.locale().language() == QLocale::C;
  for (size_t i = 0; i < rows.size(); ++i) {
    const OrvekISONodeObject *node = folder.Children[int(i)];
    rows[i].index = int(i);
    rows[i].folder = node->IsFolder();
    rows[i].bytes = node->Name.GetData() ? node->Name.GetData() : "";
    bytes = bytes && ReadNameHead(rows[i].bytes, rows[i].head);
  }
  if (bytes)
    return rows;
  for (NameRow &row : rows) {
    keys.emplace_back(collator.sortKey(QString::fromUtf8(row.bytes)));
    row.bytes = nullptr;
  }
  return rows;
}

// Byte k of a row's order, 0 the least significant: the 16 head bytes from
// the last, then whether it is a file.
uint8_t OrderByte(const NameRow &row, int k) {
  if (k == 16)
    return row.folder ? 0 : 1;
  return uint8_t(row.head[1 - k / 8] >> (8 * (k % 8)));
}

// Sorts rows of plain ASCII names ascending: a stable radix sort over the
// folder flag and the 16 head bytes, one pass for each byte in which the
// rows differ (the names of a large folder mostly share a stem and an
// extension), then the few rows alike in all of it by their whole names. A
// comparison sort of a folder of 100,000 files was most of what the window
// adds to opening it.
void SortByteRows(std::vector<NameRow> &rows, const std::deque<QCollatorSortKey> &keys) {
  std::vector<NameRow> spare(rows.size());
  for (int k = 0; k <= 16; ++k) {
    size_t count[256] = {};
    for (const NameRow &row : rows)
      ++count[OrderByte(row, k)];
    if (count[OrderByte(rows[0], k)] == rows.size())
      continue;
    size_t start = 0;
    for (size_t &slot : count) {
      const size_t here = slot;
      slot = start;
      start += here;
    }
    for (const NameRow &row : rows)
      spare[count[OrderByte(row, k)]++] = row;
    rows.swap(spare);
  }
  const auto sameHead = [](const NameRow &a, const NameRow &b) {
    return a.folder == b.folder && a.head[0] == b.head[0] && a.head[1] == b.head[1];
  };
  const auto before = [&keys](const NameRow &a, const NameRow &b) {
    const int result = CompareNameRows(a, b, keys);
    return result != 0 ? result < 0 : a.index < b.index;
  };
  for (auto run = rows.begin(); run != rows.end();) {
    auto end = std::find_if_not(run + 1, rows.end(), [&](const NameRow &row) { return sameHead(*run, row); });
    if (end - run > 1)
      std::sort(run, end, before);
    run = end;
  }
}

} // namespace

std::vector<int> ListNameOrder(const OrvekISONodeTree &folder, const QCollator &collator, bool ascending) {
  std::deque<QCollatorSortKey> keys;
  std::vector<NameRow> rows = NameRows(folder, collator, keys);
  const auto before = [ascending, &keys](const NameRow &a, const NameRow &b) {
    const int result = CompareNameRows(a, b, keys);
    return result != 0 ? (ascending ? result < 0 : result > 0) : a.index < b.index;
  };
  if (std::is_sorted(rows.begin(), rows.end(), before))
    return {};
  if (!rows.empty() && rows[0].bytes != nullptr) {
    SortByteRows(rows, keys);
    if (!ascending) {
      // The whole order turned round, rows of equal names kept in theirs.
      std::reverse(rows.begin(), rows.end());
      for (auto run = rows.begin(); run != rows.end();) {
        auto end = std::find_if_not(run + 1, rows.end(),
                                    [&](const NameRow &row) { return CompareNameRows(*run, row, keys) == 0; });
        std::reverse(run, end);
        run = end;
      }
    }
  } else {
    std::sort(rows.begin(), rows.end(), before);
  }
  std::vector<int> order(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    order[i] = rows[i].index;
  return order;
}
