#pragma once
// Where the ISO 9660 and Joliet record writers put what they lay out: an
// image file (ImageFileTarget) or the virtual disc image that a burn reads.
// The folder and file writers are one code path over this interface, so the
// two kinds of output cannot drift apart; a target only says how sectors are
// taken, how bytes get there and what a save in place changes in the tree.
#include <cstdint>
#include <vector>

#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/image/buffer_ptr.h"
#include "engine/image/iso_error.h"

class OrvekISONodeObject;
class OrvekISONodeTree;
class OrvekISONodeFile;
class OrvekRAWFile;

class RecordTarget {
public:
  explicit RecordTarget(OutputRunState &run) : Run(run) {}
  virtual ~RecordTarget() = default;
  RecordTarget(const RecordTarget &) = delete;
  RecordTarget &operator=(const RecordTarget &) = delete;

  // The writer of this kind of output, on a child of the folder being written.
  virtual int WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) = 0;
  // The Rock Ridge area of node's record, whose fixed part is recordOffset
  // bytes long; with withName an "NM" entry. Continuation areas go to this
  // target. 0 or an ISO_ERROR.
  virtual int BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName, _bufferPtr<char> &area,
                             uint32_t &length) = 0;

  // Takes sectors (best fit). 0 or ISO_ERR_NO_SPACE.
  virtual int Allocate(uint32_t sectors, PlacedSectors &out) = 0;
  // Takes sectors behind everything placed so far. Readers that stream an
  // image need a continuation area behind the directory that leads to it
  // and in front of its file's data; a save in place, whose free runs lie
  // anywhere, gets that order by placing them here. A new layout places
  // everything in order anyway: there it is Allocate.
  virtual int AllocateBehind(uint32_t sectors, PlacedSectors &out) { return Allocate(sectors, out); }
  // Takes one run per count, each right behind the one before (readers that
  // stream an image skip a directory that lies in front of its parent's).
  // 0 or ISO_ERR_NO_SPACE (nothing is then held).
  virtual int AllocateSeries(const std::vector<uint32_t> &counts, std::vector<PlacedSectors> &out) {
    out.clear();
    for (const uint32_t count : counts) {
      PlacedSectors run;
      if (const int taken = count ? Allocate(count, run) : 0; taken != 0) {
        for (const PlacedSectors &held : out)
          Release(held);
        out.clear();
        return taken;
      }
      out.push_back(run);
    }
    return 0;
  }
  // Gives back a run taken in a call that then failed.
  virtual void Release(const PlacedSectors &run) = 0;

  // Saving in place: gives a folder's old directory sectors back before its
  // new directory is placed, and makes the node describe the new one.
  virtual void ForgetOldDirectory(OrvekISONodeTree *) {}
  virtual void AdoptDirectory(OrvekISONodeTree *, const PlacedSectors &) {}
  // Puts a finished directory (run.Count whole sectors) in place. 0 or an error.
  virtual int StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) = 0;
  // Where a child's ".." record at byte offset of its directory lies.
  virtual ParentLink LinkInto(const PlacedSectors &run, uint32_t offset) = 0;
  // Writes record (length bytes) at a ".." place. 0 or an error.
  virtual int PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) = 0;

  // File data, after the file was placed at run; size bytes in each case.
  // From the node's provider (already opened).
  virtual int StoreProviderData(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t size) = 0;
  // From the node's disk file, open in file.
  virtual int StoreDiskFile(OrvekISONodeFile *node, OrvekRAWFile *file, const PlacedSectors &run, uint32_t size) = 0;
  // From the opened image's sectors from first on.
  virtual int StoreImageSectors(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint64_t size) = 0;
  // From the node's own reading of its UDF extents.
  virtual int StoreNodeData(OrvekISONodeFile *node, const PlacedSectors &run, uint64_t size) = 0;
  // Whether the target takes a Form 2 file as the 2324-byte payloads of its
  // sectors (StoreForm2Payloads); where not, its sectors' 2048 bytes each.
  virtual bool TakesForm2Payloads() const { return false; }
  // From the opened image's Mode 2 Form 2 sectors from first on: their
  // payloads one after another, size bytes. 0 or an error.
  virtual int StoreForm2Payloads(OrvekISONodeFile *, const PlacedSectors &, uint32_t, uint32_t) {
    return ISO_ERR_FAILED;
  }
  // A file kept where it is whose UDF data lies in several pieces: moved
  // into one run so its ISO 9660 record can point at it. 0 or an error.
  virtual int JoinKeptData(OrvekISONodeFile *node) = 0;
  // A file kept where it is whose data lies in front of sector: moved
  // behind everything placed so far (see AllocateBehind). 0 or an error;
  // nothing to do where no data is kept.
  virtual int MoveKeptDataBehind(OrvekISONodeFile *, uint32_t) { return 0; }

  OutputRunState &Run;
  // What a placed file node records as the run that placed it.
  OrvekOuputControl *PlacedFor = nullptr;
};

// The writers over a target.
int WriteFolderRecords(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *isoSlot, uint8_t *jolietSlot);
int WriteFileRecords(OrvekISONodeFile *file, RecordTarget &target, uint8_t *isoSlot, uint8_t *jolietSlot);
