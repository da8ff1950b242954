#pragma once
// The run context of one writing run. OrvekOuputControl goes with a save into
// an image file (SaveAs, SaveInPlace), OrvekCDOuputControl with a layout into
// the virtual disc image for burning. Every node writer gets the context: it
// says where the bytes go and which allocator places them, carries the
// progress counter and the client's save callback, and collects what the
// directory writers learn on the way (the directory stack, the path-table
// records, the Video CD records to patch, the files already written).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "engine/writer/udf_descriptors.h"
#include "engine/writer/unique_identifiers.h"
#include "engine/writer/written_files.h"
#include "platform/file.h"

class OrvekISONodeObject;
class OrvekISOMemMgr;
class OrvekFile;
class OrvekCDMemMgr;

// Codes of the save callback (a and b as documented per code).
enum : int {
  SAVE_PROGRESS = 1, // a sectors written so far (never more than b), b used sectors
  SAVE_ERROR = 2,    // a engine error code, b the node that failed
  SAVE_STAGE = 3,    // a the node being written, or 0 while the path tables are made
  // a the output control: every sector is written and the output is still
  // open; a client patches records through the control's WriteAt.
  SAVE_OUTPUT_DONE = 4,
  SAVE_FINISHED = 5,       // the run ended successfully (the file is complete and in place)
  SAVE_STATUS_TEXT = 6,    // a zero-terminated text (sent by the Video CD builder only)
  SAVE_RESERVE_FIXED = 10, // the client may reserve fixed places in the run's allocator now
  SAVE_PLACE_FILE = 11,    // a the file node, b a _FILE_PLACEMENT to fill
  SAVE_LAYOUT_END = 12,    // the client's placement phase is over
};

// The answer to SAVE_RESERVE_FIXED and SAVE_PLACE_FILE by which a client says
// it took care of the question; every other answer is ignored.
inline constexpr int SAVE_HANDLED = 42;

// Where a child folder's ".." record lies, so that its parent can write its
// own "." record there once that is final. In an image file the position is
// an absolute byte offset (Extent null); in the virtual disc it is the byte
// offset inside the stored copy of the extent.
struct ParentLink {
  uint64_t Position = 0;
  void *Extent = nullptr;
};

// What a folder writer keeps about the folder it is writing while its
// subtree is written below it.
struct _PARENT_DIR_CONTROL {
  uint32_t DotAreaLength = 0;           // Rock Ridge area of the ".." records copied from its ".", even
  uint32_t PrimaryIndex = 0;            // its place in its level of the primary path levels
  uint32_t JolietIndex = 0;             // the same in the Joliet path levels
  uint32_t Level = 0;                   // depth: root 0
  _Array<ParentLink> PrimaryLinks{256}; // ".." records of the child folders
  _Array<ParentLink> JolietLinks{256};
  _Array<ParentLink> UdfLinks{256}; // the UDF writer's own parent links
};

// A file whose Video CD track the client places itself after the save: where
// its ISO 9660 and Joliet records lie in the output (absolute bytes; Joliet 0
// when there is no Joliet tree).
struct _VIRTUAL_OBJECT_CONTROL {
  OrvekISONodeObject *Node = nullptr;
  uint64_t IsoPosition = 0;
  uint64_t JolietPosition = 0;
};

// A file whose data the run copied from an extent of the opened image that
// several nodes share, and where that data went.
struct _COVER_BLOCK {
  OrvekISONodeObject *Node = nullptr;
  uint32_t StartSector = 0;
};

// The SAVE_PLACE_FILE question: the writer sets Node and Size; a client
// that answers SAVE_HANDLED fills Extent (its record in the run's allocator:
// a _SECTOR_EXTENT, or the virtual disc's own extent record) and StartSector.
struct _FILE_PLACEMENT {
  OrvekISONodeObject *Node = nullptr;
  uint32_t Size = 0;
  void *Extent = nullptr;
  uint32_t StartSector = 0;
};

// A run of sectors taken for a directory or a file's data.
struct PlacedSectors {
  void *Extent = nullptr; // the allocator's record of the run
  uint32_t Start = 0;
  uint32_t Count = 0;
};

// The places of a folder's ISO 9660 and Joliet directories, decided for the
// whole tree before anything is written so that every directory lies in
// front of what it lists (readers that stream an image depend on it).
struct DirectoryPlacement {
  PlacedSectors Iso;
  PlacedSectors Joliet;
};

// One path-table record per folder, kept per depth.
using PathLevels = _Array<_Array<_RAW_PATH_ISO *>>;

