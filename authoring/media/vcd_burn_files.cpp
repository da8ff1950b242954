// The two files a Video CD is written from: the finished ISO track as raw
// sectors, and a map of the track area with one record per sector saying
// what its subheader is and where its payload lies in the track sources.
// Any disc sector is then made on demand; the MPEG data are never copied.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Torvekvcdimager.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/iso_error.h"
#include "platform/byte_order.h"
#include "engine/image/raw_file.h"
#include "platform/sector_encoding.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/file.h"
#include "vcd_node_file.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kRecordBytes = 24;
// Map records read in one go while sectors are made.
constexpr uint32_t kRecordBatch = 256;

// One sector of the track area.
struct MapRecord {
  uint8_t Subheader[4] = {};
  uint32_t Track = 0; // 1-based; 0 without payload
  uint64_t Position = 0;
  uint32_t Length = 0;

  void Store(uint8_t *out) const {
    std::memcpy(out, Subheader, 4);
    std::memcpy(out + 4, Subheader, 4);
    put_le32(out + 8, Track);
    put_le64(out + 12, Position);
    put_le32(out + 20, Length);
  }
  static MapRecord Load(const uint8_t *in) {
    MapRecord record;
    std::memcpy(record.Subheader, in, 4);
    record.Track = get_le32(in + 8);
    record.Position = get_le64(in + 12);
    record.Length = get_le32(in + 20);
    return record;
  }
};

MapRecord EmptyRecord(uint8_t file, uint8_t submode) {
  MapRecord record;
  record.Subheader[0] = file;
  record.Subheader[2] = submode;
  return record;
}

// The subheader of a pack of a plain MPEG file by its kind.
void PackSubheader(const PackKind &kind, uint8_t track, bool super, uint8_t *subheader) {
  uint8_t channel = 0, submode = 0x60, coding = 0;
  switch (kind.Kind) {
  case 1: channel = 1, submode = 0x62, coding = 0x0F; break;
  case 2: channel = (kind.Stream[1] || kind.Stream[2]) ? 2 : 1, submode = 0x64, coding = 0x7F; break;
  case 3: channel = 2, submode = 0x62, coding = 0x0F; break;
  default: break; // empty, system header, padding, and packs of no known kind
  }
  subheader[0] = super ? 1 : track;
  subheader[1] = channel;
  subheader[2] = submode;
  subheader[3] = super ? 0x80 : coding;
}

// Sectors a fixed descriptor file takes: LOT its 32, PSD what its size needs.
uint32_t FixedSectors(const TOrvekVCDControl &control, int index) {
  if (index == 2)
    return TOrvekVCDControl::kLotBytes / kSectorBytes;
  if (index == 3)
    return SectorsFor(control.GetPsdSize());
  return 1;
}

// Players find INFO, ENTRIES, LOT and PSD by their sectors, so both ISO
// track saves place them there themselves: the places are reserved before
// the layout starts and handed out as the files come. SAVE_HANDLED when the
// question was answered, 0 otherwise.
int PlaceFixedFiles(TOrvekVCDControl *control, void *output, int code, uintptr_t a, uintptr_t b) {
  auto *run = static_cast<OrvekOuputControl *>(output);
  const int places = control->Kind == VCD_KIND_VCD11 ? 2 : 4;
  if (code == SAVE_RESERVE_FIXED) {
    for (int i = 0; i < places; ++i) {
      _SECTOR_EXTENT *extent = nullptr;
      TOrvekVCDControl::FixedPlace &place = control->FixedPlaces[i];
      place.Extent = nullptr;
      if (run->RunAllocator()->AllocateAt(&extent, place.Start, FixedSectors(*control, i), true) == 0)
        place.Extent = extent;
    }
    return SAVE_HANDLED;
  }
  if (code != SAVE_PLACE_FILE)
    return 0;
  const auto *node = reinterpret_cast<const OrvekISONodeFile *>(a);
  auto *question = reinterpret_cast<_FILE_PLACEMENT *>(b);
  if (!node || !question || node->Provider != VCDFileProvider || !node->ProviderData)
    return 0;
  const char *tag = reinterpret_cast<const char *>(node->ProviderData);
  for (int i = 0; i < places; ++i) {
    TOrvekVCDControl::FixedPlace &place = control->FixedPlaces[i];
    if (std::strcmp(tag, place.Tag) == 0 && place.Extent && SectorsFor(question->Size) <= FixedSectors(*control, i)) {
      question->Extent = place.Extent;
      question->StartSector = place.Start;
      place.Extent = nullptr; // one file per place
      return SAVE_HANDLED;
    }
  }
  return 0;
}

