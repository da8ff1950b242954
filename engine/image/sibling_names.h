#pragma once
// SiblingNames: an index of what the children of one folder are called, so
// that attaching, finding and 8.3 numbering never walk all the children.
//
// Names compare ASCII upper-cased, the folder's case rule. The index holds
// no copies of the names: a flat hash table points at the children and
// reads their Name and ShortName when a hash matches, so it costs a few
// bytes per child. A child's names must therefore stay as registered while
// it is held (the folder takes it out before renumbering and puts it back
// after). Besides the names, the index remembers for each numbering band
// (one lead, one counter width, one extension, e.g. every DOCUM~1d.TXT)
// how far its counters are known to be full, so a name of a large group
// does not try every counter again.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/buffer_ptr.h"

class OrvekISONodeObject;

class SiblingNames {
public:
  // Counters of one band below `Frontier` are full, except those in `Freed`
  // (a name of theirs was given up since they were last tried).
  struct Band {
    uint32_t Frontier = 0;
    std::set<uint32_t> Freed;
  };

  // What the children hold of one name.
  struct Holders {
    bool Taken = false;                          // some child's long or short name
    uint32_t LongUses = 0;                       // children whose long name it is
    const OrvekISONodeObject *AnyLong = nullptr; // one of them
    // The digit mask of a child whose made 8.3 name it is (the group's
    // mask, which all members share); null when there is none.
    const _bufferPtr<unsigned short> *Mask = nullptr;
  };

  // Registers child under longName (its Name, or the name a rename gives
  // it right after) and its ShortName.
  void Add(const OrvekISONodeObject *child, const char *longName);
  // Takes child out; false when it was not held.
  bool Remove(const OrvekISONodeObject *child);
  // Forgets every child and band.
  void Clear();
  // Number of children held.
  size_t Count() const { return children_; }

  // The children's hold on an upper-cased name.
  Holders Look(const std::string &upperName) const;

  // The band keyed key, made with its frontier at first when new.
  Band &BandAt(const std::string &key, uint32_t first);
  // Tells the band of a made-looking name that its counter may have room
  // again (a digit of its group was given back or a sibling gave it up).
  void MayHaveRoom(const std::string &upperName);
  // Band of the names lead + "~" + counter of `width` digits + digit
  // [+ "." + extension].
  static std::string BandKey(const std::string &lead, size_t width, const std::string &extension);

private:
  enum : uint32_t { kLongName = 1, kShortName = 2 };
  struct Slot {
    const OrvekISONodeObject *child = nullptr; // null: free
    uint32_t hash = 0;
    uint32_t kinds = 0; // kLongName, kShortName or both (the names are equal)
  };

  void Insert(const Slot &slot);
  // Frees slot i, moving later slots of its run back (no tombstones).
  void EraseAt(size_t i);
  // Index of child's slot of the given kinds under hash, or npos.
  size_t Find(const OrvekISONodeObject *child, uint32_t hash, uint32_t kinds) const;

  std::vector<Slot> slots_; // a power of two long, at most 3/4 used
  size_t used_ = 0;
  size_t children_ = 0;
  std::unordered_map<std::string, Band> bands_;
};
