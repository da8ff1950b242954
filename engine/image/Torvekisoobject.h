#pragma once
// OrvekISOControl: one open or new CD/DVD image. It owns the folder tree, the
// sector allocator and the container the image was read from, and holds every
// setting that decides how the image is written. The GUI, the dialogs and
// their worker threads, the Video CD and DVD-Video builders and the console
// all work through it; other parts of the engine read and set its members
// directly.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "engine/image/buffer_ptr.h"
#include "engine/image/container_base.h"
#include "engine/image/growable_array.h"
#include "engine/image/iso_error.h"
#include "engine/image/node_arena.h"
#include "platform/file_stamp.h"
#include "platform/file_times.h"
#include "platform/tracked_thread.h"
#include "engine/image/sector_reader.h"
#include "engine/image/udf_volume.h"
#include "platform/sector_geometry.h"

class OrvekISONodeTree;
class OrvekFile;
class OrvekCDMemMgr;
class OrvekOuputControl;
class OrvekCDOuputControl;
class OrvekISONodeObject;
class HeldSectors;
class FileMoves;
struct _RAW_PATH_ISO;

// The client of a save or disc layout: (run context, user value, code, a, b).
// Only the answer 42 to the two placement questions has an effect.
using SaveCallback = int (*)(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b);

// The texts of one volume descriptor (primary or Joliet), each as stored on
// disc (padded with spaces, big-endian UCS-2 in the Joliet block) and
// zero-terminated.
struct _VOLUME_IDENTIFIERS {
  char VolumeId[34];            // descriptor bytes 40-71 (writing takes Label)
  char SystemId[34];            // 8-39
  char VolumeSetId[130];        // 190-317
  char PublisherId[130];        // 318-445
  char DataPreparerId[130];     // 446-573
  char ApplicationId[130];      // 574-701
  char CopyrightFileId[39];     // 702-738
  char AbstractFileId[39];      // 739-775
  char BibliographicFileId[39]; // 776-812
};

class OrvekISOControl {
public:
  // Address space of an image in 2048-byte sectors (just over 100 GiB).
  static constexpr uint32_t kCapacity = 52429500;
  // Sectors in front of the first volume descriptor.
  static constexpr uint32_t kSystemAreaSectors = 16;

  OrvekISOControl();
  OrvekISOControl(const OrvekISOControl &) = delete;
  OrvekISOControl &operator=(const OrvekISOControl &) = delete;

  // The five virtual operations, in the order subclasses rely on.
  // Closes the image and waits for its pending background deletions.
  virtual ~OrvekISOControl();
  // Nothing; kept so that the writers' slots stay where subclasses expect them.
  virtual void Reserved();
  // Writes the whole image into a new file at path.
  virtual int SaveAs(const char *path, SaveCallback callback, uintptr_t user);
  // Writes the edited image back into the file it was opened from;
  // ISO_ERR_IMAGE_REPLACED, with nothing written, when the file at its path
  // is no longer that file as it was opened or last saved (see OpenedFile).
  virtual int SaveInPlace(SaveCallback callback, uintptr_t user);
  // Lays the image out into a virtual disc image for burning.
  virtual int WriteDiscLayout(OrvekCDMemMgr *disc, SaveCallback callback, uintptr_t user);

  // Every member back to its value without an image (Joliet excepted).
  void Reset();
  // Destroys the tree and the reader, then Reset. Returns 0.
  int Close();
  // Restarts the allocator with the system area (sectors 0-15) reserved.
  int ResetAllocator();
  // Starts an empty image labelled with the current UTC time.
  int NewImage();
  // True while a root folder exists.
  bool IsOpen() const { return Root != nullptr; }
  // True when no image file backs the image.
  bool IsNewImage() const;

  // Reads count sectors from first into buffer (count x SectorSize bytes):
  // 0, ISO_ERR_NOT_OPENED without an image, ISO_ERR_OPEN_FILE without a
  // reader, ISO_ERR_READ on a short read.
  int ReadSectors(uint32_t first, uint32_t count, void *buffer);
  // The same into a fresh buffer of count x SectorSize bytes.
  int ReadSectorsToBuffer(uint32_t first, uint32_t count, _bufferPtr<char> &buffer);
  // A SectorReader over ReadSectors, for the file-system readers.
  SectorReader MakeSectorReader();