// The sizing save reports its progress as code 2.
int VCDIsoSizingCallback(void *output, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto *control = reinterpret_cast<TOrvekVCDControl *>(user);
  if (code == SAVE_RESERVE_FIXED || code == SAVE_PLACE_FILE)
    return PlaceFixedFiles(control, output, code, a, b);
  if (code == SAVE_PROGRESS && control->Callback)
    control->Callback(control, VCD_CB_SIZING_PROGRESS, b, a);
  return 0;
}

// The second save knows the ISO track's size and fills in the track files'
// records once everything else is written.
int VCDIsoTrackCallback(void *output, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto *control = reinterpret_cast<TOrvekVCDControl *>(user);
  switch (code) {
  case SAVE_RESERVE_FIXED:
  case SAVE_PLACE_FILE: return PlaceFixedFiles(control, output, code, a, b);
  case SAVE_PROGRESS:
    if (control->Callback)
      control->Callback(control, VCD_CB_ISO_PROGRESS, b, a);
    break;
  case SAVE_STAGE:
    if (control->Callback) {
      const auto *node = reinterpret_cast<OrvekISONodeObject *>(a);
      const std::string text = node ? "Saving " + std::string(node->Name.GetData()) : "Generating Path table ...";
      control->Callback(control, VCD_CB_ISO_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
    }
    break;
  case SAVE_OUTPUT_DONE: {
    auto *run = static_cast<OrvekOuputControl *>(output);
    for (const _VIRTUAL_OBJECT_CONTROL &row : run->VcdTracks) {
      const auto *node = dynamic_cast<const OrvekISOVCDNodeFile *>(row.Node);
      if (!node || !node->Source)
        continue;
      uint8_t field[8];
      put_both32(field, node->Source->TrackStart + control->IsoTrackSectors);
      run->WriteAt(field, row.IsoPosition + 2, sizeof field);
      put_both32(field, kSectorBytes * (node->Source->PackCount + uint32_t(control->FrontMargin)));
      run->WriteAt(field, row.IsoPosition + 10, sizeof field);
    }
    break;
  }
  default: break;
  }
  return 0;
}

} // namespace

void TOrvekVCDControl::CloseBurnFiles() {
  CloseRawFile(IsoTrackFile);
  IsoTrackFile = nullptr;
  CloseRawFile(MapFile);
  MapFile = nullptr;
}

int TOrvekVCDControl::WriteIsoTrackFile(const std::string &path) {
  // Sizing: the ISO track's length, which the track files' places depend on.
  if (OrvekISOControl::SaveAs(path.c_str(), VCDIsoSizingCallback, reinterpret_cast<uintptr_t>(this)) != 0)
    return 1;
  platform::RemoveFile(path);
  IsoTrackSectors = std::max(WrittenSectors, kMinIsoTrackSectors);
  const uint32_t sized = IsoTrackSectors;
  if (OrvekISOControl::SaveAs(path.c_str(), VCDIsoTrackCallback, reinterpret_cast<uintptr_t>(this)) != 0)
    return 1;
  // The records were patched for a track of that size; it must not have grown.
  if (WrittenSectors > sized)
    return 1;

  OrvekRAWFile *file = OpenRawFile(path.c_str(), "a+");
  if (!file)
    return 1;
  // "CD-XA001" in the primary descriptor marks the disc as CD-XA.
  std::vector<uint8_t> sector(kRawSectorBytes);
  bool ok = SeekRawFile(file, int64_t(16) * kRawSectorBytes, 0) == 0 &&
            ReadRawFile(sector.data(), 1, kRawSectorBytes, file) == kRawSectorBytes;
  if (ok) {
    std::memcpy(sector.data() + 24 + 1024, "CD-XA001", 8);
    EncodeMode2Form1Sector(sector.data());
    ok = SeekRawFile(file, int64_t(16) * kRawSectorBytes, 0) == 0 &&
         WriteRawFile(sector.data(), 1, kRawSectorBytes, file) == kRawSectorBytes;
  }
  // Zero sectors up to the track's length (a zero Form 1 sector is valid as it stands).
  if (ok && SeekRawFile(file, 0, 2) == 0) {
    const int64_t length = GetRawFilePos(file);
    const uint64_t want = uint64_t(IsoTrackSectors) * kRawSectorBytes;
    if (length >= 0 && uint64_t(length) < want) {
      std::vector<uint8_t> zeros(want - uint64_t(length), 0);
      ok = WriteRawFile(zeros.data(), 1, zeros.size(), file) == zeros.size();
    }
  }
  CloseRawFile(file);
  if (!ok)
    return 1;
  IsoTrackFile = OpenRawFile(path.c_str(), "rb");
  return IsoTrackFile ? 0 : 1;
}

