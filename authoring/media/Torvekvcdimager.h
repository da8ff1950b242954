#pragma once
// TOrvekVCDControl: an image object that holds a Video CD 1.1, Video CD 2.0
// or Super Video CD. Its ISO 9660 part is an ordinary image tree; on top of it
// the object keeps the MPEG tracks, places them behind the ISO track, serves
// the descriptor files a player reads, writes the whole disc as BIN/CUE and
// prepares the two temporary files a burn reads the disc from.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/growable_array.h"
#include "mpeg_source.h"
#include "vcd_object.h"
#include "platform/sector_geometry.h"

class OrvekISONodeFile;
class OrvekISONodeTree;
class OrvekRAWFile;

// Kinds of Video CD.
enum : uint8_t { VCD_KIND_VCD11 = 1, VCD_KIND_VCD20 = 2, VCD_KIND_SVCD = 3 };

// Codes the control sends through its callback.
enum : int {
  VCD_CB_SIZING_PROGRESS = 2, // (total sectors, written)
  VCD_CB_ISO_PROGRESS = 3,    // (total sectors, written)
  VCD_CB_ISO_TEXT = 4,        // (status text, 0)
  VCD_CB_TRACK_MAP = 5,       // (track index, 0): non-zero cancels the preparation
  VCD_CB_MAP_PROGRESS = 6,    // (track-area sectors, records written): non-zero ends the track's map
};

// Code of the open callback of OpenVCDImage: the re-imported sources.
inline constexpr int VCD_OPEN_SOURCES = 256;
// (owner, code, control, list of sources): scans the sources (the open adds
// those it finds scanned).
using VCDOpenCallback = int (*)(void *owner, int code, class TOrvekVCDControl *control,
                                _Array<TOrvekMPEGSource *> *sources);

class TOrvekVCDControl : public TOrvekVCDObject, public OrvekISOControl {
public:
  static constexpr uint32_t kPregap = 152;
  // Track files the descriptor buffers can describe; more tracks are refused.
  static constexpr int kMaxTracks = 98;
  // Tracks an opened image gives back.
  static constexpr int kMaxReimported = 64;
  static constexpr uint32_t kMinIsoTrackSectors = 300;
  static constexpr uint32_t kDiscLimit = 360000;
  static constexpr uint32_t kLotBytes = 65536;
  // Bytes of a burn sector (subheader and payload) and of a raw sector behind its header.
  static constexpr uint32_t kDiscSectorBytes = 2332;

  // A new image of a kind, with the kind's folders and generated files.
  explicit TOrvekVCDControl(uint8_t kind);
  // A bare object, only for OpenVCDImage.
  TOrvekVCDControl();
  ~TOrvekVCDControl() override;

  // Writes the whole disc as a BIN (beside path) and a CUE sheet at path.
  // 0, 1 (the preparation failed) or ISO_ERR_NOT_OPENED (a file could not be
  // made); ISO_ERR_CREATE_FILE when either file would replace a file a track
  // is read from (see TrackReadingFrom; the BIN may replace the opened
  // disc's own BIN).
  int SaveAs(const char *path, SaveCallback callback, uintptr_t user) override;
  // The first track (from 0) read from the file at path, the same file by
  // device and inode (a hard link counts); -1 when none. The BIN of the
  // opened disc, which its own tracks are read from, counts only with
  // imageFile set.
  int TrackReadingFrom(const std::string &path, bool imageFile) const;

  // Opens a BIN/CUE image that DetectVCDKind recognises and takes its
  // tracks back (at most 64). 0, or 1 when it cannot be opened or is no Video CD.
  int OpenVCDImage(const char *path, int generic, VCDOpenCallback callback, void *owner);
  // Places a source (scanning it first) behind the last track and takes it
  // over. The track count before the call, or -1, with the source still the
  // caller's, when the disc already holds 98 tracks.
  int AddTrack(TOrvekMPEGSource *source);
  // Takes track index out and hands its source back; null for a bad index.
  TOrvekMPEGSource *RemoveTrack(int index);

  // The burn files in folder: 0, 1 (failed), 5 (cancelled) or ISO_ERR_READ
  // (a track's file failed to read).
  int PrepareBurnFiles(const char *folder);
  // Appends the sector map records of track index; false, naming the file
  // in LastErrorText, when its file cannot give a pack it held when it was
  // scanned.
  bool WriteTrackMap(int index);
  // count sectors from disc sector first, 2332 bytes each (subheader and
  // payload); the number delivered. Fewer when a track's file failed to
  // read: LastErrorText then names it.
  uint32_t ReadDiscSectors(uint32_t first, uint8_t *buffer, uint32_t count);
  // The same, 2336 bytes each: what follows sync and header in a raw sector.
  uint32_t ReadRawSectors(uint32_t first, uint8_t *buffer, uint32_t count);
  void CloseBurnFiles();

