#include "susp.h"

#include <array>
#include <cstring>

#include "byte_order.h"

namespace {

// Every SUSP entry has a four-byte header: signature, length, version.
constexpr size_t kEntryHeader = 4;

bool Is(const uint8_t *entry, const char *signature) {
  return entry[0] == uint8_t(signature[0]) && entry[1] == uint8_t(signature[1]);
}

// "SP" carries the check bytes BE EF; without them the area is not SUSP.
bool IsValidSp(const uint8_t *entry, size_t length) {
  return length >= 7 && entry[4] == 0xBE && entry[5] == 0xEF;
}

enum class Walk { Next, EndArea, Stop };

// Calls visit(entry, length) for each entry of [data, data + size) until it
// answers EndArea or Stop, an entry is shorter than its header or runs past
// the area, or an "ST" entry ends the area. Returns true when visit stopped.
template <typename Visit> bool WalkEntries(const uint8_t *data, size_t size, Visit &&visit) {
  size_t pos = 0;
  while (size - pos >= kEntryHeader) {
    const uint8_t *entry = data + pos;
    size_t length = entry[2];
    if (length < kEntryHeader || length > size - pos)
      return false;
    if (Is(entry, "ST"))
      return false;
    Walk step = visit(entry, length);
    if (step == Walk::Stop)
      return true;
    if (step == Walk::EndArea)
      return false;
    pos += length;
  }
  return false;
}

// The areas of one record: its own system use area, then each continuation
// area in turn. A chain is cut at kMaxContinuationAreas and at an area seen
// before, so a CE pointing at itself or back up the chain ends the walk.
class AreaChain {
public:
  explicit AreaChain(const SectorReader &read) : read_(read) {}

  // Loads the area `area` names into the chain's block. False when the
  // bound is reached, the area was visited, or the block cannot be read
  // (ReadError then holds the code).
  bool Follow(const ContinuationArea &area) {
    if (visited_.size() >= size_t(kMaxContinuationAreas))
      return false;
    for (const ContinuationArea &seen : visited_)
      if (seen.Block == area.Block && seen.Offset == area.Offset)
        return false;
    visited_.push_back(area);
    int code = read_(area.Block, 1, block_.data());
    if (code != 0) {
      read_error_ = code;
      return false;
    }
    data_ = block_.data() + area.Offset;
    size_ = area.Length;
    return true;
  }

  void Start(const uint8_t *data, size_t size) { data_ = data, size_ = size; }
  const uint8_t *Data() const { return data_; }
  size_t Size() const { return size_; }
  int ReadError() const { return read_error_; }

private:
  const SectorReader &read_;
  std::array<uint8_t, kLogicalSectorBytes> block_{};
  std::vector<ContinuationArea> visited_;
  const uint8_t *data_ = nullptr;
  size_t size_ = 0;
  int read_error_ = 0;
};

// Rock Ridge extension identifiers an "ER" entry may carry (RRIP 1.10, 1.12).
bool NamesRockRidge(const uint8_t *entry, size_t length) {
  if (length < 8)
    return false;
  size_t id_length = entry[4];
  if (8 + id_length > length)
    return false;
  std::string id(reinterpret_cast<const char *>(entry + 8), id_length);
  return id == "RRIP_1991A" || id == "IEEE_P1282" || id == "IEEE_1282";
}

bool IsCapital(uint8_t c) { return c >= 'A' && c <= 'Z'; }

} // namespace

bool SystemUseBounds(const uint8_t *record, size_t &begin, size_t &end) {
  size_t length = record[0];
  if (length < 34)
    return false;
  size_t start = 33 + size_t(record[32]);
  start += start & 1;
  if (start > length)
    return false;
  begin = start;
  end = length;
  return true;
}

bool SuspEntryBounds(const uint8_t *record, size_t &begin, size_t &end) {
  if (!SystemUseBounds(record, begin, end))
    return false;
  // Records are read one at a time, not with the skip count of the root's
  // "SP" at hand, so the CD-XA field is recognised by itself. Images whose
  // "SP" forgets the skip read the same way.
  constexpr size_t kXaField = 14;
  const uint8_t *area = record + begin;
  if (end - begin >= kXaField && area[6] == 'X' && area[7] == 'A' && !(IsCapital(area[0]) && IsCapital(area[1])))
    begin += kXaField;
  return true;
}

bool ParseContinuationEntry(const uint8_t *entry, size_t length, ContinuationArea &area) {
  if (length < 28)
    return false;
  area.Block = get_le32(entry + 4);
  area.Offset = get_le32(entry + 12);
  area.Length = get_le32(entry + 20);
  // An area never spans blocks; one that would is refused rather than read
  // past the block it names.
  return area.Offset < kLogicalSectorBytes && area.Length <= kLogicalSectorBytes - area.Offset;
}