int TOrvekVCDControl::PrepareBurnFiles(const char *folder) {
  CloseBurnFiles();
  if (!folder)
    return 1;
  // The track files must not count in the ISO track.
  AddUsedSectors(-int64_t(TrackDataSectors));
  IsoTrackSectors = UsedSectors;
  const int written = WriteIsoTrackFile(std::string(folder) + "/tmp_vcdiso.bin");
  AddUsedSectors(int64_t(TrackDataSectors));
  if (written != 0) {
    CloseBurnFiles();
    return 1;
  }
  DiscSectors = IsoTrackSectors + TrackAreaSectors;
  if (DiscSectors >= kDiscLimit) {
    CloseBurnFiles();
    return 1;
  }
  MapFile = OpenRawFile((std::string(folder) + "/tmp_vcdtrack.bin").c_str(), "wb");
  MapRecords = 0;
  for (int i = 0; i < Tracks.GetCount(); ++i) {
    if (Notify(VCD_CB_TRACK_MAP, uintptr_t(i), 0))
      return 5;
    if (!WriteTrackMap(i)) {
      CloseBurnFiles();
      return ISO_ERR_READ;
    }
  }
  return 0;
}

bool TOrvekVCDControl::WriteTrackMap(int index) {
  if (index < 0 || index >= Tracks.GetCount() || !MapFile)
    return false;
  TOrvekMPEGSource *source = Tracks[index];
  const uint8_t n = uint8_t(index + 1);
  const bool super = Kind == VCD_KIND_SVCD;
  std::vector<uint8_t> out;
  auto append = [&](const MapRecord &record) {
    out.resize(out.size() + kRecordBytes);
    record.Store(out.data() + out.size() - kRecordBytes);
    ++MapRecords;
  };
  auto flush = [&]() {
    if (!out.empty())
      WriteRawFile(out.data(), 1, out.size(), MapFile);
    out.clear();
  };
  // Every track has exactly its count of records, whatever happens: readers
  // find a sector's record by its number.
  auto padTo = [&](uint32_t records) {
    while (MapRecords < records)
      append(EmptyRecord(n, 0x60));
  };
  const uint32_t trackEnd = MapRecords + Pregap + uint32_t(FrontMargin) + source->PackCount + uint32_t(RearMargin);

  for (uint32_t i = 0; i < Pregap; ++i)
    append(EmptyRecord(0, 0x20));
  bool stop = Notify(VCD_CB_MAP_PROGRESS, TrackAreaSectors, MapRecords) != 0;
  for (int32_t i = 0; !stop && i < FrontMargin; ++i)
    append(EmptyRecord(n, 0x60));
  stop = stop || Notify(VCD_CB_MAP_PROGRESS, TrackAreaSectors, MapRecords) != 0;
  for (uint32_t i = 0; !stop && i < source->PackCount; ++i) {
    MapRecord record;
    record.Track = n;
    if (source->IsSectorBased()) {
      uint8_t subheader[8];
      source->GetSectorPosition(i, &record.Position, &record.Length, subheader);
      std::memcpy(record.Subheader, subheader, 4);
    } else {
      PackKind kind;
      uint32_t length = 0;
      // A file that fails to read (or changed since its scan) has no pack
      // here: empty sectors in its place would pass for its video.
      if (source->FindPack(i, &record.Position, &length, &kind) != 0) {
        NoteUnreadTrack(*source);
        return false;
      }
      record.Length = std::min(length, kForm2SectorBytes);
      PackSubheader(kind, n, super, record.Subheader);
    }
    if (i + 1 == source->PackCount)
      record.Subheader[2] |= 0x01; // end of record
    append(record);
    if ((i & 0xFF) == 0) {
      flush();
      stop = Notify(VCD_CB_MAP_PROGRESS, TrackAreaSectors, MapRecords) != 0;
    }
  }
  if (!stop)
    Notify(VCD_CB_MAP_PROGRESS, TrackAreaSectors, MapRecords);
  padTo(trackEnd);
  flush();
  return true;
}