// What both run contexts hold and do alike. Not used on its own.
class OutputRunState {
public:
  OutputRunState(const OutputRunState &) = delete;
  OutputRunState &operator=(const OutputRunState &) = delete;

  // Sends one report or question to the client; 0 when there is no callback.
  int Notify(int code, uintptr_t a, uintptr_t b);
  // written += sectors, capped at the image's used-sector count; SAVE_PROGRESS.
  void ReportProgress(uint32_t sectors);
  // SAVE_STAGE with the node (null while the path tables are made).
  void ReportStage(OrvekISONodeObject *node);
  // SAVE_ERROR (code, node).
  void ReportNodeError(OrvekISONodeObject *node, int code);
  // SAVE_FINISHED.
  void ReportFinished();
  // ISO_ERR_EMPTY_NAME for a node that has no name to write, with the
  // image's LastErrorText saying which folder holds it (the code has no text).
  int RefuseNameless(const OrvekISONodeObject *node);

  void PushParentDir(_PARENT_DIR_CONTROL *entry);
  // The top of the directory stack, removed or not; null when it is empty.
  _PARENT_DIR_CONTROL *PopParentDir();
  _PARENT_DIR_CONTROL *TopParentDir();

  // The written file that holds the same bytes as the disk file at path, or
  // null. Only earlier files of the same size are looked at.
  _SYMBOL_BLOCK *FindSameFile(const char *path) { return WrittenFiles.FindSameFile(path); }
  // Adds a written file (source path and start sector, or node and start).
  void AddWrittenFile(const _SYMBOL_BLOCK &row) { WrittenFiles.Add(row); }

  // The output start of an earlier copy of the shared image extent that node
  // refers to (same first sector and size), or false.
  bool FindSharedExtent(const OrvekISONodeObject *node, uint32_t *start) const;
  // Records that node's shared image extent went to start.
  void AddSharedExtent(OrvekISONodeObject *node, uint32_t start);

  // The next sector of the run reserved for Rock Ridge continuation blocks
  // (right behind the directories, in front of all file data), or 0 when
  // that run is used up or was never reserved.
  uint32_t TakeContinuationBlock();

  // The file serial number of a "PX" made for node in this run: one number
  // per node, however often its entries are built, each one that no entry
  // of the opened image carries and never 0, so that readers that take
  // equal numbers for links of one file see none between new and old files.
  uint32_t RockRidgeSerial(const OrvekISONodeObject *node);

  OrvekISOControl *Image;
  SaveCallback Callback;
  uintptr_t User;
  uint8_t WriteAll = 0;                              // 1: every file's data is written
  uint32_t Written = 0;                              // sectors reported so far
  uint32_t ContinuationSector = 0;                   // block that Rock Ridge continuation areas are packed into
  uint32_t ContinuationFill = 0;                     // bytes of that block used
  _Array<_PARENT_DIR_CONTROL *> DirectoryStack{512}; // not owned
  PathLevels PrimaryPathLevels{128};                 // owned records
  PathLevels JolietPathLevels{128};
  _Array<_VIRTUAL_OBJECT_CONTROL> VcdTracks{85};
  WrittenFileTable WrittenFiles;
  _Array<_COVER_BLOCK> SharedExtents{256};
  std::unordered_map<const OrvekISONodeObject *, DirectoryPlacement> DirectoryPlaces;
  PlacedSectors ContinuationReserve; // continuation blocks set aside with the directories
  uint32_t ContinuationReserveUsed = 0;
  UniqueIdentifiers IsoNames{IsoIdentifierRules()};       // the ISO 9660 identifiers of this run's records
  UniqueIdentifiers JolietNames{JolietIdentifierRules()}; // and the Joliet ones
  UniqueIdentifiers UdfNames{UdfIdentifierRules()};       // and the UDF ones
  uint64_t UdfUniqueId = 16;
  uint32_t UdfPartitionStart = kUdfPartitionStart; // logical block 0 of the UDF partition
  uint32_t UdfDirectoryCount = 0;
  uint32_t UdfFileCount = 0;
  uint8_t ClientPlacesFiles = 0;        // the client answered SAVE_HANDLED to SAVE_RESERVE_FIXED
  platform::FolderOpener SourceFolders; // the folder of the disk files being read, held open

protected:
  // self is the derived control, handed to the callback as its first value.
  OutputRunState(void *self, OrvekISOControl *image, SaveCallback callback, uintptr_t user);
  // Deletes every path-table record.
  ~OutputRunState();

private:
  void *self_;
  // SharedExtents rows by (first sector in the image, size).
  std::unordered_map<uint64_t, int> shared_index_;
  // Numbers no node of the run has been given and no entry of the image
  // carries.
  uint32_t TakeFreeRockRidgeSerial();