  void SetModified(int flag) { Modified = uint8_t(flag); }
  // Adds a signed sector count to UsedSectors; ISO_ERR_NO_SPACE, with nothing
  // changed, when the result would pass the capacity or drop below zero.
  int AddUsedSectors(int64_t sectors);
  // AddUsedSectors of the byte count rounded up to whole sectors (by magnitude).
  int AddUsedBytes(int64_t bytes);

  // Text of a name or label read from the image's directory records: UCS-2
  // when the tree was read through Joliet (and not Rock Ridge), raw bytes otherwise.
  _bufferPtr<char> ConvertImageText(const uint8_t *bytes, int length);

  // Volume descriptors with their default contents, and with this image's
  // identifier blocks laid over them (2048-byte buffers).
  void BuildDefaultPrimaryDescriptor(uint8_t *descriptor);
  void BuildDefaultJolietDescriptor(uint8_t *descriptor);
  void BuildPrimaryDescriptor(uint8_t *descriptor);
  void BuildJolietDescriptor(uint8_t *descriptor);
  // Builds the type-L (type 0) or type-M (type 1) path table from the
  // per-depth record lists. Returns 0 with the table in buffer (whole
  // sectors) and its byte length in size, or ISO_ERR_FAILED when the tree
  // has more directories than 16-bit parent numbers can name.
  int BuildPathTable(const _Array<_Array<_RAW_PATH_ISO *>> &levels, _bufferPtr<char> &buffer, uint32_t &size, int type);

  // Opens an image file: 0 or ISO_ERR_NOT_IMAGE, _TOO_SMALL, _READ, _NO_PRIMARY,
  // _NO_TERMINATOR, or a code of the tree loaders / UDF reader. The callback is
  // handed to track-table containers, which ask it for the session to mount.
  int OpenImage(const char *path, int generic, OpenTimeCallback callback, void *userData);
  // Reads the UDF volume (UdfState) and loads Root from it: 0, 1 without a
  // reader, or the volume reader's or the root loader's code.
  int ReadUdf();
  // Reads the El Torito boot record of an opened image (at sector 17 only)
  // and registers the catalog sector and every boot image in the allocator
  // and used count. 0, 10 no image open, 17 no boot record, 18 the boot
  // record lies elsewhere, 19 unusable catalog, or a read's code; nothing is
  // registered on failure.
  int ReadBootCatalog();

  // El Torito boot records.
  // True when a boot record was read from the image or a boot file is set.
  bool HasBootImage() const;
  // Sets a disk file as the boot image: 0, ISO_ERR_LOAD_FILE (no such file),
  // ISO_ERR_BAD_BOOT_IMAGE (4 GiB or more). Gives up a record read from the image.
  int SetBootImage(const char *path, uint32_t mediaType, uint32_t loadSegment, uint32_t sectorCount);
  // Drops the boot file or the boot record read from the image.
  void RemoveBootImage();
  // Writes the boot image into a .bif file (form 0: raw). 0, ISO_ERR_NO_BOOT,
  // ISO_ERR_CREATE_FILE, or a read error.
  int ExportBootImage(const char *path, int form);
  // Gives the boot catalog's and boot images' extents back. Returns 0.
  int ReleaseBootExtents();
  // Writes the boot catalog and image(s) of a save and fills the boot record
  // volume descriptor (one sector). 0 or an ISO_ERROR.
  int WriteBootCatalog(OrvekOuputControl *control, uint8_t *descriptor);
  // The 32-byte validation and default entries of a catalog. Return 0.
  static int FillValidationEntry(uint8_t *entry);
  static int FillDefaultEntry(uint8_t *entry, uint32_t mediaType, uint32_t loadRba, uint32_t loadSegment,
                              uint32_t sectorCount, uint32_t systemType);
  // Copies count sectors of the opened image from source to target of the output.
  int CopyImageSectors(OrvekOuputControl *control, uint32_t target, uint32_t source, uint32_t count);

