#pragma once
// The entries of one record's system-use area while it is built: "RR" first
// (its flags say which Rock Ridge entries follow), then the others in order.
#include <cstdint>
#include <vector>

class OrvekISONodeObject;

class SystemUseEntries {
public:
  // An area holding "RR" with no flags.
  SystemUseEntries();

  // Appends one entry of length bytes.
  void Add(const uint8_t *entry, uint32_t length);
  // The flags byte of the leading "RR" entry (Add may move it).
  uint8_t &Flags() { return bytes_[4]; }

  uint32_t Count() const { return uint32_t(starts_.size()); }
  const uint8_t *Entry(uint32_t i) const { return bytes_.data() + starts_[i]; }
  uint32_t EntryLength(uint32_t i) const;
  // The whole area, entry after entry.
  const std::vector<uint8_t> &Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> starts_; // offset of each entry in bytes_
};

// Appends the entries worth keeping from the record node was read from
// (node->SystemUse) and from the continuation areas it leads to, and sets
// the "RR" flags of those kept. Entries the writer makes anew ("RR", "NM"),
// framing ("SP", "CE", "ST") and relocation entries ("CL", "PL", "RE",
// which name places of the old tree) are dropped, and so is an "ER" naming
// Rock Ridge (the root gets its own), as are entries too short
// for their kind; only the first "PX" and "PN" are kept. The walk is
// bounded: an area ends at a malformed entry, a chain at a revisited area or
// after the most areas a record may have. Returns 0, or the code of a
// continuation read that failed (the entries before it are kept).
int GatherSourceEntries(OrvekISONodeObject *node, SystemUseEntries &entries);
