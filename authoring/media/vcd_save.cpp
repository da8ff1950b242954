// Saving a Video CD as a BIN/CUE pair: the burn files are prepared in a
// temporary folder, every disc sector is made from them with its sync and
// header, and the CUE sheet gives each MPEG track's start.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Torvekvcdimager.h"
#include "audio_control.h"
#include "platform/file.h"
#include "platform/work_file.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/raw_file.h"
#include "platform/sector_encoding.h"
#include "engine/image/temp_folder.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/sector_geometry.h"

namespace {

// Sectors made and written per step.
constexpr uint32_t kBatch = 448; // about 1 MB of raw sectors

// What the control's callback needs to pass its reports on to the saver's.
struct _VCD_SAVE_BRIDGE {
  TOrvekVCDControl *Control;
  SaveCallback Callback;
  uintptr_t User;
  int State;
  uintptr_t SizingTotal;
  OrvekOuputControl *Output;

  int Forward(int code, uintptr_t a, uintptr_t b) const { return Callback ? Callback(Output, User, code, a, b) : 0; }
};

int VCDSaveBridge(TOrvekVCDObject *object, int code, uintptr_t a, uintptr_t b) {
  auto *bridge = static_cast<_VCD_SAVE_BRIDGE *>(object->UserData);
  switch (code) {
  case VCD_CB_SIZING_PROGRESS:
    if (bridge->State != 2) {
      bridge->Forward(SAVE_PROGRESS, 0, a);
      bridge->State = 2;
      bridge->SizingTotal = a;
    }
    bridge->Forward(SAVE_STATUS_TEXT, reinterpret_cast<uintptr_t>("Preparing data"), b);
    bridge->Forward(SAVE_PROGRESS, b, bridge->SizingTotal);
    break;
  case VCD_CB_ISO_PROGRESS: bridge->Forward(SAVE_PROGRESS, b, a); break;
  case VCD_CB_ISO_TEXT: bridge->Forward(SAVE_STATUS_TEXT, a, 0); break;
  case VCD_CB_TRACK_MAP: {
    const std::string &path = bridge->Control->Tracks[int(a)]->Path;
    const std::string text = "Writing '" + path.substr(path.find_last_of('/') + 1) + "' track";
    bridge->Forward(SAVE_STATUS_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
    break;
  }
  case VCD_CB_MAP_PROGRESS: bridge->Forward(SAVE_PROGRESS, b, a); break;
  default: break;
  }
  return 0;
}

} // namespace

int TOrvekVCDControl::TrackReadingFrom(const std::string &path, bool imageFile) const {
  const platform::FileIdentity target = platform::IdentityOf(path);
  for (int i = 0; i < Tracks.GetCount(); ++i) {
    const TOrvekMPEGSource &track = *Tracks[i];
    // A file of its own is held open (a plain stream or a RIFF CDXA file);
    // a track of the opened disc reads the disc's BIN.
    const OrvekRAWFile *own = track.PlainFile ? track.PlainFile : track.RiffFile;
    const OrvekRAWFile *source = own ? own : imageFile ? track.SectorFile : nullptr;
    if (source && source->Identity() == target)
      return i;
  }
  return -1;
}

int TOrvekVCDControl::SaveAs(const char *path, SaveCallback callback, uintptr_t user) {
  if (!path || !*path || !IsOpen())
    return ISO_ERR_NOT_OPENED;
  const _bufferPtr<char> folder = MakeTempFolder();
  if (!folder.GetData() || !folder[0])
    return ISO_ERR_FAILED;
  OrvekOuputControl output(this, callback, user);
  _VCD_SAVE_BRIDGE bridge{this, callback, user, 0, 0, &output};
  Callback = VCDSaveBridge;
  UserData = &bridge;

  OrvekRAWFile *bin = nullptr;
  const std::string binPath = BinPathForCue(path);
  // Both files are built beside their targets and put in place at the end:
  // a failed or killed save leaves the old pair, and a disc reopened from
  // this very BIN goes on reading its tracks from it while the new one is
  // written. Work files a killed save left beside them go first.
  platform::RemoveStaleWorkFilesBeside(binPath);
  platform::WorkFile binWork, cueWork;
  int result = 0;
  // "x.bin" as the sheet's name would have the sheet overwrite the data.
  if (binPath == path)
    result = ISO_ERR_CREATE_FILE;
  // Neither file may take the place of a file a track is read from: that
  // track would be lost with it. The opened disc's own BIN is the exception
  // (see above).
  if (TrackReadingFrom(path, true) >= 0 || TrackReadingFrom(binPath, false) >= 0)
    result = ISO_ERR_CREATE_FILE;
  if (result == 0 && !(binWork.Create(binPath) && cueWork.Create(path)))
    result = ISO_ERR_CREATE_FILE;
  if (result == 0)
    result = PrepareBurnFiles(folder.GetData());
  if (result == 0 && !(bin = OpenRawFile(binWork.OpenPath().c_str(), "wb")))
    result = ISO_ERR_NOT_OPENED;
  if (result == 0) {
    bridge.Forward(SAVE_STATUS_TEXT, reinterpret_cast<uintptr_t>("Saving VCD image file ..."), 0);
    bridge.Forward(SAVE_PROGRESS, 0, DiscSectors);
    std::vector<uint8_t> tails(size_t(kBatch) * kMode2SectorBytes);
    std::vector<uint8_t> sectors(size_t(kBatch) * kRawSectorBytes);
    for (uint32_t i = 0; result == 0 && i < DiscSectors;) {
      const uint32_t want = std::min(kBatch, DiscSectors - i);
      // A short read would leave holes in the disc: the save fails instead.
      if (ReadRawSectors(i, tails.data(), want) != want) {
        result = ISO_ERR_READ;
        break;
      }
      for (uint32_t k = 0; k < want; ++k) {
        uint8_t *sector = sectors.data() + size_t(k) * kRawSectorBytes;
        WriteSyncAndHeader(sector, int64_t(i + k), 2);
        std::copy_n(tails.data() + size_t(k) * kMode2SectorBytes, kMode2SectorBytes, sector + 16);
      }
      const size_t bytes = size_t(want) * kRawSectorBytes;
      if (WriteRawFile(sectors.data(), 1, bytes, bin) != bytes)
        result = ISO_ERR_NOT_OPENED;
      i += want;
      bridge.Forward(SAVE_PROGRESS, i, DiscSectors);
    }
  }
  CloseRawFile(bin);
  if (result == 0) {
    // The file-system track first, then one track per MPEG track.
    CueSheetWriter sheet(binPath.substr(binPath.find_last_of('/') + 1));
    sheet.Track(1, "MODE2/2352", 0);
    for (int n = 0; n < Tracks.GetCount(); ++n)
      sheet.Track(unsigned(n + 2), "MODE2/2352", Tracks[n]->TrackStart + IsoTrackSectors);
    // A sheet cut short (a full disk) fails the save as a short BIN does.
    const std::string &text = sheet.Text();
    if (cueWork.Handle().Write(text.data(), text.size()) != text.size())
      result = ISO_ERR_NOT_OPENED;
  }
  CloseBurnFiles();
  // The BIN first: a sheet never names a BIN that is not there yet.
  if (result == 0 && !(binWork.PutInPlace() && cueWork.PutInPlace()))
    result = ISO_ERR_CREATE_FILE;
  Callback = nullptr;
  UserData = nullptr;
  DeleteFolderTree(folder.GetData());
  return result;
}
