// The Video CD image object: its kinds, folders and generated files, the
// track list and the track files that follow it.
#include <cstdio>
#include <vector>
#include <cstring>

#include "Torvekvcdimager.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "node_removed_hook.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "resources/resource_lookup.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_file.h"
#include "vcd_node_file.h"
#include "vcd_xa_record.h"
#include "platform/sector_geometry.h"

namespace {

// ApplyKind copies this into the volume's system identifier and pads the rest of its 32 characters
// with spaces.
constexpr char kSystemId[] = "CD-RTOS CD-BRIDGE";

// The generated files of each kind, in the order they are made.
struct GeneratedFile {
  // AddKindFiles keeps a row only when the bit `1 << Kind` is set here; for example, kVcd carries
  // the bits of both VCD 1.1 and VCD 2.0.
  uint8_t kinds; // bit per kind (1 << kind)
  const char *folder;
  const char *name;
  const char *tag;
  // Listed nodes go into GeneratedFiles. UpdateGeneratedSizes resizes only those tagged psd,
  // psd_x, search or scandata, and skips the other listed ones.
  bool listed; // its size follows the track list
};
constexpr uint8_t kVcd = 1 << VCD_KIND_VCD11 | 1 << VCD_KIND_VCD20;
constexpr uint8_t kVcd20 = 1 << VCD_KIND_VCD20;
constexpr uint8_t kSvcd = 1 << VCD_KIND_SVCD;
// AddKindFiles adds these rows in table order. A file is found again by its tag, not its name, so
// the VCD and SVCD files with the same role share a tag such as entries or psd.
constexpr GeneratedFile kGeneratedFiles[] = {
    {kVcd, "VCD", "ENTRIES.VCD", "entries", false},    {kVcd, "VCD", "INFO.VCD", "info", false},
    {kVcd20, "VCD", "LOT.VCD", "lot", false},          {kVcd20, "VCD", "PSD.VCD", "psd", true},
    {kVcd, "CDI", "CDI_VCD.CFG", "CDI_VCD.CFG", true}, {kVcd, "CDI", "CDI_TEXT.FNT", "CDI_TEXT.FNT", true},
    {kVcd, "CDI", "CDI_VCD.APP", "CDI_VCD.APP", true}, {kVcd, "CDI", "CDI_IMAG.RTF", "CDI_IMAG.RTF", true},
    {kVcd20, "EXT", "PSD_X.VCD", "psd_x", true},       {kVcd20, "EXT", "LOT_X.VCD", "lot_x", false},
    {kSvcd, "SVCD", "ENTRIES.SVD", "entries", false},  {kSvcd, "SVCD", "INFO.SVD", "info", false},
    {kSvcd, "SVCD", "LOT.SVD", "lot", false},          {kSvcd, "SVCD", "PSD.SVD", "psd", true},
    {kSvcd, "SVCD", "SEARCH.DAT", "search", true},     {kSvcd, "SVCD", "TRACKS.SVD", "tracks", false},
    {kSvcd, "EXT", "SCANDATA.DAT", "scandata", true},
};

// BuildVCDLayout and RestoreVCDLayout make these folders. MPEGAV, or MPEG2 on a Super Video CD, is
// the one TrackFolder returns.
const char *const kVcdFolders[] = {"CDI", "EXT", "MPEGAV", "SEGMENT", "VCD"};
const char *const kSvcdFolders[] = {"EXT", "MPEG2", "SVCD"};

// The size a generated file starts with.
uint32_t InitialSize(const TOrvekVCDControl &control, const char *tag) {
  static const struct {
    const char *tag;
    uint32_t id;
  } kResources[] = {{"CDI_VCD.CFG", 146}, {"CDI_TEXT.FNT", 147}, {"CDI_VCD.APP", 148}, {"CDI_IMAG.RTF", 149}};
  for (const auto &resource : kResources)
    if (std::strcmp(tag, resource.tag) == 0)
      return uint32_t(LookupResource(nullptr, "DRIVER_RES", resource.id).size);
  const std::string t = tag;
  if (t == "lot" || t == "lot_x")
    return TOrvekVCDControl::kLotBytes;
  if (t == "psd" || t == "psd_x")
    return control.GetPsdSize();
  if (t == "search")
    return control.GetSearchSize();
  if (t == "scandata")
    return control.GetScanDataSize();
  return kSectorBytes;
}

// Every node of the tree takes the form its record gave it, Form 1 when none:
// an opened image's nodes are written with CD-XA fields again.
void MarkXaForms(OrvekISONodeObject *node) {
  // A node whose record gave no form (0) becomes Form 1; folders pass this on to all their
  // children.
  node->XaForm = node->RecordXaForm ? node->RecordXaForm : 1;
  if (node->IsFolder())
    for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(node)->Children)
      MarkXaForms(child);
}

