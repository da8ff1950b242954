/*
 * Compares and hashes disk files, and keeps the table of rows a run has already written, indexed
 * by size. Add records each row that has a source path along with its file identity, and files it
 * under its size. FindSameFile looks only at rows of the candidate's size. It accepts a row whose
 * identity matches without reading anything. Otherwise it hashes the candidate once and compares
 * full contents only with rows whose hash matches; RowHash computes those hashes lazily and caches
 * them in known_. known_ stays parallel to rows_ because Add pushes to it only after rows_.Add
 * succeeds.
 */
#include "engine/writer/written_files.h"

#include <algorithm>
#include <cstring>

#include "engine/image/image_node.h"

namespace {

// Both files are read in chunks of this size.
constexpr size_t kCompareChunk = 1u << 20;
// Files this large first get a few sample blocks compared, which rejects
// most different files of one size without reading them whole.
constexpr int64_t kProbeThreshold = 262144;
constexpr int kProbeCount = 10;
constexpr size_t kProbeBytes = 512;

// A short read from either file also counts as a difference, so a file shorter than the requested
// range never matches.
bool SameRange(const platform::File &a, const platform::File &b, int64_t offset, size_t length, uint8_t *bufferA,
               uint8_t *bufferB) {
  return a.ReadAt(offset, bufferA, length) == length && b.ReadAt(offset, bufferB, length) == length &&
         std::memcmp(bufferA, bufferB, length) == 0;
}

// bits must lie in 1..63, since a shift by 64 is undefined; the callers pass 31 and 11.
uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

} // namespace

bool SameFileContent(const char *path1, const char *path2, int64_t size) {
  if (!path1 || !path2)
    return false;
  platform::File a, b;
  if (!a.Open(path1, platform::OpenMode::Read) || !b.Open(path2, platform::OpenMode::Read))
    return false;
  // A negative size means the whole files are compared, so their lengths must agree. A given size
  // compares only that prefix.
  if (size < 0) {
    size = a.Size();
    if (size < 0 || size != b.Size())
      return false;
  }
  std::vector<uint8_t> bufferA(kCompareChunk), bufferB(kCompareChunk);
  if (size >= kProbeThreshold) {
    // Evenly spread samples: the answer is the same as without them, only
    // reached sooner for files that differ.
    const int64_t blocks = size / int64_t(kProbeBytes);
    for (int k = 0; k < kProbeCount; ++k) {
      // For a 1 MiB file, blocks is 2048, so the samples start at blocks 0, 204, 409, … 1843;
      // block 0 is always among them.
      const int64_t block = blocks * k / kProbeCount;
      if (!SameRange(a, b, block * int64_t(kProbeBytes), kProbeBytes, bufferA.data(), bufferB.data()))
        return false;
    }
  }
  for (int64_t done = 0; done < size;) {
    const size_t chunk = size_t(std::min<int64_t>(size - done, int64_t(kCompareChunk)));
    if (!SameRange(a, b, done, chunk, bufferA.data(), bufferB.data()))
      return false;
    done += int64_t(chunk);
  }
  return true;
}

bool HashFileContent(const char *path, uint64_t &hash) {
  platform::File file;
  if (!path || !file.Open(path, platform::OpenMode::Read))
    return false;
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kMix = 0xC2B2AE3D27D4EB4Full;
  std::vector<uint8_t> buffer(kCompareChunk);
  uint64_t h = 0x27D4EB2F165667C5ull;
  uint64_t total = 0;
  for (;;) {
    const size_t got = file.Read(buffer.data(), buffer.size());
    size_t k = 0;
    // memcpy reads each 8-byte word in host byte order with no alignment need; the 0 to 7 trailing
    // bytes are mixed one at a time with a different rotation.
    for (; k + 8 <= got; k += 8) {
      uint64_t word;
      std::memcpy(&word, buffer.data() + k, 8);
      h = Rotate(h ^ (word * kMix), 31) * kMultiplier;
    }
    for (; k < got; ++k)
      h = Rotate(h ^ (buffer[k] * kMix), 11) * kMultiplier;
    total += got;
    // A short read marks the end. A file whose size is an exact multiple of the chunk needs one
    // more read that returns 0.
    if (got < buffer.size())
      break;
  }
  // A read error ends the loop early; the length check keeps such a hash
  // from passing for the whole file.
  const int64_t size = file.Size();
  if (size < 0 || uint64_t(size) != total)
    return false;
  // The length is folded in, so files whose byte mixing ends alike but whose sizes differ still
  // hash apart.
  hash = h ^ total;
  return true;
}

// Hashes on the first request only and caches failure as well as success, so each row's file is
// read for hashing at most once. An unreadable row reports false from then on and never matches.
bool WrittenFileTable::RowHash(int row, uint64_t &hash) {
  Known &known = known_[size_t(row)];
  if (!known.hashed && !known.unreadable) {
    if (HashFileContent(rows_[row].SourcePath, known.hash))
      known.hashed = true;
    else
      known.unreadable = true;
  }
  hash = known.hash;
  return known.hashed;
}

_SYMBOL_BLOCK *WrittenFileTable::FindSameFile(const char *path) {
  if (!path)
    return nullptr;
  platform::File file;
  if (!file.Open(path, platform::OpenMode::Read))
    return nullptr;
  const int64_t size = file.Size();
  const platform::FileIdentity identity = platform::IdentityOf(file);
  // Closed before hashing, because HashFileContent and SameFileContent open the file themselves.
  file.Close();
  if (size < 0)
    return nullptr;

  const auto range = by_size_.equal_range(uint64_t(size));
  std::vector<int> candidates;
  for (auto it = range.first; it != range.second; ++it)
    candidates.push_back(it->second);
  if (candidates.empty())
    return nullptr;
  // equal_range of an unordered_multimap has no defined order. Sorting the row indices makes the
  // earliest added row win.
  std::sort(candidates.begin(), candidates.end()); // the first matching row wins

  for (int row : candidates)
    if (known_[size_t(row)].identity == identity)
      return &rows_[row];

  uint64_t hash = 0;
  // The candidate is hashed once, however many rows share its size.
  if (!HashFileContent(path, hash))
    return nullptr;
  for (int row : candidates) {
    uint64_t rowHash = 0;
    // An equal hash only narrows the search. SameFileContent confirms byte by byte, using the size
    // already known.
    if (RowHash(row, rowHash) && rowHash == hash && SameFileContent(rows_[row].SourcePath, path, size))
      return &rows_[row];
  }
  return nullptr;
}

void WrittenFileTable::Add(const _SYMBOL_BLOCK &row) {
  _SYMBOL_BLOCK added = row;
  Known known;
  if (row.SourcePath) {
    platform::File file;
    if (!file.Open(row.SourcePath, platform::OpenMode::Read))
      return;
    const int64_t size = file.Size();
    if (size < 0)
      return;
    added.Size = uint32_t(size);
    known.identity = platform::IdentityOf(file);
    const int index = rows_.Add(added);
    if (index < 0)
      return;
    known_.push_back(known);
    // Only rows with a source path are indexed by size, so node rows are never returned by
    // FindSameFile.
    by_size_.emplace(uint64_t(size), index);
    return;
  }
  if (!row.Node)
    return;
  added.Size = row.Node->Size;
  if (rows_.Add(added) >= 0)
    known_.push_back(known);
}
