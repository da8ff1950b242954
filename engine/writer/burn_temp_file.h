#pragma once
// The temporary file of a virtual disc image, "mmmmburn.tmp" in the burn's
// temp folder. The layout's own structures (descriptors, directories, path
// tables, UDF descriptors) are appended to it as blocks (a u32 byte count,
// then the bytes) so that a large tree's records need not stay in memory
// until the drive asks for them. Blocks are never removed; the file goes
// when the virtual disc is reset or destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class OrvekRAWFile;

class BurnTempFile {
public:
  static constexpr const char *kFileName = "mmmmburn.tmp";

  // The file is made on the first Append, in folder.
  explicit BurnTempFile(std::string folder);
  // Discard.
  ~BurnTempFile();
  BurnTempFile(const BurnTempFile &) = delete;
  BurnTempFile &operator=(const BurnTempFile &) = delete;

  // Appends a block of size bytes (size not 0). 0 with the block's offset,
  // 1 when the file cannot be made or a write comes out short.
  int Append(const void *data, uint32_t size, uint64_t &offset);
  // count bytes at byte at of the block at offset whose stored length is
  // size; bytes past size read as zeros. False when the file is not open or
  // a read inside the block comes out short.
  bool Read(uint64_t offset, uint32_t size, uint64_t at, void *destination, size_t count);
  // Overwrites count bytes at byte at of the block (the caller keeps them
  // inside its length). False when the file is not open or the write is short.
  bool Patch(uint64_t offset, uint64_t at, const void *data, size_t count);
  // Closes the file and deletes it; nothing when it was never made.
  void Discard();
  // Whether the file exists now.
  bool IsOpen() const { return file_ != nullptr; }
  // Full path of the file (made or not).
  std::string Path() const;

private:
  std::string folder_;
  std::unique_ptr<OrvekRAWFile> file_;
  uint64_t end_ = 0; // where the next block goes
};
