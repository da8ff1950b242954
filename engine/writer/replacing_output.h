#pragma once
// The file a save writes. It is made beside the target (unnamed where the
// file system allows it) and put over the target only once it is complete,
// so a failed or killed save leaves no half-written target, and a save onto
// the very file the image is read from never truncates what it is still
// reading.
#include <cstdint>
#include <string>

#include "platform/work_file.h"

class OrvekFile;

class ReplacingOutput {
public:
  ReplacingOutput() = default;
  // Abandons an output that was not committed.
  ~ReplacingOutput();
  ReplacingOutput(const ReplacingOutput &) = delete;
  ReplacingOutput &operator=(const ReplacingOutput &) = delete;

  // Creates the container beside target: a raw Mode 2 Form 1 BIN image when
  // raw, else a plain ISO image. False when it cannot be created.
  bool Create(const std::string &target, bool raw,
              platform::WorkFileKind kind = platform::WorkFileKind::UnnamedWherePossible);
  // The open container; null before Create and after Commit or Abandon.
  OrvekFile *Container() const { return container_; }
  // Closes the container (a BIN frames its sectors), sets a plain image's
  // length to exactly length bytes, and puts the file in the target's place.
  // False, with the work file removed and the target untouched, on failure.
  bool Commit(uint64_t length);
  // Closes and removes the work file.
  void Abandon();

private:
  // Closes the container; false when a BIN could not be framed.
  bool CloseContainer();

  OrvekFile *container_ = nullptr;
  bool raw_ = false;
  platform::WorkFile work_;
};