// The comparison ignores ASCII case, so a node named "avseq01.dat" starts with "AVSEQ". A name
// shorter than the prefix never matches.
bool StartsWith(const OrvekISONodeObject *node, const std::string &prefix) {
  const std::string name = node->Name.GetData();
  return name.size() >= prefix.size() && platform::AsciiEqualNoCase(name.substr(0, prefix.size()), prefix);
}

} // namespace

TOrvekVCDControl::TOrvekVCDControl() { ResetVcdFields(); }

// ApplyKind has to run before BuildVCDLayout, because the kind chooses which folders and files are
// made. SetModified(0) keeps the fresh layout from counting as an unsaved change.
TOrvekVCDControl::TOrvekVCDControl(uint8_t kind) {
  NewImage();
  ResetVcdFields();
  ApplyKind(kind);
  BuildVCDLayout();
  SetModified(0);
}

// The track sources are owned here and deleted one by one; Tracks only holds the pointers.
TOrvekVCDControl::~TOrvekVCDControl() {
  CloseBurnFiles();
  for (TOrvekMPEGSource *source : Tracks)
    delete source;
  Tracks.Clear();
  GeneratedFiles.Clear();
  // The tree goes before the sources' image could be asked about it.
  Close();
}

// Tracks is left alone here. OpenVCDImage deletes the old sources itself after calling this.
void TOrvekVCDControl::ResetVcdFields() {
  CloseBurnFiles();
  DiscSectors = 0;
  MapRecords = 0;
  IsoTrackSectors = 0;
  TrackAreaSectors = 0;
  TrackDataSectors = 0;
  SegmentItems = 0;
  AlbumId.clear();
  VolumeCount = 1;
  VolumeNumber = 1;
  InfoBuffer.clear();
  EntriesBuffer.clear();
  GeneratedFiles.Clear();
}

// The margins set here feed every later AddTrack. A VCD track takes Pregap + 30 + its packs + 45
// sectors of the track area, while an SVCD track takes only Pregap + its packs.
void TOrvekVCDControl::ApplyKind(uint8_t kind) {
  Kind = kind;
  Pregap = kPregap;
  FrontMargin = kind == VCD_KIND_SVCD ? 0 : 30;
  RearMargin = kind == VCD_KIND_SVCD ? 0 : 45;
  // Video CD players read the ISO track as CD-XA Mode 2 and know no Joliet.
  CdXa = 1;
  if (Root)
    MarkXaForms(Root);
  Joliet = 0;
  JolietPresent = 0;
  char *system = Identifiers[0].SystemId;
  // The identifier is 32 characters plus a terminator at index 32, so the field must hold 33
  // bytes.
  std::memset(system, ' ', 32);
  std::memcpy(system, kSystemId, sizeof kSystemId - 1);
  system[32] = 0;
}

// The tag pointer is kept as ProviderData and read back as a string by UpdateGeneratedSizes and by
// file placement, so it must outlive the node. The table's string literals do.
OrvekISONodeFile *TOrvekVCDControl::AddGeneratedFile(OrvekISONodeTree *folder, const char *tag, const char *name,
                                                     uint32_t size, bool listed) {
  if (!folder)
    return nullptr;
  _FIND_DATA record;
  record.FileName = name;
  record.FileSizeLow = size;
  record.LastWriteTime = platform::FileTime{platform::NowSeconds(), 0};
  OrvekISONodeFile *node = nullptr;
  if (folder->AddVirtualFile(&record, &node) != 0 || !node)
    return nullptr;
  node->State |= NODE_STATE_SYSTEM;
  node->ProviderData = reinterpret_cast<uintptr_t>(tag);
  node->Provider = VCDFileProvider;
  if (listed)
    GeneratedFiles.Add(node);
  return node;
}

