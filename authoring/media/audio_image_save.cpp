// Writing the audio CD model as a BIN file of raw sectors and its CUE sheet.
#include <algorithm>
#include <vector>

#include "audio_control.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "platform/work_file.h"
#include "platform/sector_geometry.h"

namespace {

constexpr int32_t kSaveSectors = 10;

} // namespace

std::string BinPathForCue(const std::string &cuePath) {
  const size_t slash = cuePath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The last dot: "Mix.A.cue" and "Mix.B.cue" get BINs of their own.
  const size_t dot = cuePath.rfind('.');
  return cuePath.substr(0, dot == std::string::npos || dot < nameStart ? cuePath.size() : dot) + ".bin";
}

std::string AudioCueSheet(const TOrvekAudioControl &control, const std::string &binName) {
  CueSheetWriter sheet(binName);
  sheet.Session(1);
  // The sound an opened image keeps before its track 1's INDEX 01 leads the
  // BIN, as it leads the burnt disc: track 1's INDEX 00 at its start.
  const uint32_t lead = control.LeadSectors();
  uint32_t start = lead;
  for (int i = 0; i < control.Tracks.GetCount(); ++i) {
    sheet.Track(unsigned(i + 1), "AUDIO", start, i == 0 ? lead : 0);
    start += uint32_t(std::max(control.Tracks[i]->Length, 0));
  }
  return sheet.Text();
}

int TOrvekAudioControl::TrackReadingFrom(const std::string &path, bool imageFile) const {
  const platform::FileIdentity target = platform::IdentityOf(path);
  for (int i = 0; i < Tracks.GetCount(); ++i)
    if ((imageFile || Tracks[i]->SourceKind == AUDIO_SOURCE_FILE) && Tracks[i]->SourceIdentity() == target)
      return i;
  return -1;
}

int TOrvekAudioControl::SaveImage(const char *cuePath, AudioSaveCallback progress, void *user) {
  LastError.clear();
  if (Tracks.GetCount() == 0 || TotalSectors == 0)
    return 0;
  const std::string cue = cuePath ? cuePath : "";
  const std::string bin = BinPathForCue(cue);
  // "x.bin" as the sheet's name would have the sheet overwrite the data.
  if (bin == cue)
    return 1;
  // Neither file may take the place of a file a track is read from: that
  // track would be lost with it. The opened image's own BIN is the one
  // exception: its tracks are read through the handle held open, and the
  // new BIN replaces it only when complete.
  if (TrackReadingFrom(cue, true) >= 0 || TrackReadingFrom(bin, false) >= 0)
    return 1;
  // Both files are built beside their targets and put in place at the end:
  // the tracks may be read from the very BIN being replaced.
  platform::RemoveStaleWorkFilesBeside(bin);
  platform::WorkFile binWork, cueWork;
  if (!binWork.Create(bin) || !cueWork.Create(cue))
    return 1;
  // The BIN holds what a burn writes: the sound an opened image keeps before
  // its track 1's INDEX 01, then the list's sectors.
  const uint32_t lead = LeadSectors();
  if (TotalSectors > UINT32_MAX - lead)
    return 1;
  const uint32_t total = lead + TotalSectors;
  if (progress)
    progress(this, user, 1, 0, total);
  // Large writes: a hundred reads of ten sectors go out as one.
  std::vector<uint8_t> buffer(size_t(kSaveSectors) * kRawSectorBytes * 100);
  size_t filled = 0;
  bool ok = true;
  for (uint32_t done = 0; done < total && ok;) {
    const bool leading = done < lead;
    // At most ten sectors, and never past the buffer's room: the lead's
    // last piece may be short.
    const uint32_t room = uint32_t((buffer.size() - filled) / kRawSectorBytes);
    const int32_t k = int32_t(std::min({uint32_t(kSaveSectors), room, (leading ? lead : total) - done}));
    uint8_t *out = buffer.data() + filled;
    // A track that cannot be read ends the save: the work files go, and
    // whatever stood at the targets stays.
    if ((leading ? ReadLeadSectors(done, out, k) : ReadSectors(done - lead, out, k)) != k)
      return ISO_ERR_READ;
    filled += size_t(k) * kRawSectorBytes;
    done += uint32_t(k);
    if (filled == buffer.size() || done == total) {
      ok = binWork.Handle().Write(buffer.data(), filled) == filled;
      filled = 0;
    }
    if (progress)
      progress(this, user, 1, done, total);
  }
  const size_t slash = bin.rfind('/');
  const std::string sheet = AudioCueSheet(*this, slash == std::string::npos ? bin : bin.substr(slash + 1));
  ok = ok && cueWork.Handle().Write(sheet.data(), sheet.size()) == sheet.size();
  // The BIN first: a sheet in place always names a complete BIN.
  ok = ok && binWork.PutInPlace() && cueWork.PutInPlace();
  return ok ? 0 : 1;
}