  // Sizes of the generated files.
  uint32_t GetPsdSize() const;
  uint32_t GetSearchPointCount() const;
  uint32_t GetSearchSize() const;
  uint32_t GetScanPointCount(int track) const;
  uint32_t GetScanDataSize() const;
  double GetDurationBefore(int k) const;

  // The generators: build the contents of a descriptor file.
  std::vector<uint8_t> BuildInfo() const;
  std::vector<uint8_t> BuildEntries() const;
  std::vector<uint8_t> BuildLot() const;
  std::vector<uint8_t> BuildPsd() const;
  std::vector<uint8_t> BuildTracks() const;
  std::vector<uint8_t> BuildSearch() const;
  std::vector<uint8_t> BuildScanData() const;
  // Pack numbers of the access points nearest to every half second of a track.
  std::vector<uint32_t> GetTrackScanPoints(int track) const;
  // Disc sectors of the access points nearest to every half second of the disc.
  std::vector<uint32_t> CollectSearchPoints() const;

  uint32_t DiscSectors = 0;
  uint32_t MapRecords = 0;
  OrvekRAWFile *IsoTrackFile = nullptr; // "tmp_vcdiso.bin" while prepared
  OrvekRAWFile *MapFile = nullptr;      // "tmp_vcdtrack.bin" while prepared
  uint8_t Kind = 0;
  uint32_t Pregap = kPregap;
  int32_t FrontMargin = 0;
  int32_t RearMargin = 0;
  uint32_t IsoTrackSectors = 0;
  std::string AlbumId;
  int32_t VolumeCount = 1;
  int32_t VolumeNumber = 1;
  uint32_t TrackAreaSectors = 0;
  _Array<TOrvekMPEGSource *> Tracks{512};         // owned, in disc order
  _Array<OrvekISONodeFile *> GeneratedFiles{512}; // sizes follow the track list; owned by the tree
  int32_t TrackDataSectors = 0;
  // Segment play items (stills, menus) an opened disc holds in SEGMENT. The
  // image keeps its tracks only: a save or burn writes no play list for
  // them, so the window warns before one.
  uint32_t SegmentItems = 0;
  // Where the ISO track saves put the descriptor files that players find by
  // their sector: INFO at 150, ENTRIES at 151, LOT at 152 (32 sectors) and
  // PSD from 184. Reserved in the save's allocator on SAVE_RESERVE_FIXED.
  struct FixedPlace {
    const char *Tag;
    uint32_t Start;
    void *Extent;
  };
  FixedPlace FixedPlaces[4] = {
      {"info", 150, nullptr}, {"entries", 151, nullptr}, {"lot", 152, nullptr}, {"psd", 184, nullptr}};
  // Contents of the open descriptor files (built on the provider's open, freed on close).
  std::vector<uint8_t> InfoBuffer, EntriesBuffer, LotBuffer, PsdBuffer, TracksBuffer, SearchBuffer, ScanDataBuffer;

private:
  // Settings both constructors and a reopening share.
  void ResetVcdFields();
  // The kind's margins and the image part's settings for a Video CD.
  void ApplyKind(uint8_t kind);
  void BuildVCDLayout();
  void RestoreVCDLayout();
  // A provider-fed generated file; appended to GeneratedFiles when listed.
  OrvekISONodeFile *AddGeneratedFile(OrvekISONodeTree *folder, const char *tag, const char *name, uint32_t size,
                                     bool listed);
  OrvekISONodeFile *ReplaceGeneratedFile(OrvekISONodeTree *folder, const char *tag, const char *name, uint32_t size,
                                         bool listed);
  // Adds every generated file of the kind, replacing what is there when replace.
  void AddKindFiles(bool replace);
  // The root folder of that name, made when missing (replace: a file of the name goes first).
  OrvekISONodeTree *KindFolder(const char *name, bool replace);
  void RebuildTrackFiles();
  void UpdateGeneratedSizes();
  // The track folder of the kind, or null.
  OrvekISONodeTree *TrackFolder() const;
  // Names the track's file in LastErrorText as one that failed to read.
  void NoteUnreadTrack(const TOrvekMPEGSource &source);
  // Subheader and payload (and the EDC when raw) of track-area sectors.
  uint32_t ReadTrackArea(uint32_t first, uint8_t *buffer, uint32_t count, uint32_t stride, bool raw);
  // The ISO track file's bytes 16 .. 16 + size of sectors.
  uint32_t ReadIsoTrack(uint32_t first, uint8_t *buffer, uint32_t count, uint32_t stride);
  int WriteIsoTrackFile(const std::string &path);
};

// True, with the kind, when the open image is a Video CD (BIN or CUE reader,
// the kind's folders and matching INFO and ENTRIES files).
bool DetectVCDKind(OrvekISOControl *image, uint8_t *kind);

// The provider of every generated file of a Video CD image.
int VCDFileProvider(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out);
