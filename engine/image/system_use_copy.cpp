#include "engine/image/system_use_copy.h"

#include <algorithm>
#include <cstring>

#include "engine/image/susp.h"
#include "platform/byte_order.h"

namespace {

// A record's fixed fields end with the identifier length at byte 32; with an
// empty identifier and its pad byte the system-use area starts at 34.
constexpr size_t kIdentifierLengthOffset = 32;
constexpr size_t kRecordMinimum = 34;
// The most area bytes a record of an empty identifier holds.
constexpr size_t kAreaLimit = kSystemUseRecordBytes - 1 - kRecordMinimum;

// Length bytes of the packed entries; a real entry is at least
// kSuspEntryHeader bytes long.
constexpr uint8_t kPackedPx36 = 1; // PX of mode, links, owner, group
constexpr uint8_t kPackedPx44 = 2; // the same and the file serial number
constexpr uint8_t kPackedTf = 3;
constexpr size_t kPxFieldsOffset = 4;
constexpr size_t kBothEndianBytes = 8;
constexpr size_t kTfTimesOffset = 5;
constexpr size_t kShortTimeBytes = 7;
constexpr uint8_t kTfLongForm = 0x80;
constexpr uint8_t kTfTimeBits = 0x7F;

// Bytes written into a buffer of fixed capacity; a write that does not fit
// fails and sets nothing.
class ByteSink {
public:
  ByteSink(uint8_t *at, size_t capacity) : at_(at), capacity_(capacity) {}
  bool Put(const void *bytes, size_t n) {
    if (n > capacity_ - size_)
      return false;
    std::memcpy(at_ + size_, bytes, n);
    size_ += n;
    return true;
  }
  // Put of a size known when compiling: a few moves instead of a call.
  template <size_t n> bool Put(const void *bytes) {
    if (n > capacity_ - size_)
      return false;
    std::memcpy(at_ + size_, bytes, n);
    size_ += n;
    return true;
  }
  bool Byte(uint8_t byte) {
    if (size_ == capacity_)
      return false;
    at_[size_++] = byte;
    return true;
  }
  // The number in 7-bit groups, lowest first, the top bit set on all but the last.
  bool Number(uint32_t value) {
    while (value > 0x7F) {
      if (!Byte(uint8_t(value | 0x80)))
        return false;
      value >>= 7;
    }
    return Byte(uint8_t(value));
  }
  const uint8_t *Written() const { return at_; }
  size_t Size() const { return size_; }

private:
  uint8_t *at_;
  size_t capacity_;
  size_t size_ = 0;
};

// Bytes read from a buffer; a read past its end fails.
class ByteSource {
public:
  ByteSource(const uint8_t *at, size_t size) : at_(at), size_(size) {}
  const uint8_t *Take(size_t n) {
    if (n > size_ - pos_)
      return nullptr;
    const uint8_t *taken = at_ + pos_;
    pos_ += n;
    return taken;
  }
  // Where the next read starts.
  const uint8_t *Here() const { return at_ + pos_; }
  bool Byte(uint8_t &byte) {
    const uint8_t *taken = Take(1);
    return taken && (byte = *taken, true);
  }
  // A number written by ByteSink::Number; at most five groups, within 32 bits.
  bool Number(uint32_t &value) {
    value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      uint8_t group = 0;
      if (!Byte(group) || (shift == 28 && (group & 0x70) != 0))
        return false;
      value |= uint32_t(group & 0x7F) << shift;
      if (!(group & 0x80))
        return true;
    }
    return false;
  }

private:
  const uint8_t *at_;
  size_t size_;
  size_t pos_ = 0;
};

bool IsPackMark(uint8_t length) { return length == kPackedPx36 || length == kPackedPx44 || length == kPackedTf; }

int TimeCount(uint8_t flags) {
  int count = 0; // by hand: without a popcount instruction the library call costs more
  for (unsigned bits = flags & kTfTimeBits; bits != 0; bits &= bits - 1)
    ++count;
  return count;
}

// A PX entry (version 1, 36 or 44 bytes) whose both-endian numbers agree,
// packed into out; false, with out unchanged, for any other.
bool PackPx(const uint8_t *entry, size_t length, ByteSink &out) {
  if (entry[3] != 1 || (length != 36 && length != 44))
    return false;
  const size_t fields = (length - kPxFieldsOffset) / kBothEndianBytes;
  uint32_t values[5];
  for (size_t i = 0; i < fields; ++i) {
    const uint8_t *field = entry + kPxFieldsOffset + i * kBothEndianBytes;
    values[i] = get_le32(field);
    if (get_be32(field + 4) != values[i])
      return false;
  }
  const uint8_t head[3] = {'P', 'X', length == 36 ? kPackedPx36 : kPackedPx44};
  out.Put<sizeof head>(head); // packing never grows an area: everything fits
  for (size_t i = 0; i < fields; ++i)
    out.Number(values[i]);
  return true;
}