// Any child with the same name is reported to NodeRemovedCallback and removed first, so the folder
// never ends up holding the name twice.
OrvekISONodeFile *TOrvekVCDControl::ReplaceGeneratedFile(OrvekISONodeTree *folder, const char *tag, const char *name,
                                                         uint32_t size, bool listed) {
  if (!folder)
    return nullptr;
  if (OrvekISONodeObject *old = folder->FindChild(name)) {
    if (NodeRemovedCallback)
      NodeRemovedCallback(old);
    folder->RemoveChild(old);
  }
  return AddGeneratedFile(folder, tag, name, size, listed);
}

// A file that holds the folder's name is removed only when replace is set. Without replace it
// stays, and nullptr comes back. An existing folder is reused as it is.
OrvekISONodeTree *TOrvekVCDControl::KindFolder(const char *name, bool replace) {
  OrvekISONodeObject *found = Root->FindChild(name);
  if (found && !found->IsFolder() && replace) {
    if (NodeRemovedCallback)
      NodeRemovedCallback(found);
    Root->RemoveChild(found);
    found = nullptr;
  }
  OrvekISONodeTree *folder = nullptr;
  if (found && found->IsFolder())
    folder = static_cast<OrvekISONodeTree *>(found);
  else if (!found)
    Root->NewFolder(&folder, name);
  if (folder)
    folder->State |= NODE_STATE_SYSTEM;
  return folder;
}

// Rows whose folder is missing, or is a file, are skipped, so a KindFolder that returned nullptr
// loses that folder's generated files.
void TOrvekVCDControl::AddKindFiles(bool replace) {
  for (const GeneratedFile &file : kGeneratedFiles) {
    if (!(file.kinds & (1 << Kind)))
      continue;
    OrvekISONodeObject *folder = Root->FindChild(file.folder);
    if (!folder || !folder->IsFolder())
      continue;
    auto *tree = static_cast<OrvekISONodeTree *>(folder);
    const uint32_t size = InitialSize(*this, file.tag);
    if (replace)
      ReplaceGeneratedFile(tree, file.tag, file.name, size, file.listed);
    else
      AddGeneratedFile(tree, file.tag, file.name, size, file.listed);
  }
}

// Every child of the root is marked system, including ones that are not in the kind's folder list.
void TOrvekVCDControl::BuildVCDLayout() {
  if (Kind == VCD_KIND_SVCD)
    for (const char *name : kSvcdFolders)
      KindFolder(name, false);
  else
    for (const char *name : kVcdFolders)
      KindFolder(name, false);
  AddKindFiles(false);
  for (OrvekISONodeObject *child : Root->Children)
    child->State |= NODE_STATE_SYSTEM;
}

void TOrvekVCDControl::RestoreVCDLayout() {
  if (Kind == VCD_KIND_SVCD)
    for (const char *name : kSvcdFolders)
      KindFolder(name, true);
  else
    for (const char *name : kVcdFolders)
      KindFolder(name, true);
  AddKindFiles(true);
}

OrvekISONodeTree *TOrvekVCDControl::TrackFolder() const {
  if (!Root)
    return nullptr;
  OrvekISONodeObject *folder = Root->FindChild(Kind == VCD_KIND_SVCD ? "MPEG2" : "MPEGAV");
  return folder && folder->IsFolder() ? static_cast<OrvekISONodeTree *>(folder) : nullptr;
}

// Scan has to run before PackCount is read. The new track starts one Pregap after the current end
// of the track area.
int TOrvekVCDControl::AddTrack(TOrvekMPEGSource *source) {
  if (!source)
    return -1;
  // The descriptor files and the track folder describe 98 tracks at most.
  if (Tracks.GetCount() >= kMaxTracks)
    return -1;
  source->Scan();
  source->TrackStart = TrackAreaSectors + Pregap;
  // For example, with a track area of 0, Pregap P and a VCD source of 1000 packs, TrackStart
  // becomes P and the area grows to P + 1000 + 30 + 45.
  TrackAreaSectors = source->TrackStart + source->PackCount + uint32_t(FrontMargin) + uint32_t(RearMargin);
  const int before = Tracks.Add(source);
  UpdateGeneratedSizes();
  RebuildTrackFiles();
  return before;
}

