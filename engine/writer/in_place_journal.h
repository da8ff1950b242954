#pragma once
// What a save in place writes into the image it was opened from, watched
// write by write. Two things depend on it. A save that fails puts the image
// back as it was: the old bytes of every write inside the old length are
// kept, written back newest first, and the file is cut to its old length.
// And the file's last sector stays an anchor of the volume in force, for
// readers that look for one there: a write that reaches the last sector, or
// goes past it, is preceded by a copy of the anchor at 256 in the sector
// behind it, so a kill while the file grows leaves an anchor at its end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sector_geometry.h"

class OrvekFile;

class InPlaceJournal {
public:
  // Bytes of old contents kept for small and large writes together; what
  // lies beyond is written without (the old volume never refers to it),
  // and the image comes back whole but not byte for byte.
  static constexpr uint64_t kKeptBytes = uint64_t(64) << 20;

  // file: the image's container, open for update, of `length` stream bytes;
  // its path and physical size, for the cut on failure.
  InPlaceJournal(OrvekFile &file, uint64_t length, std::string path, int64_t physicalLength);

  // The anchor at 256 of the volume in force (one sector), copied behind
  // every write that reaches the file's end. Without one nothing is copied.
  void SetAnchor(const uint8_t *anchor);
  // While on, the old bytes of every write are kept whatever their size:
  // the writes over the volume's fixed places and those that put the new
  // volume in force.
  void KeepEverything(bool on) { keep_everything_ = on; }
  // The new volume is in force: a later failure leaves it (nothing is kept
  // or put back any more).
  void Commit() { committed_ = true; }

  // Called with each write of the run before it is made. 0 to go on, 1
  // when the anchor behind it could not be written.
  int BeforeWrite(const void *bytes, uint64_t offset, uint64_t length);

  // Writes the kept bytes back, newest first, and cuts the file to its old
  // length when all of them went back and nothing went unkept; once
  // committed the file is left as the failed write left it (every step of
  // the save leaves a readable volume). True when every kept write went
  // back: the old volume is in force and whole again (byte for byte but for
  // writes beyond kKeptBytes, which went where it does not look).
  bool Restore();

private:
  struct Kept {
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  bool EndsInAnchor(const uint8_t *bytes, uint64_t offset, uint64_t length) const;
  // Writes the kept bytes back, newest first; true when all went back.
  bool WriteBack();
  // Cuts a file that grew to its old physical length; true when done or not needed.
  bool CutToOldLength();

  OrvekFile &file_;
  const uint64_t length_;
  const std::string path_;
  const int64_t physical_length_;
  uint64_t end_; // stream bytes the file holds now
  std::vector<Kept> kept_;
  uint64_t kept_bytes_ = 0;
  bool complete_ = true; // every write inside the old length was kept
  bool keep_everything_ = false;
  bool committed_ = false;
  bool has_anchor_ = false;
  uint8_t anchor_[kSectorBytes] = {};
};