  std::unordered_map<const OrvekISONodeObject *, uint32_t> rock_ridge_serials_;
  std::vector<uint32_t> used_rock_ridge_serials_; // the image's, sorted once the run takes its first
  bool rock_ridge_serials_sorted_ = false;
  uint64_t next_rock_ridge_serial_ = 0; // the next candidate; past 0xFFFFFFFF: search the gaps from 1
  bool rock_ridge_serial_gaps_ = false; // the numbers above the image's highest are used up
};

class InPlaceJournal;

// The run context of a save into an image file.
class OrvekOuputControl : public OutputRunState {
public:
  // Writes are gathered in a window of this many bytes from the first one
  // on, in any order, so many small files cost few system calls even where
  // each file's entry is written after the data that follows it. A write
  // over bytes already gathered writes the window out first, so that a
  // failing target shows at the latest when something is rewritten.
  static constexpr size_t kGatherBytes = 4u << 20;
  // Separate runs of bytes a window may hold before it is written out.
  static constexpr size_t kGatherRuns = 64;
  // File data is copied through one buffer of this size per run.
  static constexpr size_t kCopyBytes = 1u << 20;

  OrvekOuputControl(OrvekISOControl *image, SaveCallback callback, uintptr_t user);
  // Writes what is still gathered (its result is lost: call Flush first).
  virtual ~OrvekOuputControl();

  // Writes length bytes at the byte offset of the target (the image's own
  // container when Target is null). 0, or 1 when there is no container or a
  // write came out short (an earlier gathered write's failure shows here).
  virtual int WriteAt(const void *buffer, uint64_t offset, uint64_t length);
  // Writes everything gathered. 0 or 1.
  int Flush();
  // Copies length bytes of the open file descriptor fd from byte from to
  // the target's byte offset inside the kernel, when the target is a plain
  // image file that takes the bytes as one straight run (everything
  // gathered is written first). Returns the bytes so copied, 0 when this
  // target cannot take such a copy (the rest goes the buffered way), -1 when
  // the gathered writes failed.
  int64_t CopyFromDescriptor(int fd, int64_t from, uint64_t offset, uint64_t length);
  // SAVE_OUTPUT_DONE with the control.
  void ReportOutputDone();
  // The allocator of the run: Allocator, or the image's own when that is null.
  OrvekISOMemMgr *RunAllocator() const;
  // The run's copy buffer of kCopyBytes, made on first use.
  uint8_t *CopyBuffer();

  OrvekISOMemMgr *Allocator = nullptr; // null: the image's own
  OrvekFile *Target = nullptr;         // null: the image's open container
  // Target is a new plain image file, made empty and cut to the volume's
  // length at the end: file data of zeros need not be written into it.
  bool TargetStartsEmpty = false;
  // A save in place: told of every write into the image before it is made.
  InPlaceJournal *Journal = nullptr;
  // errno of the first write that came out short (0: none), so that a full
  // disk can be told from other failures.
  int WriteErrno = 0;

private:
  OrvekFile *Destination() const;
  int WriteThrough(const void *buffer, uint64_t offset, uint64_t length);

  std::vector<uint8_t> copy_;
  // Copies length bytes into the window at `at` and notes the run.
  void Gather(const uint8_t *bytes, uint64_t at, uint64_t length);
  // True when bytes [at, at + length) of the window were already written.
  bool OverlapsGathered(uint64_t at, uint64_t length) const;

  // The window of kGatherBytes from gather_offset_ on, made on first use.
  // Left as it comes: only the gathered runs are ever read from it, so its
  // gaps need no zeros.
  std::unique_ptr<uint8_t[]> gather_;
  uint64_t gather_offset_ = 0;
  OrvekFile *gather_target_ = nullptr;                  // the Target the window was started for
  std::vector<std::pair<uint64_t, uint64_t>> gathered_; // runs [begin, end) written into the window, sorted, apart
  bool failed_ = false;                                 // a gathered write came out short
};

// The run context of a layout into the virtual disc image. Its writers hand
// the virtual disc the sources of the sectors instead of writing bytes.
class OrvekCDOuputControl : public OutputRunState {
public:
  OrvekCDOuputControl(OrvekISOControl *image, SaveCallback callback, uintptr_t user);
  ~OrvekCDOuputControl();

  OrvekCDMemMgr *Disc = nullptr;      // allocator and destination of the run
  void *ContinuationExtent = nullptr; // the virtual disc's extent of the continuation block
};
