#pragma once
// What adding a disk folder left out: FIFOs, devices, sockets, links to
// folders, the opened image's own file, files and folders that cannot be
// read, and entries whose add failed. The
// add itself succeeds, so a caller that wants to tell the user keeps a
// collector alive around AddPath; entries are noted into the newest
// collector of the thread (none: nothing is noted).
#include <string>
#include <vector>

struct LeftOutEntry {
  std::string Path; // the disk path
  std::string Why;
};

class LeftOutCollector {
public:
  LeftOutCollector();
  ~LeftOutCollector();
  LeftOutCollector(const LeftOutCollector &) = delete;
  LeftOutCollector &operator=(const LeftOutCollector &) = delete;

  // Notes into the thread's newest collector, if any; at most kMaxEntries are kept.
  static void Note(const std::string &path, const std::string &why);
  // Notes a file or folder whose contents cannot be read, with the system's
  // reason (an errno value): the user asked for data the image will lack.
  static void NoteUnreadable(const std::string &path, bool folder, int error);
  static constexpr size_t kMaxEntries = 1000;

  std::vector<LeftOutEntry> Entries;
  size_t Count = 0;      // every entry noted, kept or not
  size_t Unreadable = 0; // of those, the ones NoteUnreadable noted

private:
  LeftOutCollector *previous_;
};