bool SuspDetectRockRidge(const uint8_t *dotRecord, const SectorReader &read) {
  size_t begin, end;
  if (!SuspEntryBounds(dotRecord, begin, end))
    return false;
  AreaChain chain(read);
  chain.Start(dotRecord + begin, end - begin);
  bool first = true, found = false, bad = false;
  ContinuationArea next{};
  for (;;) {
    bool have_next = false;
    WalkEntries(chain.Data(), chain.Size(), [&](const uint8_t *entry, size_t length) {
      bool leading = first;
      first = false;
      if (leading && Is(entry, "SP")) {
        bad = !IsValidSp(entry, length);
        return bad ? Walk::Stop : Walk::Next;
      }
      if (Is(entry, "RR") || (Is(entry, "ER") && NamesRockRidge(entry, length))) {
        found = true;
        return Walk::Stop;
      }
      if (Is(entry, "CE"))
        have_next = ParseContinuationEntry(entry, length, next);
      return Walk::Next;
    });
    if (found || bad || !have_next || !chain.Follow(next))
      return found;
  }
}

bool DetectRockRidgeAtRoot(const uint8_t *rootRecord, const SectorReader &read) {
  std::array<uint8_t, kLogicalSectorBytes> sector{};
  uint32_t location = get_le32(rootRecord + 2) + rootRecord[1];
  if (read(location, 1, sector.data()) != 0)
    return false;
  // The "." record must lie whole inside the sector before it is looked at.
  if (sector[0] < 34)
    return false;
  return SuspDetectRockRidge(sector.data(), read);
}

int SuspReadName(const uint8_t *record, const SectorReader &read, std::string &name) {
  name.clear();
  size_t begin, end;
  if (!SuspEntryBounds(record, begin, end))
    return 1;
  AreaChain chain(read);
  chain.Start(record + begin, end - begin);
  bool overflow = false;
  for (;;) {
    bool have_next = false;
    ContinuationArea next{};
    bool stopped = WalkEntries(chain.Data(), chain.Size(), [&](const uint8_t *entry, size_t length) {
      if (Is(entry, "RR"))
        return length >= 5 && (entry[4] & 0x08) ? Walk::Next : Walk::Stop;
      if (Is(entry, "SP"))
        return IsValidSp(entry, length) ? Walk::Next : Walk::Stop;
      if (Is(entry, "RE"))
        return Walk::Stop;
      if (Is(entry, "NM") && length >= 5) {
        // Only plain pieces (CONTINUE at most) make up the name; "." and
        // ".." entries are the CURRENT and PARENT flags.
        if ((entry[4] & ~0x01) == 0 && !overflow) {
          size_t piece = length - 5;
          if (name.size() + piece < kRockRidgeNameLimit)
            name.append(reinterpret_cast<const char *>(entry + 5), piece);
          else
            overflow = true;
        }
        return Walk::Next;
      }
      if (Is(entry, "CE"))
        have_next = ParseContinuationEntry(entry, length, next);
      return Walk::Next;
    });
    if (stopped) {
      name.clear();
      return 1;
    }
    if (!have_next || !chain.Follow(next))
      break;
  }
  // A name is had when some NM content was assembled; a chain that ends in
  // an area without NM entries keeps what the earlier areas gave.
  return name.empty() ? 1 : 0;
}

int SuspContinuationBlocks(const uint8_t *record, const SectorReader &read, std::vector<uint32_t> &blocks) {
  blocks.clear();
  size_t begin, end;
  if (!SuspEntryBounds(record, begin, end))
    return 0;
  AreaChain chain(read);
  chain.Start(record + begin, end - begin);
  for (;;) {
    bool have_next = false;
    ContinuationArea next{};
    bool bad_sp = WalkEntries(chain.Data(), chain.Size(), [&](const uint8_t *entry, size_t length) {
      if (Is(entry, "SP") && !IsValidSp(entry, length))
        return Walk::Stop;
      if (Is(entry, "CE"))
        have_next = ParseContinuationEntry(entry, length, next);
      return Walk::Next;
    });
    if (bad_sp)
      return 1;
    if (!have_next)
      return 0;
    if (!chain.Follow(next))
      return chain.ReadError();
    blocks.push_back(next.Block);
  }
}

void SuspStripNames(uint8_t *record) {
  size_t begin, end;
  if (!SuspEntryBounds(record, begin, end))
    return;
  size_t pos = begin;
  while (end - pos >= kEntryHeader) {
    uint8_t *entry = record + pos;
    size_t length = entry[2];
    if (length == 0 || length > end - pos)
      return;
    if (Is(entry, "NM")) {
      std::memmove(entry, entry + length, end - pos - length);
      end -= length;
      std::memset(record + end, 0, length);
      record[0] = uint8_t(end);
      continue;
    }
    pos += length;
  }
}
