#pragma once
// The file a save or copy builds beside its target before putting it in the
// target's place. Where the file system allows it the file has no name until
// it is complete (O_TMPFILE), so a process killed mid-way leaves nothing
// behind. Elsewhere it is a dot file named after the target and marked as
// ours (IsWorkFileName); such a file left by a killed process is removed by
// the next save into that folder (RemoveStaleWorkFilesBeside), and only
// when its maker is gone and no live process holds it.
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <string>

#include "platform/file.h"

namespace platform {

enum class WorkFileKind {
  UnnamedWherePossible, // O_TMPFILE, or a named file where that is refused
  Named                 // always a named file (file systems without O_TMPFILE)
};

class WorkFile {
public:
  WorkFile() = default;
  // Abandons a work file that was not put in place.
  ~WorkFile();
  WorkFile(const WorkFile &) = delete;
  WorkFile &operator=(const WorkFile &) = delete;

  // Makes an empty work file in target's folder. False when none can be made.
  bool Create(const std::string &target, WorkFileKind kind = WorkFileKind::UnnamedWherePossible);
  // The same for the file `name` (one plain component) of the open folder
  // folderFd, which must stay open until the work file is placed or
  // abandoned: every step is taken relative to it, so the folder cannot be
  // swapped for a link leading elsewhere meanwhile. With AT_FDCWD, name is
  // a path, as for Create.
  bool CreateIn(int folderFd, const std::string &name, WorkFileKind kind = WorkFileKind::UnnamedWherePossible);
  // The open work file.
  File &Handle() { return file_; }
  // A path that opens this same file, for code that opens files by path.
  std::string OpenPath() const;
  bool IsUnnamed() const { return unnamed_; }
  // The work file's name while it has one (a named work file), else empty.
  const std::string &Name() const { return name_; }
  // Gives the finished file the target's name: an existing target is
  // replaced in one step, or, with fail_if_exists, left alone (false). The
  // work file is closed either way; on failure nothing of it is left.
  bool PutInPlace(bool fail_if_exists = false);
  // Gives the finished file the target's name only where nothing has that
  // name. True when placed (the work file is then closed). False when not;
  // when the name is taken (errno EEXIST) the work file is kept as it is,
  // for PutInPlace to replace what stands there if the caller so decides,
  // else nothing of it is left.
  bool PutInPlaceIfFree();
  // Closes and removes the work file.
  void Abandon();

private:
  bool CreateUnnamed(const std::string &folder);
  bool CreateNamed();
  // A fresh work-file name beside the target.
  std::string NextName() const;
  // Gives the unnamed file a work-file name (it stays locked through us).
  bool LinkUnnamed();
  // Links the unnamed file to name in the work file's folder; errno says
  // why not.
  bool LinkUnnamedTo(const std::string &name) const;
  // Renames the named work file to the target; clears name_ once it is gone.
  bool MoveNameToTarget(bool fail_if_exists);

  File file_;
  int folder_ = AT_FDCWD; // or the folder target_ and name_ are names in
  bool unnamed_ = false;
  std::string target_;
  std::string name_;
};

// True when name (a file name without folder) is a work-file name this
// program makes: ".NAME.orvekiso-work-PID-N", the mark, the maker's process
// number and a count. Names of any other shape are never ours.
bool IsWorkFileName(const std::string &name);
// A fresh name of that shape for a work file (or a link) made beside the
// entry `name` of the same folder.
std::string WorkNameBeside(const std::string &name);
// Removes from folder the work files that a dead process left: names of our
// shape whose maker no longer runs, this user's regular files with one link
// (or symbolic links, which are removed, never followed), last written no
// later than notAfter, and not locked by any live process. Returns how many
// went.
int RemoveStaleWorkFiles(const std::string &folder, const timespec &notAfter);
// The same for the folder that holds target, with files last written up to
// now: a save calls it once before it makes its own work file (never per
// file copied, which would read a big folder once per file).
int RemoveStaleWorkFilesBeside(const std::string &target);
// The same for an open folder, with files last written up to now.
int RemoveStaleWorkFilesIn(int folderFd);

} // namespace platform