  // Saving in place: moves the data of the files that lie in [first, first +
  // count) of the image elsewhere in the image (through control's writes).
  // The old sectors of moved files outside the range are kept in held (null:
  // released at once); each move is noted in moves (may be null), so that
  // it can be undone. 0 or the first failed move's code.
  int RelocateFiles(OrvekOuputControl *control, uint32_t first, uint32_t count, HeldSectors *held = nullptr,
                    FileMoves *moves = nullptr);
  // Appends to list every file below folder whose data (in the image) touches [first, first + count).
  void CollectFilesInRange(OrvekISONodeTree *folder, _Array<OrvekISONodeObject *> &list, uint32_t first,
                           uint32_t count);
  // The El Torito catalog and boot images of a disc layout; fills bootRecord (one sector). 0 or a code.
  int WriteBootCatalogToDisc(OrvekCDOuputControl *control, uint8_t *bootRecord);

  // ISO_ERR_DISK_FULL when the file system holding path (a file that may not
  // exist yet, or a folder) has fewer than bytes free; 0 otherwise, also when
  // the free space cannot be learnt.
  int CheckFreeDiskSpace(const char *path, uint64_t bytes);

  // Waits until every folder handed to a background deletion is gone.
  void WaitForPendingDeletions() { PendingDeletions.WaitAll(); }

  std::atomic<uint8_t> Modified{0};      // changed since opened, created or saved
  std::atomic<uint32_t> UsedSectors{16}; // sectors the image occupies
  uint32_t WrittenSectors = 0;           // volume space size SaveAs last wrote
  OrvekISONodeTree *Root = nullptr;      // owned; null while no image is open
  OrvekISOMemMgr Allocator;
  _bufferPtr<char> ImagePath; // path of the opened image file
  // The image file as it was opened, or as the last save in place left it:
  // a save in place writes only into that file, never into another that
  // now has its name (a conversion's output, a copy by another program).
  platform::FileStamp OpenedFile;
  // Takes OpenedFile from the file the reader holds open (the one opened,
  // whatever has the name by now), or from the file at ImagePath when the
  // reader holds none; after an open, and after a save in place's writes.
  void StampOpenedFile();
  OrvekFile *Reader = nullptr; // owned container of an opened image
  uint32_t VolumeSpaceSize = 0;
  char Label[33] = {}; // at most 32 characters
  uint32_t SectorSize = kSectorBytes;
  uint32_t SectorMask = 2047;
  uint32_t PrimarySector = 0;
  uint32_t BootRecordSector = 0;
  uint32_t SupplementarySector = 0;
  uint32_t TerminatorSector = 0;
  int32_t JolietPresent = 0; // names come from a Joliet tree
  uint32_t PrimarySerial = 0;
  uint32_t JolietSerial = 0;
  _SECTOR_EXTENT *BootCatalogExtent = nullptr;
  uint32_t BootCatalogSector = 0;
  _SECTOR_EXTENT *BootImageExtent = nullptr;
  uint32_t BootImageSector = 0;
  uint32_t BootImageSize = 0;
  _Array<_SECTOR_EXTENT *> BootEntryExtents{512};
  _Array<uint32_t> BootEntrySectors{512};
  _Array<uint32_t> BootEntrySizes{512};
  _Array<uint32_t> BootEntryOffsets{512};
  _bufferPtr<char> BootFilePath;
  uint32_t BootFileSize = 0;
  uint32_t BootMediaType = 2;
  uint32_t BootLoadSegment = 0;
  uint32_t BootSectorCount = 1;
  uint32_t BootSystemType = 6;
  // Set by the extraction dialog's thread while another thread extracts.
  std::atomic<uint8_t> ExtractCancel{0};
  _VOLUME_IDENTIFIERS Identifiers[2] = {}; // primary, then Joliet
  int32_t IsoLevel = 0;                    // 0 Level 1 (8.3), 1 Level 2 (31), 2 ISO 9660:1999 (207)
  int32_t NameCase = 0;                    // 1 keep, 2 lower, other upper
  int32_t Joliet = 1;                      // write a Joliet tree; kept by Reset
  uint8_t CdXa = 0;
  // 1 when the opened image's directory records carry CD-XA fields (a Video
  // CD's do): its saves write every record with one, the kept records with
  // their own, new entries with Form 1 ones.
  uint8_t XaRecords = 0;
  uint8_t RockRidgeRead = 0;
  uint8_t RockRidge = 0;
  // The Rock Ridge form of the opened image's records (RockRidgeForm in
  // susp.h), in which a save writes its entries: the entries it carries
  // over keep theirs, and readers refuse an image whose records disagree.
  uint8_t RockRidgeExtensionId = 0; // the identifier its "ER" names
  uint8_t RockRidgeSerials = 0;     // 1: its "PX" entries carry a file serial number
  uint8_t ShareSameFiles = 0;
  uint8_t PspRead = 0;
  uint8_t Psp = 0;
  uint8_t XboxRead = 0;
  uint8_t Xbox = 0;
  uint8_t UdfRead = 0;
  uint8_t Udf = 0;
  uint8_t Iso9660 = 1;
  uint32_t NsrSector = 0;
  // The file serial numbers in the "PX" entries the opened image's records
  // carry, in the order they were read: new entries of its Rock Ridge
  // version take numbers none of them uses.
  std::vector<uint32_t> RockRidgeSerialsInUse;
  uint32_t Boot2Sector = 0;
  uint32_t Bea01Sector = 0;
  uint32_t Tea01Sector = 0;
  // The UDF volume read at open: anchor extents, NSR version, tag-check
  // diagnostic, block size and partition maps, with the block readers.
  UdfVolume UdfState;

