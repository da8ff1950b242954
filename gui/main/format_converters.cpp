#include "gui/main/format_converters.h"

#include <array>
#include <cstring>
#include <memory>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/bcd.h"
#include "engine/image/bin_container.h"
#include "engine/image/container_base.h"
#include "engine/image/cue_file.h"
#include "engine/image/form2_scan.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/iso_error.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_file.h"
#include "engine/image/reader_factory.h"
#include "engine/image/unread_data.h"
#include "platform/byte_order.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/vcl/modal_result.h"
#include "platform/sector_encoding.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"
#include "platform/work_file.h"

namespace {

constexpr size_t kRawUserOffset = 16; // Mode 1 user data after sync and header
constexpr int kUnknownError = 26;     // "Unknown Error"

// A conversion's result, cancel counting as success.
int End(ConvertProgress &progress, int code) { return progress.Cancelled() ? 0 : code; }

// The end of a conversion whose read of its source came back short: a read
// error naming the file and the sector when one failed again (each is
// tried once more while the conversion's RawReadRetry lives), else code.
int ShortReadEnd(ConvertProgress &progress, int code) {
  if (const RawReadRetry *retry = RawReadRetry::Active(); retry && retry->Failed()) {
    progress.SetFailure(UnreadReadText(retry->First()));
    code = ISO_ERR_READ;
  }
  return End(progress, code);
}

// Why an ISO image of `sectors` sectors whose sector 16 is `descriptor`
// would show no file: its primary descriptor puts the root directory past
// the image's end, so the sectors were not taken from where the volume's
// addresses point. Empty when it does not, or is no primary descriptor.
std::string RootPastEnd(const std::string &source, const uint8_t *descriptor, uint64_t sectors) {
  if (descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0)
    return {};
  const uint32_t root = get_le32(descriptor + kVolDescRootRecord + kDirRecordExtent);
  if (root < sectors)
    return {};
  return "'" + source + "' holds a volume whose root directory lies at sector " + std::to_string(root) +
         ", past the end of the " + std::to_string(sectors) +
         " sectors an image of it would hold: where its sectors lay on the disc cannot be told, and nothing was "
         "written";
}

// A raw Mode 1 sector being written: sync, header from 00:02:00 on, mode 1;
// the zero bytes 2068-2075 stay zero because only the user data and the
// EDC/ECC fields are rewritten.
class RawSectorWriter {
public:
  RawSectorWriter() {
    sector_.fill(0);
    WriteSyncAndHeader(sector_.data(), 0, 1);
  }
  uint8_t *UserData() { return sector_.data() + kRawUserOffset; }
  // Encodes EDC and ECC, writes the sector and steps the header address.
  bool Write(platform::File &out) {
    EncodeMode1Sector(sector_.data());
    const bool written = out.Write(sector_.data(), sector_.size()) == sector_.size();
    StepAddress();
    return written;
  }

private:
  void StepAddress() {
    uint8_t &minute = sector_[12], &second = sector_[13], &frame = sector_[14];
    frame = BcdIncrement(frame);
    if (frame == 0x75) {
      frame = 0;
      second = BcdIncrement(second);
      if (second == 0x60) {
        second = 0;
        minute = BcdIncrement(minute);
      }
    }
  }
  std::array<uint8_t, kRawSectorBytes> sector_;
};

// Makes the work file a conversion writes its output into, beside path, to
// be put in place at the end: a failed or killed conversion leaves the file
// it was to replace, and a link at path is replaced, never written through.
// Work files a killed conversion left in that folder go first, the sheet's
// too (it lies beside its BIN).
bool CreateOutput(platform::WorkFile &output, const std::string &path) {
  platform::RemoveStaleWorkFilesBeside(path);
  return output.Create(path);
}

// Ends an output whose copy ended with code. A finished copy is put in
// place. A cancelled one stays, partial, only where nothing had the name:
// a file the user already had is never swapped for a piece of a new one.
// After a failure the work file goes and the old file stays. Returns code,
// or ISO_ERR_NOT_IMAGE (as for an output that cannot be made) when the file
// cannot take its place.
int PlaceOutput(platform::WorkFile &output, int code, ConvertProgress &progress) {
  if (code != 0) {
    output.Abandon();
    return code;
  }
  if (progress.Cancelled()) {
    if (!output.PutInPlaceIfFree())
      output.Abandon();
    return 0;
  }
  return output.PutInPlace() ? 0 : int(ISO_ERR_NOT_IMAGE);
}

// The three-line CUE sheet of a single-track Mode 1 BIN, beside it, once
// the BIN is in place; false when it cannot be written. The sheet names the
// BIN without its folder: readers look for it beside the sheet, so the pair
// still opens after it is moved or copied elsewhere. It is built in a work
// file, so a failed or killed write leaves the old sheet (or none); the
// BIN's CreateOutput swept the folder of stale work files.
bool WriteCueSheet(const std::string &binPath) {
  platform::WorkFile cue;
  if (!cue.Create(CueSheetPath(binPath)))
    return false;
  // Two blanks before TRACK here, as these converters have always written it.
  CueSheetWriter sheet(binPath.substr(binPath.find_last_of('/') + 1), 2);
  sheet.Track(1, "MODE1/2352", 0);
  const std::string &text = sheet.Text();
  return cue.Handle().Write(text.data(), text.size()) == text.size() && cue.PutInPlace();
}

// The source of the "any format" conversions: the reader the path calls
// for, opened read-only. Null with code set when there is none.
std::unique_ptr<OrvekFile> OpenAnyImage(const std::string &path, int &code) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
  if (!reader) {
    code = kUnknownError;
    return nullptr;
  }
  if (!reader->Open(path.c_str(), "rb")) {
    code = ISO_ERR_NOT_IMAGE;
    return nullptr;
  }
  return reader;
}

