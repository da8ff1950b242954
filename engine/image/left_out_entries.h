#pragma once
// What adding a disk folder left out: FIFOs, devices, sockets, links to
// folders, the opened image's own file, files and folders that cannot be
// read, and entries whose add failed. The
// add itself succeeds, so a caller that wants to tell the user keeps a
// collector alive around AddPath; entries are noted into the newest
// collector of the thread (none: nothing is noted).
#include <string>
#include <vector>

// Why an entry was left out: the console prints the entry's English text,
// the window its own text for the reason, in the user's language.
enum class LeftOutReason {
  NoFileData,       // a FIFO, device or socket
  LinkNotFollowed,  // a link to a folder, to nothing, or to no file
  UnreadableFile,   // Error: the system's reason (an errno value)
  UnreadableFolder, // Error: the system's reason
  TooDeep,          // a folder deeper than the image's folders may lie
  AddFailed,        // Error: the engine's code for the failed add
};

struct LeftOutEntry {
  std::string Path; // the disk path
  std::string Why;  // in English, as the console prints it
  LeftOutReason Reason = LeftOutReason::AddFailed;
  int Error = 0;
};

class LeftOutCollector {
public:
  LeftOutCollector();
  ~LeftOutCollector();
  LeftOutCollector(const LeftOutCollector &) = delete;
  LeftOutCollector &operator=(const LeftOutCollector &) = delete;

  // Notes into the thread's newest collector, if any; at most kMaxEntries are kept.
  static void Note(const std::string &path, LeftOutReason reason, const std::string &why, int error = 0);
  // Notes a file or folder whose contents cannot be read, with the system's
  // reason (an errno value): the user asked for data the image will lack.
  static void NoteUnreadable(const std::string &path, bool folder, int error);
  static constexpr size_t kMaxEntries = 1000;

  std::vector<LeftOutEntry> Entries;
  size_t Count = 0;       // every entry noted, kept or not
  size_t HoldingData = 0; // of those, the ones whose data the user asked for and the image lacks

private:
  LeftOutCollector *previous_;
};