// The removed source is handed back undeleted, so the caller owns it. Later tracks move down by
// the removed track's whole footprint.
TOrvekMPEGSource *TOrvekVCDControl::RemoveTrack(int index) {
  if (index < 0 || index >= Tracks.GetCount())
    return nullptr;
  TOrvekMPEGSource *source = Tracks[index];
  const uint32_t shift = Pregap + uint32_t(FrontMargin) + uint32_t(RearMargin) + source->PackCount;
  for (int i = index + 1; i < Tracks.GetCount(); ++i)
    Tracks[i]->TrackStart -= shift;
  TrackAreaSectors -= shift;
  Tracks.RemoveAt(index);
  UpdateGeneratedSizes();
  RebuildTrackFiles();
  return source;
}

// All AVSEQ* children are removed and then made again from Tracks, so the names always run from 01
// in track order. TrackDataSectors counts only the nodes that were attached.
void TOrvekVCDControl::RebuildTrackFiles() {
  OrvekISONodeTree *folder = TrackFolder();
  if (!folder)
    return;
  std::vector<OrvekISONodeObject *> old;
  for (OrvekISONodeObject *child : folder->Children)
    if (StartsWith(child, "AVSEQ"))
      old.push_back(child);
  for (OrvekISONodeObject *node : old) {
    if (NodeRemovedCallback)
      NodeRemovedCallback(node);
    folder->RemoveChild(node);
  }
  TrackDataSectors = 0;
  const char *pattern = Kind == VCD_KIND_SVCD ? "AVSEQ%02d.MPG" : "AVSEQ%02d.DAT";
  for (int i = 0; i < Tracks.GetCount() && i < kMaxTracks; ++i) {
    TOrvekMPEGSource *source = Tracks[i];
    char name[32];
    // Track i + 1 gets its number in two digits, for example AVSEQ01.DAT on a Video CD or
    // AVSEQ01.MPG on a Super Video CD.
    std::snprintf(name, sizeof name, pattern, i + 1);
    auto *node = new OrvekISOVCDNodeFile(this, folder, name);
    _FIND_DATA record;
    record.FileName = name;
    record.FileSizeLow = source->PackCount * kSectorBytes;
    record.LastWriteTime = platform::FileTime{platform::NowSeconds(), 0};
    if (node->InitFromFindData(&record) != 0) {
      delete node;
      continue;
    }
    if (folder->AttachChild(node) != 0) {
      // The node's size comes back out of the used bytes, so a node that never joined the tree
      // leaves nothing counted.
      AddUsedBytes(-int64_t(node->Size));
      delete node;
      continue;
    }
    node->Source = source;
    node->TrackNumber = uint32_t(i + 1);
    node->State |= NODE_STATE_SYSTEM;
    node->XaForm = 2;
    node->VcdTrack = 1;
    // The CD-XA file number: the track's own on a Video CD, 1 on a Super Video CD.
    node->ProviderTag = uint8_t(Kind == VCD_KIND_SVCD ? 1 : i + 1);
    TrackDataSectors += int32_t(source->PackCount);
  }
}

// Used bytes are adjusted by the difference: the old size comes off and the new size goes on.
void TOrvekVCDControl::UpdateGeneratedSizes() {
  for (OrvekISONodeFile *node : GeneratedFiles) {
    const std::string tag = reinterpret_cast<const char *>(node->ProviderData);
    uint32_t size;
    if (tag == "psd" || tag == "psd_x")
      size = GetPsdSize();
    else if (tag == "search")
      size = GetSearchSize();
    else if (tag == "scandata")
      size = GetScanDataSize();
    else
      continue;
    AddUsedBytes(-int64_t(node->Size));
    node->Size = size;
    AddUsedBytes(int64_t(size));
  }
}