// Reads the reader's stream sector by sector into sink (user data, bytes
// read); a short last block is padded with zeros. Returns 0, the code sink
// failed with, or ISO_ERR_READ when the stream ends before its size (a
// read of the image failed): the output would lack the rest.
template <class Sink> int CopyStream(ConvertProgress &progress, OrvekFile &reader, Sink &&sink) {
  reader.Seek(0, 2);
  const uint64_t size = reader.Tell();
  reader.Seek(0, 0);
  progress.SetRange(int64_t(size / kSectorBytes));
  progress.SetPosition(0);
  uint64_t total = 0;
  while (!progress.Cancelled() && total < size) {
    uint8_t block[kSectorBytes];
    const size_t got = reader.Read(block, kSectorBytes);
    if (got == 0)
      break;
    std::memset(block + got, 0, kSectorBytes - got);
    if (const int failed = sink(block))
      return failed;
    total += got;
    progress.SetPosition(int64_t(total / kSectorBytes));
    if (got < kSectorBytes)
      break;
  }
  return progress.Cancelled() || total >= size ? 0 : int(ISO_ERR_READ);
}

} // namespace

int IsoToBin(const ConvertPaths &paths, ConvertProgress &progress) {
  OwnedRawFile source(OpenRawFile(paths.Source.c_str(), "rb"));
  if (!source)
    return End(progress, ISO_ERR_NOT_IMAGE);
  SeekRawFile(source.get(), 0, 2);
  const int64_t size = GetRawFilePos(source.get());
  uint8_t descriptor[kSectorBytes];
  if (size <= int64_t(kSystemAreaBytes) || size % int64_t(kSectorBytes) != 0 ||
      SeekRawFile(source.get(), int64_t(kSystemAreaBytes), 0) != 0 ||
      ReadRawFile(descriptor, 1, kSectorBytes, source.get()) != kSectorBytes || descriptor[0] != 1 ||
      std::memcmp(descriptor + 1, "CD001", 5) != 0)
    return End(progress, ISO_ERR_TOO_SMALL);
  SeekRawFile(source.get(), 0, 0);
  platform::WorkFile output;
  if (!CreateOutput(output, paths.Output))
    return End(progress, ISO_ERR_NOT_IMAGE);

  const int64_t count = size / int64_t(kSectorBytes);
  progress.SetRange(count);
  RawSectorWriter sector;
  int code = 0;
  for (int64_t i = 0; i < count && !progress.Cancelled(); ++i) {
    if (ReadRawFile(sector.UserData(), 1, kSectorBytes, source.get()) != kSectorBytes) {
      code = ISO_ERR_TOO_SMALL;
      break;
    }
    if (!sector.Write(output.Handle())) {
      code = ISO_ERR_DISK_FULL;
      break;
    }
    progress.SetPosition(i + 1);
  }
  // The BIN first: a sheet never names a BIN that is not there yet.
  code = PlaceOutput(output, code, progress);
  if (code == 0 && !progress.Cancelled() && !WriteCueSheet(paths.Output))
    code = ISO_ERR_NOT_IMAGE;
  return End(progress, code);
}

