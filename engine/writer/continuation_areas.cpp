#include "engine/writer/continuation_areas.h"

#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/writer/rock_ridge.h"

namespace {

// Byte of a "CE" entry where its both-endian length lies.
constexpr uint32_t kLengthField = 20;

// The "CE" entry that leads into the area being filled: in the record's
// bytes, or in a block already written.
struct Lead {
  bool inRecord = true;
  uint32_t sector = 0;
  uint32_t offset = 0; // in the record's bytes, or in the block
};

int PatchLength(const Lead &lead, uint32_t length, std::vector<uint8_t> &record, ContinuationSink &sink) {
  if (lead.inRecord) {
    put_both32(record.data() + lead.offset + kLengthField, length);
    return 0;
  }
  uint8_t field[8];
  put_both32(field, length);
  return sink.WriteInBlock(lead.sector, lead.offset + kLengthField, field, sizeof field);
}

// Bytes of the entries from first on.
uint32_t RestLength(const SystemUseEntries &entries, uint32_t first) {
  uint32_t bytes = 0;
  for (uint32_t i = first; i < entries.Count(); ++i)
    bytes += entries.EntryLength(i);
  return bytes;
}

} // namespace

int SplitIntoContinuationAreas(const SystemUseEntries &entries, ContinuationSink &sink, uint32_t recordOffset,
                               uint32_t recordLimit, std::vector<uint8_t> &record) {
  record.clear();
  bool inRecord = true; // the area being filled is the record's own
  uint32_t sector = 0;  // its block, when it is a continuation area
  uint32_t start = recordOffset;
  uint32_t limit = recordLimit;
  uint32_t used = 0; // bytes in the area being filled
  Lead lead;
  bool continued = false;
  for (uint32_t i = 0; i < entries.Count(); ++i) {
    const uint8_t *entry = entries.Entry(i);
    const uint32_t length = entries.EntryLength(i);
    if (start + used + length > limit) {
      // The "CE" goes where this entry would have: within the record's
      // limit plus its own length, unless the record's fixed part alone
      // already passes the limit.
      if (inRecord && start + used > limit)
        return ISO_ERR_FAILED;
      // A new block unless the rest of this record's entries fit where the
      // run's current block left off: one continuation area per record,
      // which is all that some readers follow. An area that is itself a
      // continuation fills its block up to the room kept for the "CE", so
      // it always needs one.
      if (sink.BlockSector() == 0 || !inRecord || sink.BlockFill() + RestLength(entries, i) > kContinuationAreaLimit) {
        const int made = sink.NewBlock();
        if (made != 0)
          return made;
      }
      uint8_t ce[kSuspCEBytes];
      FillSuspCE(ce, sink.BlockSector(), sink.BlockFill(), 0);
      if (inRecord) {
        lead = {true, 0, uint32_t(record.size())};
        record.insert(record.end(), ce, ce + sizeof ce);
      } else {
        const int wrote = sink.WriteInBlock(sector, start + used, ce, sizeof ce);
        if (wrote != 0)
          return wrote;
        const int patched = PatchLength(lead, used + kSuspCEBytes, record, sink);
        if (patched != 0)
          return patched;
        lead = {false, sector, start + used};
      }
      continued = true;
      inRecord = false;
      sector = sink.BlockSector();
      start = sink.BlockFill();
      limit = kContinuationAreaLimit;
      used = 0;
    }
    if (inRecord) {
      record.insert(record.end(), entry, entry + length);
    } else {
      const int wrote = sink.WriteInBlock(sector, start + used, entry, length);
      if (wrote != 0)
        return wrote;
      sink.BlockFill() += length;
    }
    used += length;
  }
  return continued ? PatchLength(lead, used, record, sink) : 0;
}
