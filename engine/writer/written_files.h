#pragma once
// The files a writing run has already written from disk files, so that a
// second file with the same bytes can point at the first copy instead of
// being written again. Rows are found by size first: only files of the same
// size are ever compared, a file that is the same file (device and inode) is
// recognised without reading it, and each file's contents are hashed at most
// once, so a run stays linear however many files share one size.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/image/growable_array.h"
#include "platform/file.h"

class OrvekISONodeObject;

// One written file.
struct _SYMBOL_BLOCK {
  const char *SourcePath = nullptr;   // the disk file (the node's own text, not owned); null for a node row
  uint32_t StartSector = 0;           // where its data went
  uint32_t Size = 0;                  // its size in bytes
  OrvekISONodeObject *Node = nullptr; // for rows added without a source path
};

// True only when both files open and hold the same bytes. With size given
// (non-negative) that many bytes are compared; otherwise both lengths must
// match. Two empty files are the same.
bool SameFileContent(const char *path1, const char *path2, int64_t size = -1);

// A hash of a whole file's contents, for telling different files of one size
// apart without comparing them pairwise. False when it cannot be read.
bool HashFileContent(const char *path, uint64_t &hash);

class WrittenFileTable {
public:
  // The first row whose file holds the same bytes as path, or null (also
  // when path is null or cannot be opened). Rows without a source path
  // never match.
  _SYMBOL_BLOCK *FindSameFile(const char *path);
  // Appends a row. With a source path its size is taken from the file (the
  // row is dropped when it cannot be opened); without one from the node;
  // with neither nothing is added.
  void Add(const _SYMBOL_BLOCK &row);

  int GetCount() const { return rows_.GetCount(); }
  _SYMBOL_BLOCK &operator[](int i) { return rows_[i]; }

private:
  // What the table learnt about a row's file; parallel to rows_.
  struct Known {
    platform::FileIdentity identity;
    uint64_t hash = 0;
    bool hashed = false; // hash is valid
    bool unreadable = false;
  };

  bool RowHash(int row, uint64_t &hash);

  _Array<_SYMBOL_BLOCK> rows_{128};
  std::vector<Known> known_;
  std::unordered_multimap<uint64_t, int> by_size_; // rows with a source path, by size
};