namespace {

// The 2048-byte sectors an open reader serves, written as they are (ISO)
// or as raw Mode 1 sectors with a CUE sheet (BIN).
int ConvertReader(OrvekFile &reader, const ConvertPaths &paths, ConvertProgress &progress, bool raw) {
  // A track-table image whose data file was cut would give an output that
  // looks whole and is not: refused before any output is made.
  if (const auto *table = dynamic_cast<const OrvekImageFile *>(&reader); table && table->DataCutShort())
    return End(progress, ISO_ERR_IMAGE_CUT_SHORT);
  // So is a reader that serves its volume from where its addresses do not
  // point: the output's root would lie past its end.
  reader.Seek(0, 2);
  const uint64_t sectors = (reader.Tell() + kSectorBytes - 1) / kSectorBytes;
  uint8_t descriptor[kSectorBytes];
  if (sectors > 16 && reader.Seek(int64_t(16 * kSectorBytes), 0) == 0) {
    if (reader.Read(descriptor, kSectorBytes) != kSectorBytes)
      return ShortReadEnd(progress, ISO_ERR_READ);
    if (std::string why = RootPastEnd(paths.Source, descriptor, sectors); !why.empty()) {
      progress.SetFailure(why);
      return End(progress, ISO_ERR_FAILED);
    }
  }
  platform::WorkFile output;
  if (!CreateOutput(output, paths.Output))
    return End(progress, ISO_ERR_NOT_IMAGE);
  RawSectorWriter sector;
  int code = CopyStream(progress, reader, [&](const uint8_t *block) {
    if (!raw)
      return output.Handle().Write(block, kSectorBytes) == kSectorBytes ? 0 : int(ISO_ERR_DISK_FULL);
    std::memcpy(sector.UserData(), block, kSectorBytes);
    return sector.Write(output.Handle()) ? 0 : int(ISO_ERR_DISK_FULL);
  });
  if (code == ISO_ERR_READ)
    code = ShortReadEnd(progress, code);
  // The output first: a sheet never names a BIN that is not there yet.
  code = PlaceOutput(output, code, progress);
  if (raw && code == 0 && !progress.Cancelled() && !WriteCueSheet(paths.Output))
    code = ISO_ERR_NOT_IMAGE;
  return End(progress, code);
}

} // namespace

int BinToIso(const ConvertPaths &paths, ConvertProgress &progress) {
  // Each read of the BIN is tried once more, as an open tries it: one that
  // fails once must not make a BIN of disc addresses look like one copied
  // from its volume on, and one that fails again is named.
  const RawReadRetry retry;
  // A BIN that stores a whole disc, whose volume (a later session's) gives
  // disc addresses, or that keeps several sessions (bare or beside their
  // sheet), is copied as its reader serves it, every sector in the place
  // of its address: copied from the volume on, the volume's addresses
  // would point at the wrong sectors.
  {
    OrvekBINFile bin;
    const bool opened = bin.Open(paths.Source.c_str(), "rb");
    if (retry.Failed())
      return ShortReadEnd(progress, ISO_ERR_READ);
    if (opened && bin.ServesDiscAddresses())
      return ConvertReader(bin, paths, progress, false);
  }

  OwnedRawFile source(OpenRawFile(paths.Source.c_str(), "rb"));
  if (!source)
    return End(progress, ISO_ERR_NOT_IMAGE);
  source->StoredSectorBytes = kRawSectorBytes; // a failed read is named by its sector

  // The primary volume descriptor's type byte marks where the user data of
  // the sectors starts, whatever the sector mode.
  int64_t start = -1;
  uint8_t block[kRawSectorBytes];
  for (int64_t at = 0; start < 0; at += int64_t(kRawSectorBytes)) {
    if (progress.Cancelled())
      return End(progress, 0);
    if (ReadRawFile(block, 1, kRawSectorBytes, source.get()) != kRawSectorBytes)
      return ShortReadEnd(progress, kUnknownError);
    if (const int descriptor = DescriptorAt(block); descriptor >= 0) {
      if (block[descriptor] != 1)
        return End(progress, kUnknownError);
      start = at + descriptor;
    }
  }
  SeekRawFile(source.get(), 0, 2);
  const int64_t size = GetRawFilePos(source.get());
  // The copy below takes each 2048 bytes that the file holds whole from the
  // descriptor on, a sector apart, behind the 16 of the system area; the
  // volume's root must lie among them.
  uint8_t descriptor[kSectorBytes];
  SeekRawFile(source.get(), start, 0);
  if (ReadRawFile(descriptor, 1, kSectorBytes, source.get()) != kSectorBytes)
    return ShortReadEnd(progress, kUnknownError);
  const uint64_t copied = 16 + uint64_t(size - start - int64_t(kSectorBytes)) / kRawSectorBytes + 1;
  if (std::string why = RootPastEnd(paths.Source, descriptor, copied); !why.empty()) {
    progress.SetFailure(why);
    return End(progress, ISO_ERR_FAILED);
  }
  SeekRawFile(source.get(), start, 0);
  progress.SetRange(size / int64_t(kSectorBytes));

  platform::WorkFile output;
  if (!CreateOutput(output, paths.Output))
    return End(progress, ISO_ERR_NOT_IMAGE);
  static const uint8_t kSystemArea[kSystemAreaBytes] = {};
  int code = 0;
  if (output.Handle().Write(kSystemArea, sizeof kSystemArea) != sizeof kSystemArea)
    code = ISO_ERR_DISK_FULL;
  int64_t counter = 0;
  while (code == 0 && !progress.Cancelled()) {
    uint8_t user[kSectorBytes];
    if (ReadRawFile(user, 1, kSectorBytes, source.get()) != kSectorBytes) {
      // The file ends inside its last sector's user data; before that the
      // read failed, and the ISO would lack the rest.
      if (start + counter + int64_t(kSectorBytes) <= size)
        code = ShortReadEnd(progress, ISO_ERR_READ);
      break;
    }
    if (output.Handle().Write(user, kSectorBytes) != kSectorBytes) {
      code = ISO_ERR_DISK_FULL;
      break;
    }
    SeekRawFile(source.get(), int64_t(kRawSectorBytes - kSectorBytes), 1);
    counter += int64_t(kRawSectorBytes);
    progress.SetPosition(counter >> 11);
    if (counter + int64_t(kRawSectorBytes) > size)
      break;
  }
  return End(progress, PlaceOutput(output, code, progress));
}