void TOrvekVCDControl::NoteUnreadTrack(const TOrvekMPEGSource &source) {
  LastErrorText = "'" + source.Path + "' could not be read whole";
  // A track of the opened disc is read from the disc's image file.
  if (source.SectorFile && source.SectorFile != source.RiffFile && ImagePath.GetData())
    LastErrorText += " from '" + std::string(ImagePath.GetData()) + "'";
}

uint32_t TOrvekVCDControl::ReadIsoTrack(uint32_t first, uint8_t *buffer, uint32_t count, uint32_t stride) {
  uint32_t done = 0;
  std::vector<uint8_t> raw(kRawSectorBytes);
  for (; done < count && first + done < IsoTrackSectors; ++done) {
    if (SeekRawFile(IsoTrackFile, int64_t(first + done) * kRawSectorBytes, 0) != 0 ||
        ReadRawFile(raw.data(), 1, kRawSectorBytes, IsoTrackFile) != kRawSectorBytes)
      break;
    std::memcpy(buffer + size_t(done) * stride, raw.data() + 16, stride);
  }
  return done;
}

uint32_t TOrvekVCDControl::ReadTrackArea(uint32_t first, uint8_t *buffer, uint32_t count, uint32_t stride, bool raw) {
  uint32_t done = 0;
  std::vector<uint8_t> records(size_t(kRecordBatch) * kRecordBytes);
  while (done < count) {
    const uint32_t record = first + done - IsoTrackSectors;
    const uint32_t batch = std::min(kRecordBatch, count - done);
    if (SeekRawFile(MapFile, int64_t(record) * kRecordBytes, 0) != 0)
      break;
    const uint32_t got = uint32_t(ReadRawFile(records.data(), 1, size_t(batch) * kRecordBytes, MapFile)) / kRecordBytes;
    for (uint32_t k = 0; k < got; ++k, ++done) {
      const MapRecord entry = MapRecord::Load(records.data() + size_t(k) * kRecordBytes);
      uint8_t *sector = buffer + size_t(done) * stride;
      std::memcpy(sector, records.data() + size_t(k) * kRecordBytes, 8);
      std::memset(sector + 8, 0, kForm2SectorBytes);
      if (entry.Track >= 1 && int(entry.Track) <= Tracks.GetCount()) {
        TOrvekMPEGSource *source = Tracks[int(entry.Track) - 1];
        OrvekRAWFile *file = source->IsSectorBased() ? source->SectorFile : source->PlainFile;
        const int64_t saved = GetRawFilePos(file);
        const size_t want = std::min(entry.Length, kForm2SectorBytes);
        const bool read =
            SeekRawFile(file, int64_t(entry.Position), 0) == 0 && ReadRawFile(sector + 8, 1, want, file) == want;
        if (saved >= 0)
          SeekRawFile(file, saved, 0);
        // A video file that failed to read ends the run before this sector:
        // zeros here would go onto the disc as the video.
        if (!read) {
          NoteUnreadTrack(*source);
          return done;
        }
      }
      if (raw)
        put_le32(sector + 8 + kForm2SectorBytes, ComputeEdc(sector, 8 + kForm2SectorBytes));
    }
    if (got < batch)
      break;
  }
  return done;
}

uint32_t TOrvekVCDControl::ReadDiscSectors(uint32_t first, uint8_t *buffer, uint32_t count) {
  if (!IsoTrackFile || !MapFile || !buffer)
    return 0;
  count = first < DiscSectors ? std::min(count, DiscSectors - first) : 0;
  uint32_t done = first < IsoTrackSectors ? ReadIsoTrack(first, buffer, count, kDiscSectorBytes) : 0;
  if (first + done < IsoTrackSectors)
    return done;
  return done +
         ReadTrackArea(first + done, buffer + size_t(done) * kDiscSectorBytes, count - done, kDiscSectorBytes, false);
}

uint32_t TOrvekVCDControl::ReadRawSectors(uint32_t first, uint8_t *buffer, uint32_t count) {
  if (!IsoTrackFile || !MapFile || !buffer)
    return 0;
  count = first < DiscSectors ? std::min(count, DiscSectors - first) : 0;
  uint32_t done = first < IsoTrackSectors ? ReadIsoTrack(first, buffer, count, kMode2SectorBytes) : 0;
  if (first + done < IsoTrackSectors)
    return done;
  return done +
         ReadTrackArea(first + done, buffer + size_t(done) * kMode2SectorBytes, count - done, kMode2SectorBytes, true);
}