// Only images read through a BIN or CUE reader qualify. ENTRIES and INFO must each be at least 9
// bytes, and their first 8 bytes must match the magic with case ignored.
bool DetectVCDKind(OrvekISOControl *image, uint8_t *kind) {
  if (!image || !image->IsOpen() || !image->Reader ||
      !(dynamic_cast<OrvekBINFile *>(image->Reader) || dynamic_cast<OrvekCUEFile *>(image->Reader)))
    return false;
  auto fileIn = [&](const char *folder, const char *name) -> OrvekISONodeFile * {
    OrvekISONodeObject *dir = image->Root->FindChild(folder);
    if (!dir || !dir->IsFolder())
      return nullptr;
    OrvekISONodeObject *file = static_cast<OrvekISONodeTree *>(dir)->FindChild(name);
    return file && !file->IsFolder() ? static_cast<OrvekISONodeFile *>(file) : nullptr;
  };
  auto starts = [](OrvekISONodeFile *file, const char *magic, uint8_t *nine) {
    if (!file || file->Size < 9 || file->ReadData(nine, 0, 9) != 0)
      return false;
    return platform::AsciiEqualNoCase(std::string(reinterpret_cast<char *>(nine), 8), magic);
  };
  auto folderThere = [&](const char *name) {
    OrvekISONodeObject *node = image->Root->FindChild(name);
    return node && node->IsFolder();
  };
  uint8_t entries[9], info[9];
  if (folderThere("VCD") && folderThere("MPEGAV")) {
    if (!starts(fileIn("VCD", "ENTRIES.VCD"), "ENTRYVCD", entries) ||
        !starts(fileIn("VCD", "INFO.VCD"), "VIDEO_CD", info))
      return false;
    *kind = info[8] == 1 ? VCD_KIND_VCD11 : VCD_KIND_VCD20;
    return true;
  }
  if (folderThere("SVCD") && folderThere("MPEG2")) {
    if (!starts(fileIn("SVCD", "ENTRIES.SVD"), "ENTRYVCD", entries) ||
        !starts(fileIn("SVCD", "INFO.SVD"), "SUPERVCD", info))
      return false;
    *kind = VCD_KIND_SVCD;
    return true;
  }
  return false;
}

// CdXa is set before OpenImage, so the image is read with its CD-XA fields.
int TOrvekVCDControl::OpenVCDImage(const char *path, int generic, VCDOpenCallback callback, void *owner) {
  CdXa = 1;
  if (OpenImage(path, generic, nullptr, nullptr) != 0)
    return 1;
  uint8_t kind = 0;
  if (!DetectVCDKind(this, &kind))
    return 1;
  ResetVcdFields();
  for (TOrvekMPEGSource *source : Tracks)
    delete source;
  Tracks.Clear();
  ApplyKind(kind);
  // Only files count as segment items; subfolders of SEGMENT add nothing.
  if (OrvekISONodeObject *segments = Root->FindChild("SEGMENT"); segments && segments->IsFolder())
    for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(segments)->Children)
      SegmentItems += child->IsFolder() ? 0 : 1;
  // The disc's own descriptor files are replaced by freshly sized generated ones.
  RestoreVCDLayout();

  _Array<TOrvekMPEGSource *> sources{64};
  if (OrvekISONodeTree *folder = TrackFolder()) {
    // The loop looks up AVSEQ01, AVSEQ02 and so on, and stops at the first number
    // IsImportableTrackNode rejects. A source that fails OpenNode skips only its own number.
    for (int i = 1; i <= kMaxReimported && i <= folder->Children.GetCount(); ++i) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "AVSEQ%02d", i);
      OrvekISONodeObject *node = nullptr;
      for (OrvekISONodeObject *child : folder->Children)
        if (StartsWith(child, prefix)) {
          node = child;
          break;
        }
      if (!IsImportableTrackNode(node))
        break;
      auto *source = new TOrvekMPEGSource();
      if (source->OpenNode(node) != MPEG_OK) {
        delete source;
        continue;
      }
      sources.Add(source);
    }
  }
  // With a callback, scanning the list is left to the owner. Sources that are still unscanned, or
  // that AddTrack refuses, for example past kMaxTracks, are deleted here.
  if (sources.GetCount() > 0) {
    if (callback)
      callback(owner, VCD_OPEN_SOURCES, this, &sources);
    else
      for (TOrvekMPEGSource *source : sources)
        source->Scan();
    for (TOrvekMPEGSource *source : sources) {
      if (!source->Scanned || AddTrack(source) < 0)
        delete source;
    }
  }
  // Opening a disc leaves the control unmodified, even though the layout and tracks were rebuilt.
  SetModified(0);
  return 0;
}