namespace {

// Any image the readers know, read as 2048-byte sectors, written as they
// are (ISO) or as raw Mode 1 sectors with a CUE sheet (BIN).
int ConvertAnyImage(const ConvertPaths &paths, ConvertProgress &progress, bool raw) {
  // Each read of the source is tried once more, as an open tries it; one
  // that fails again is named, never taken for a file of no image.
  const RawReadRetry retry;
  int code = 0;
  std::unique_ptr<OrvekFile> reader = OpenAnyImage(paths.Source, code);
  if (!reader)
    return ShortReadEnd(progress, code);
  return ConvertReader(*reader, paths, progress, raw);
}

// The progress form seen by a conversion.
class FormProgress : public ConvertProgress {
public:
  FormProgress(TISOConvertProgressForm *form, ConvertPaths &paths) : form_(form), paths_(paths) {}
  bool Cancelled() override { return form_->IsCancelled(); }
  void SetRange(int64_t maximum) override { form_->SetGaugeRange(maximum); }
  void SetPosition(int64_t position) override { form_->SetGaugeProgress(position); }
  // Read by the window once the form has ended, which hands the thread's
  // work over.
  void SetFailure(const std::string &reason) override { paths_.Failure = reason; }

private:
  TISOConvertProgressForm *form_;
  ConvertPaths &paths_;
};

// Runs a conversion as the form's routine and ends the form: mrOk only for
// a finished run; a cancel reports 0.
int RunOnForm(TISOConvertProgressForm *form, int (*conversion)(const ConvertPaths &, ConvertProgress &)) {
  auto &paths = *static_cast<ConvertPaths *>(form->Data);
  FormProgress progress(form, paths);
  const int code = conversion(paths, progress);
  form->Finish(code, code == 0 && !form->IsCancelled() ? vcl::mrOk : vcl::mrCancel);
  return 0;
}

} // namespace

int AnyToIso(const ConvertPaths &paths, ConvertProgress &progress) { return ConvertAnyImage(paths, progress, false); }

int AnyToBin(const ConvertPaths &paths, ConvertProgress &progress) { return ConvertAnyImage(paths, progress, true); }

int ConvertIsoToBin(TISOConvertProgressForm *form) { return RunOnForm(form, IsoToBin); }
int ConvertBinToIso(TISOConvertProgressForm *form) { return RunOnForm(form, BinToIso); }
int ConvertAnyToIso(TISOConvertProgressForm *form) { return RunOnForm(form, AnyToIso); }
int ConvertAnyToBin(TISOConvertProgressForm *form) { return RunOnForm(form, AnyToBin); }