// A TF entry (version 1, 7-byte times) packed into out; false for any other.
bool PackTf(const uint8_t *entry, size_t length, ByteSink &out) {
  if (length <= kTfTimesOffset || entry[3] != 1)
    return false;
  const uint8_t flags = entry[4];
  const int times = TimeCount(flags);
  if ((flags & kTfLongForm) || times == 0 || length != kTfTimesOffset + size_t(times) * kShortTimeBytes)
    return false;
  const uint8_t *first = entry + kTfTimesOffset;
  uint8_t same = 0; // bit i: time i is the time before it
  for (int i = 1; i < times; ++i)
    if (std::memcmp(first + i * kShortTimeBytes, first + (i - 1) * kShortTimeBytes, kShortTimeBytes) == 0)
      same |= uint8_t(1u << i);
  const uint8_t head[5] = {'T', 'F', kPackedTf, flags, same};
  out.Put<sizeof head>(head);
  for (int i = 0; i < times; ++i)
    if (!(same & (1u << i)))
      out.Put<kShortTimeBytes>(first + i * kShortTimeBytes);
  return true;
}

// One entry into out: packed when it is a PX or TF that packs, else as it is.
void PackEntry(const uint8_t *entry, size_t length, ByteSink &out) {
  const bool packed = (SuspEntryIs(entry, "PX") && PackPx(entry, length, out)) ||
                      (SuspEntryIs(entry, "TF") && PackTf(entry, length, out));
  if (!packed)
    out.Put(entry, length);
}

// The area packed into out, in the walk UnpackArea takes back: a leading
// CD-XA field as it is, then entry by entry until one does not fit the
// area, the rest as it is. Returns false when what is left behind the
// entries could read as a packed entry; the packed area must then be read
// back to know whether it gives the area.
bool PackArea(const uint8_t *area, size_t size, ByteSink &out) {
  size_t pos = SuspXaFieldBytes(area, size);
  out.Put(area, pos);
  while (size - pos >= kSuspEntryHeader) {
    const uint8_t *entry = area + pos;
    const size_t length = entry[2];
    if (length < kSuspEntryHeader || length > size - pos)
      break;
    PackEntry(entry, length, out);
    pos += length;
  }
  out.Put(area + pos, size - pos);
  const size_t rest = size - pos;
  return (rest < kSuspEntryHeader - 1 || !IsPackMark(area[pos + 2])) &&
         SuspXaFieldBytes(out.Written(), out.Size()) == SuspXaFieldBytes(area, size);
}

// The common case in one pass, straight from the record's area: entries
// that fill the area exactly, its NM entries left out (as MakeSystemUseCopy
// cuts them) and the rest packed. False, with out to be discarded, for an
// area of any other shape.
bool PackWellFormedArea(const uint8_t *area, size_t size, ByteSink &out) {
  const size_t xa = SuspXaFieldBytes(area, size);
  out.Put(area, xa);
  for (size_t pos = xa; pos < size;) {
    const uint8_t *entry = area + pos;
    if (size - pos < kSuspEntryHeader || entry[2] < kSuspEntryHeader || entry[2] > size - pos)
      return false;
    if (!SuspEntryIs(entry, "NM"))
      PackEntry(entry, entry[2], out);
    pos += entry[2];
  }
  return SuspXaFieldBytes(out.Written(), out.Size()) == xa;
}

bool UnpackPx(uint8_t mark, ByteSource &in, ByteSink &out) {
  const size_t length = mark == kPackedPx36 ? 36 : 44;
  const uint8_t head[4] = {'P', 'X', uint8_t(length), 1};
  if (!out.Put(head, sizeof head))
    return false;
  for (size_t i = 0; i < (length - kPxFieldsOffset) / kBothEndianBytes; ++i) {
    uint32_t value = 0;
    uint8_t field[kBothEndianBytes];
    if (!in.Number(value))
      return false;
    put_both32(field, value);
    if (!out.Put(field, sizeof field))
      return false;
  }
  return true;
}

