/*
 * Keeps a record target's directory sectors in memory: a map from sector number to that sector's
 * bytes. It hands out sector runs by counting up from NextSector and places file children without
 * writing their data. WriteChild and the directory writers take runs from Allocate. StoreDirectory
 * copies whole sectors into the map, PatchLink overwrites bytes at a position LinkInto computed,
 * and Read gives them back with zeros where nothing was stored. FailStore lets a test fail a store
 * at a chosen run start, and Releases counts released runs.
 */
#include "support/memory_target.h"

#include <cstring>

#include "engine/image/Torvekisoobjfile.h"
#include "platform/sector_geometry.h"

namespace testsupport {

namespace {

// Stands for the run that placed a file: any non-null value that no real
// output control has.
OrvekOuputControl *const kThisRun = reinterpret_cast<OrvekOuputControl *>(uintptr_t(0x5EC70));

} // namespace

// The target's own PlacedFor gets the same marker that WriteChild puts on each child it places.
MemoryTarget::MemoryTarget(OrvekOuputControl &control) : RecordTarget(control) { PlacedFor = kThisRun; }

int MemoryTarget::WriteChild(OrvekISONodeObject *child, uint8_t *, uint8_t *) {
  PlacedSectors run;
  // Rounds the size up to whole sectors: one byte more than a sector gives two. A Size of zero
  // gives zero sectors, which Allocate refuses, so an empty child returns that error and stays
  // unplaced.
  const int taken = Allocate((child->Size + kSectorBytes - 1) / kSectorBytes, run);
  if (taken != 0)
    return taken;
  child->PlacedSector = run.Start;
  child->PlacedFor = kThisRun;
  return 0;
}

int MemoryTarget::BuildSystemUse(OrvekISONodeObject *, uint32_t, int, _bufferPtr<char> &, uint32_t &length) {
  length = 0;
  return 0;
}

int MemoryTarget::Allocate(uint32_t sectors, PlacedSectors &out) {
  // A zero-length run is refused with a non-zero code, and out is left as it was.
  if (sectors == 0)
    return 16;
  // The handle is just the start sector cast to a pointer; no memory lies behind it. With
  // NextSector 100 and 3 sectors, the run is 100 to 102 and NextSector becomes 103, so runs never
  // overlap.
  out = PlacedSectors{reinterpret_cast<void *>(uintptr_t(NextSector)), NextSector, sectors};
  NextSector += sectors;
  return 0;
}

// Space is never given back; a test can only count the calls.
void MemoryTarget::Release(const PlacedSectors &) { ++Releases; }

int MemoryTarget::StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) {
  // FailStore is asked before anything is copied, so a failed store leaves the map unchanged.
  if (FailStore && FailStore(run.Start))
    return 1;
  // bytes must hold run.Count full sectors; each sector replaces whatever that entry held before.
  for (uint32_t i = 0; i < run.Count; ++i)
    sectors_[run.Start + i].assign(bytes + size_t(i) * kSectorBytes, bytes + size_t(i + 1) * kSectorBytes);
  return 0;
}

ParentLink MemoryTarget::LinkInto(const PlacedSectors &run, uint32_t offset) {
  // The position is a byte offset from the image start: start 100 and offset 34 give 100 *
  // kSectorBytes + 34.
  return ParentLink{uint64_t(run.Start) * kSectorBytes + offset, nullptr};
}

int MemoryTarget::PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    // A record crossing a sector boundary is split between two map entries.
    std::vector<uint8_t> &sector = sectors_[uint32_t((link.Position + i) / kSectorBytes)];
    // Pads a sector never stored to full size with zeros and leaves an existing one as it is.
    sector.resize(kSectorBytes, 0);
    sector[(link.Position + i) % kSectorBytes] = record[i];
  }
  return 0;
}

std::vector<uint8_t> MemoryTarget::Read(uint32_t sector, uint32_t count) const {
  // Starts all zeros, so sectors missing from the map read as zeros.
  std::vector<uint8_t> out(size_t(count) * kSectorBytes, 0);
  for (uint32_t i = 0; i < count; ++i)
    if (const auto found = sectors_.find(sector + i); found != sectors_.end())
      std::memcpy(out.data() + size_t(i) * kSectorBytes, found->second.data(), kSectorBytes);
  return out;
}

} // namespace testsupport