  // Folders removed from the tree are released on threads of this group;
  // the image waits for them before it starts over or is destroyed, so no
  // deletion touches an allocator that was reset under it.
  platform::ThreadGroup PendingDeletions;

  // The entries read from the image, their names and record copies; freed
  // when the image closes, after the tree.
  NodeArena Arena;
  // Set while Close takes the whole tree down: the allocator and the used
  // count start over right after, so nodes skip giving their sectors back
  // one by one.
  std::atomic<bool> Closing{false};

  // Directory extents read while the tree is loaded from the image, so that
  // a directory met a second time (a cycle) is refused instead of read again.
  std::unordered_set<uint64_t> LoadedDirectories;

  // Why the last operation that can explain itself failed (an open, an
  // extraction refused for safety), for the console and the GUI to show.
  std::string LastErrorText;

  // Entries of the opened image that the loaders could not take into the
  // tree (a cycle, data past the end of the image, too deep, a damaged
  // record or descriptor): "\path\name: why", the first kMaxSkippedNotes of
  // them; SkippedCount counts them all. A save would drop them for good, so
  // saving an image that has any is refused (see RefuseSaveOfSkipped).
  static constexpr size_t kMaxSkippedNotes = 1000;
  std::vector<std::string> SkippedEntries;
  uint32_t SkippedCount = 0;
  // Notes that folder's entry name (empty when it has none) was skipped
  // with the loader's code.
  void NoteSkippedEntry(const OrvekISONodeObject *folder, const std::string &name, int code);
  // What was skipped: how many entries, that a save would drop them, and
  // the first of them; empty when nothing was.
  std::string SkippedEntriesText() const;
  // 0 when nothing was skipped; otherwise sets LastErrorText to
  // SkippedEntriesText, and returns ISO_ERR_CANNOT_SAVE_DAMAGED.
  int RefuseSaveOfSkipped();
  // Sectors the opened image holds (0 for a new image).
  uint64_t ImageSectorCount() const;
};

// Copies the identifier fields of a 2048-byte volume descriptor into a block.
void CopyIdentifiersFromDescriptor(const uint8_t *descriptor, _VOLUME_IDENTIFIERS &out);

// Byte swaps for the big-endian halves of both-endian fields and SCSI fields.
uint32_t SwapBytes32(uint32_t value);
uint16_t SwapBytes16(uint16_t value);

// UTF-8 text to big-endian UCS-2: 1024 characters, the bytes in memory as on
// disc, zero-terminated; at most 1023 characters are converted.
_bufferPtr<char16_t> ConvertAnsiToUcs2Be(const char *text);
// Big-endian UCS-2 bytes (byteCount, cut to an even count, or up to a zero
// character) to UTF-8 in a 1024-byte buffer, cut on a character boundary.
_bufferPtr<char> ConvertUcs2BeToAnsi(const void *text, size_t byteCount);
// The same for a zero-terminated text of at most 1023 characters.
_bufferPtr<char> ConvertUcs2BeToAnsi(const void *text);
// Years since 1900 (modulo 256), month, day, hour, minute, second of a time
// taken as UTC fields. Returns 0.
int ConvertFileTimeToIsoDate(const platform::FileTime &time, uint8_t *date);