bool UnpackTf(ByteSource &in, ByteSink &out) {
  uint8_t flags = 0, same = 0;
  if (!in.Byte(flags) || !in.Byte(same))
    return false;
  const int times = TimeCount(flags);
  if ((flags & kTfLongForm) || times == 0 || (same & 1) || (same >> times) != 0)
    return false;
  const uint8_t head[5] = {'T', 'F', uint8_t(kTfTimesOffset + size_t(times) * kShortTimeBytes), 1, flags};
  if (!out.Put(head, sizeof head))
    return false;
  for (int i = 0; i < times; ++i) {
    // A time left out is the one just written before it.
    const uint8_t *time = (same & (1u << i)) ? out.Written() + out.Size() - kShortTimeBytes : in.Take(kShortTimeBytes);
    if (!time || !out.Put(time, kShortTimeBytes))
      return false;
  }
  return true;
}

// The area a packed one stands for, into out; false when it does not unpack.
// An area that was never packed comes back as it is.
bool UnpackArea(const uint8_t *area, size_t size, ByteSink &out) {
  size_t pos = SuspXaFieldBytes(area, size);
  if (!out.Put(area, pos))
    return false;
  while (size - pos >= kSuspEntryHeader - 1) {
    const uint8_t *entry = area + pos;
    const uint8_t mark = entry[2];
    if (IsPackMark(mark)) {
      ByteSource in(entry + 3, size - pos - 3);
      const bool unpacked = mark == kPackedTf ? SuspEntryIs(entry, "TF") && UnpackTf(in, out)
                                              : SuspEntryIs(entry, "PX") && UnpackPx(mark, in, out);
      if (!unpacked)
        return false;
      pos = size_t(in.Here() - area);
      continue;
    }
    if (mark < kSuspEntryHeader || mark > size - pos)
      break;
    if (!out.Put(entry, mark))
      return false;
    pos += mark;
  }
  return out.Put(area + pos, size - pos);
}

} // namespace

size_t MakeSystemUseCopy(const uint8_t *record, uint8_t *copy) {
  uint8_t kept[kSystemUseRecordBytes];
  std::memcpy(kept, record, record[0]);
  SuspStripNames(kept);
  size_t begin = 0, end = 0;
  if (!SystemUseBounds(kept, begin, end))
    begin = end = 0;
  copy[0] = 0;
  std::memcpy(copy + 1, kept + begin, end - begin);
  return 1 + (end - begin);
}

size_t MakePackedSystemUseCopy(const uint8_t *record, uint8_t *copy) {
  size_t begin = 0, end = 0;
  if (SystemUseBounds(record, begin, end)) {
    copy[0] = 0;
    ByteSink packed(copy + 1, kSystemUseRecordBytes - 1);
    if (PackWellFormedArea(record + begin, end - begin, packed))
      return 1 + packed.Size();
  }
  uint8_t kept[kSystemUseRecordBytes];
  const size_t area = std::min(MakeSystemUseCopy(record, kept) - 1, kAreaLimit);
  copy[0] = 0;
  ByteSink packed(copy + 1, kSystemUseRecordBytes - 1);
  if (PackArea(kept + 1, area, packed))
    return 1 + packed.Size();
  uint8_t back[kSystemUseRecordBytes];
  ByteSink unpacked(back, kAreaLimit);
  if (UnpackArea(packed.Written(), packed.Size(), unpacked) && unpacked.Size() == area &&
      std::memcmp(back, kept + 1, area) == 0)
    return 1 + packed.Size();
  // Bytes that would not read back as themselves: the area behind an empty
  // identifier, the whole record RecordOfSystemUseCopy would give for it.
  std::memset(copy, 0, kRecordMinimum);
  copy[0] = uint8_t(kRecordMinimum + area);
  std::memcpy(copy + kRecordMinimum, kept + 1, area);
  return kRecordMinimum + area;
}

bool RecordOfSystemUseCopy(const uint8_t *copy, size_t size, uint8_t *record) {
  std::memset(record, 0, kSystemUseRecordBytes);
  if (!copy || size == 0)
    return false;
  if (copy[0] == 0) {
    ByteSink area(record + kRecordMinimum, kAreaLimit);
    if (!UnpackArea(copy + 1, size - 1, area)) {
      // Not packed after all: the area as it stands, which a reader of its
      // entries stops at where they are damaged.
      std::memset(record + kRecordMinimum, 0, kAreaLimit);
      area = ByteSink(record + kRecordMinimum, kAreaLimit);
      area.Put(copy + 1, std::min(size - 1, kAreaLimit));
    }
    record[0] = uint8_t(kRecordMinimum + area.Size());
    record[kIdentifierLengthOffset] = 0;
    return true;
  }
  if (size < kRecordMinimum)
    return false;
  const size_t length = std::min<size_t>(copy[0], size);
  std::memcpy(record, copy, length);
  record[0] = uint8_t(length);
  return true;
}
