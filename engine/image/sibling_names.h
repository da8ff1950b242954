#pragma once
// SiblingNames: what the children of one folder call themselves, indexed so
// that attaching, finding and 8.3 numbering never walk all the children.
//
// Names are held ASCII upper-cased, the case rule under which the folder
// compares them. Besides the names and the 8.3 digit groups, the index
// remembers for each numbering band (one stem length, one counter width and
// one extension, e.g. every DOCUM~1d.TXT) how far its counters are known to
// be full, so a name of a large group does not try every counter again.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "buffer_ptr.h"

class OrvekISONodeObject;

class SiblingNames {
public:
  // Counters of one band from `First` on that are known to be full, except
  // those in `Freed`: a counter below `Frontier` has room only when it is
  // in `Freed` (a name of it was given up since).
  struct Band {
    uint32_t Frontier = 0;
    std::set<uint32_t> Freed;
  };

  // Registers a child under longName (its name, or the one a rename is
  // about to give it), its ShortName and, for a made 8.3 name, its group.
  void Add(const OrvekISONodeObject *child, const char *longName);
  // Forgets what Add registered for child; nothing when it is not held.
  void Remove(const OrvekISONodeObject *child);
  // Forgets every child and band.
  void Clear();
  // Number of children registered.
  size_t Count() const { return children_.size(); }
  bool Holds(const OrvekISONodeObject *child) const { return children_.count(child) != 0; }

  // Whether a child's long or short name is upperName.
  bool Taken(const std::string &upperName) const { return names_.count(upperName) != 0; }
  // Children whose long name is upperName; `only` is that child when there
  // is exactly one and it is known, else null.
  uint32_t LongNameUses(const std::string &upperName, const OrvekISONodeObject *&only) const;
  // Remembers child as the one child whose long name is upperName.
  void NoteOnlyHolder(const std::string &upperName, const OrvekISONodeObject *child);

  // The digit mask of the group keyed key (see GroupKey), or null.
  const _bufferPtr<unsigned short> *Group(const std::string &key) const;
  // The band keyed key, made with its frontier at first when new.
  Band &BandAt(const std::string &key, uint32_t first);
  // Tells the band of a made-looking name that its counter may have room
  // again (a digit of its group was given back or a sibling gave the name up).
  void MayHaveRoom(const std::string &upperName);

  // Group of an 8.3 name made as prefix + digit [+ "." + extension]: the
  // upper-cased prefix and extension.
  static std::string GroupKey(const std::string &prefix, const std::string &extension);
  // Band of the names lead + "~" + counter of `width` digits + digit
  // [+ "." + extension].
  static std::string BandKey(const std::string &lead, size_t width, const std::string &extension);

private:
  struct NameUse {
    uint32_t uses = 0;     // long and short names of children that are this text
    uint32_t longUses = 0; // of those, long names
    const OrvekISONodeObject *only = nullptr;
  };
  struct GroupUse {
    _bufferPtr<unsigned short> mask{0}; // the first member's, shared by all
    uint32_t members = 0;
  };
  using NameEntry = std::pair<const std::string, NameUse>;
  using GroupEntry = std::pair<const std::string, GroupUse>;
  struct Registration {
    NameEntry *longName = nullptr;
    NameEntry *shortName = nullptr;
    GroupEntry *group = nullptr; // null when the short name is not made
  };

  NameEntry *Use(const std::string &upperName);
  void Unuse(NameEntry *entry);

  // Elements of unordered maps keep their address until erased, so the
  // registrations point at them.
  std::unordered_map<std::string, NameUse> names_;
  std::unordered_map<std::string, GroupUse> groups_;
  std::unordered_map<const OrvekISONodeObject *, Registration> children_;
  std::unordered_map<std::string, Band> bands_;
};
