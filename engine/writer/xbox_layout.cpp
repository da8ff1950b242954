#include "engine/writer/xbox_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "engine/writer/record_fit.h"
#include "platform/sector_geometry.h"

namespace {

// Subtree offsets count 4-byte units in 16 bits; 0xFFFF stays free, since
// two 0xFF bytes at an entry's place mean padding.
constexpr uint64_t kMaxLinkedOffset = uint64_t(UINT16_MAX - 1) * 4;

// A balanced search tree over the entries (indices in name order) and the
// place of each entry in the stream.
struct Layout {
  const std::vector<std::string> &entries;
  std::vector<uint32_t> left, right; // entry index + 1, 0 for none
  std::vector<bool> isLeftChild;
  std::vector<size_t> preorder;
  std::vector<uint32_t> offsets;
  uint64_t fill = 0;

  explicit Layout(const std::vector<std::string> &all)
      : entries(all), left(all.size()), right(all.size()), isLeftChild(all.size()), offsets(all.size()) {}

  // Links entries [low, high) below their middle one; returns its index + 1
  // (0 for an empty range). The depth is the logarithm of the count.
  uint32_t Link(size_t low, size_t high) {
    if (low >= high)
      return 0;
    const size_t middle = low + (high - low) / 2;
    preorder.push_back(middle);
    left[middle] = Link(low, middle);
    right[middle] = Link(middle + 1, high);
    if (left[middle])
      isLeftChild[left[middle] - 1] = true;
    return uint32_t(middle + 1);
  }

  // Where an entry of length bytes goes next: behind the last one, or at
  // the next sector when it would cross the sector end.
  uint64_t Next(size_t index) const {
    const uint64_t length = entries[index].size();
    return fill % kSectorBytes + length > kSectorBytes ? (fill / kSectorBytes + 1) * kSectorBytes : fill;
  }
  // A left child at a place whose link value ends in 0xFF makes its
  // parent's entry begin with 0xFF, which readers that take entries in
  // stream order take for padding.
  static bool Awkward(uint64_t at) { return (at / 4 & 0xFF) == 0xFF; }

  // Places the entries in preorder (the root at offset 0), except that a
  // left child never goes to an awkward place: a right child takes it, and
  // an entry is skipped for now when it would leave an awkward place next
  // with no right child left to take it.
  void Pack() {
    std::vector<size_t> pending(preorder.rbegin(), preorder.rend()); // next at the back
    size_t rightChildren = size_t(std::count(isLeftChild.begin(), isLeftChild.end(), false));
    while (!pending.empty()) {
      size_t pick = pending.size() - 1;
      for (size_t k = pending.size(); k-- > 0;) {
        const size_t index = pending[k];
        const uint64_t at = Next(index);
        if (isLeftChild[index] && Awkward(at))
          continue;
        const size_t rightsAfter = rightChildren - (isLeftChild[index] ? 0 : 1);
        if (pending.size() > 1 && rightsAfter == 0 && Awkward(at + entries[index].size()))
          continue;
        pick = k;
        break;
      }
      const size_t index = pending[pick];
      pending.erase(pending.begin() + std::ptrdiff_t(pick));
      if (!isLeftChild[index])
        --rightChildren;
      offsets[index] = uint32_t(Next(index));
      fill = offsets[index] + entries[index].size();
    }
  }
};

} // namespace

uint32_t XboxEntryLength(uint32_t nameBytes) { return (kXboxEntryFixedBytes + nameBytes + 3) & ~3u; }

uint32_t FillXboxEntry(uint8_t *out, uint32_t sector, uint32_t size, uint8_t attributes, const std::string &name) {
  const size_t nameBytes = CutUtf8(name.data(), name.size(), 255);
  const uint32_t length = XboxEntryLength(uint32_t(nameBytes));
  std::memset(out, kXboxPadByte, length);
  put_le16(out, 0);
  put_le16(out + 2, 0);
  put_le32(out + 4, sector);
  put_le32(out + 8, size);
  out[12] = attributes;
  out[13] = uint8_t(nameBytes);
  std::memcpy(out + kXboxEntryFixedBytes, name.data(), nameBytes);
  return length;
}

bool LayOutXboxDirectory(const std::vector<std::string> &entries, std::vector<uint8_t> &stream, uint32_t &size) {
  const size_t count = entries.size();
  Layout layout(entries);
  layout.Link(0, count);
  layout.Pack();
  if (layout.fill > kMaxLinkedOffset + kSectorBytes)
    return false;
  size = count == 0 ? kSectorBytes : uint32_t(layout.fill);
  stream.assign((size + kSectorBytes - 1) / kSectorBytes * kSectorBytes, kXboxPadByte);
  for (size_t i = 0; i < count; ++i) {
    if (layout.offsets[i] > kMaxLinkedOffset)
      return false;
    uint8_t *at = stream.data() + layout.offsets[i];
    std::memcpy(at, entries[i].data(), entries[i].size());
    const uint32_t l = layout.left[i], r = layout.right[i];
    put_le16(at, uint16_t(l ? layout.offsets[l - 1] / 4 : 0));
    put_le16(at + 2, uint16_t(r ? layout.offsets[r - 1] / 4 : 0));
  }
  return true;
}
