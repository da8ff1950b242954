// The read thread's frame (start, gauge, the track question, output files)
// and the ISO copy.
#include "gui/dialogs/cd_read_thread.h"

#include <QProgressBar>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "engine/image/raw_file.h"
#include "engine/image/iso_volume_descriptor.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/vcl/message_box.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

bool IsDataTrack(const _CDC_TOC_DESC &track) { return (track.control & 4) != 0; }

bool IsVolumeDescriptor(const uint8_t *block, uint8_t type) {
  return block[0] == type && std::memcmp(block + 1, "CD001", 5) == 0;
}

} // namespace

std::function<void(int)> TCDReadThread::GaugeStepHook;

TCDReadThread::TCDReadThread(TISOCDRomProgressForm *form, int makeImage) : MakeImage(makeImage), Form(form) {}

void TCDReadThread::Execute() {
  // A dialog without a drive (an empty drive list) reads nothing.
  if (Form->Drive == nullptr) {
    Form->ResultCode = kReadNoMedium;
    return;
  }
  if (MakeImage != 1)
    ExportBootImage();
  else if (Form->Format == 1)
    ReadToBinCue();
  else if (Form->Format == 2)
    ReadToNrg();
  else
    ReadToIso();
}

bool TCDReadThread::Cancelled() const { return Form->Cancelled != 0; }

bool TCDReadThread::ReadDiscToc(_Array<_CDC_TOC_DESC> &toc) {
  uint8_t ready = 0;
  if (!TestUnitReady(Form->Drive, ready) || !ready) {
    Form->ResultCode = kReadNoMedium;
    return false;
  }
  uint8_t first = 1, last = 0;
  if (!ReadTocEntries(Form->Drive, first, last, toc) || toc.GetCount() == 0) {
    Form->ResultCode = kReadNoTrackInfo;
    return false;
  }
  return true;
}

void TCDReadThread::SetGaugeRange(int min, int max) {
  GaugeMax = max;
  GaugeMin = min;
  GaugePosition = 0;
  Synchronize([this] {
    Form->ExtractProgressBar->setValue(0);
    Form->ExtractProgressBar->setMinimum(GaugeMin);
    Form->ExtractProgressBar->setMaximum(GaugeMax);
  });
}

void TCDReadThread::SetGaugePosition(int position) {
  GaugePosition = position;
  Synchronize([this] { Form->ExtractProgressBar->setValue(GaugePosition); });
  if (GaugeStepHook)
    GaugeStepHook(position);
}

void TCDReadThread::AskForTrack() {
  SelectedTrack = 0;
  vcl::MessageBox(Form, "This is a multi-session disc, please select tract you want to export!", "Information");
  TrackChosen = Form->ChooseTrack() ? 1 : 0;
}

OrvekRAWFile *TCDReadThread::CreateOutput(const std::string &path, platform::WorkFile &work) {
  // Work files of reads that were killed before they finished.
  platform::RemoveStaleWorkFilesBeside(path);
  OrvekRAWFile *file = work.Create(path) ? OpenRawFile(work.OpenPath().c_str(), "wb") : nullptr;
  if (file == nullptr) {
    work.Abandon();
    Form->ResultCode = kReadCannotCreate;
  }
  return file;
}

bool TCDReadThread::WriteOut(OrvekRAWFile *file, const void *data, size_t count) {
  if (WriteRawFile(data, 1, count, file) == count)
    return true;
  Form->ResultCode = kReadCannotCreate;
  return false;
}

bool TCDReadThread::FinishOutput(OrvekRAWFile *&file, platform::WorkFile &work) {
  CloseRawFile(file);
  file = nullptr;
  if (!Cancelled() && Form->ResultCode == 0 && unreadable_.count > 0)
    Form->ResultCode = kReadSectorFailed;
  if (Cancelled() || Form->ResultCode != 0) {
    work.Abandon();
    return false;
  }
  if (work.PutInPlace())
    return true;
  Form->ResultCode = kReadCannotCreate;
  return false;
}

void TCDReadThread::LoadTrackExtents() {
  extents_ = TrackExtents();
  uint8_t first = 1, last = 0;
  _Array<_CDC_TOC_DESC> toc(186);
  if (ReadTocEntries(Form->Drive, first, last, toc))
    extents_.Load(Form->Drive, toc);
}

uint32_t TCDReadThread::ReadSectors(uint32_t lba, uint32_t count, uint32_t sectorSize, uint8_t *buffer,
                                    SectorReadCommand read) {
  return ReadSectorsRetrying(Form->Drive, extents_, lba, count, sectorSize, buffer, read, unreadable_);
}

void TCDReadThread::ReadToIso() {
  _Array<_CDC_TOC_DESC> toc(186);
  if (!ReadDiscToc(toc))
    return;
  // Before the chooser, which sizes each track by where the drive ends it.
  LoadTrackExtents();
  const uint32_t entries = uint32_t(toc.GetCount());
  uint32_t S = 16, T = 1;
  // The volume of the disc's last session: its descriptors' sector S and
  // the track T (its session's first) that holds them.
  auto lastSession = [&] {
    const _bufferPtr<char> info = ReadSessionInfo(Form->Drive, 1);
    const auto *bytes = reinterpret_cast<const uint8_t *>(info.GetData());
    if (bytes != nullptr && info.GetSize() >= 12 && get_be16(bytes) > 9) {
      S = get_be32(bytes + 8) + 16;
      T = bytes[6];
      if (T == 0 || T > entries) {
        S = 16;
        T = 1;
      }
    }
  };
  if (entries == 1) {
    lastSession();
  } else {
    uint32_t lastLba = 0, blockLength = 0;
    DiscEnd = ReadCapacity(Form->Drive, lastLba, blockLength) ? lastLba + 1 : 0;
    Tracks = toc;
    Synchronize([this] { AskForTrack(); });
    if (!TrackChosen) {
      Form->Cancelled = 1;
      return;
    }
    if (WholeDisc) {
      // The last session's file system over every sector before it. Its
      // last track need not start a session: a Video CD's last one is an
      // MPEG track, which holds no volume.
      lastSession();
    } else {
      if (SelectedTrack >= entries) {
        Form->ResultCode = kReadNoTrackInfo;
        return;
      }
      S = toc[int(SelectedTrack)].start_lba + 16;
      T = SelectedTrack + 1;
    }
  }
  if (!IsDataTrack(toc[int(T) - 1])) {
    Form->ResultCode = kReadAudioTrack;
    return;
  }
  std::vector<uint8_t> descriptor(kRawSectorBytes);
  if (!ReadBlocks(Form->Drive, S, 1, descriptor.data(), uint32_t(descriptor.size())) ||
      !IsVolumeDescriptor(descriptor.data(), 1)) {
    Form->ResultCode = kReadNoTrackInfo;
    return;
  }
  const uint32_t volumeSize = get_le32(descriptor.data() + kVolDescSpaceSize);
  uint64_t imageEnd = uint64_t(S) - 16 + volumeSize;
  // A later session's volume size counts either its own sectors or (as most
  // burning programs write it) every sector from the disc's start; added to
  // the session's start, the latter would run far past the disc's end.
  // A volume size past the disc's end (a damaged or hostile descriptor)
  // would have the copy write zeros far beyond what the disc holds.
  uint32_t lastLba = 0, blockLength = 0;
  if (ReadCapacity(Form->Drive, lastLba, blockLength) && imageEnd > uint64_t(lastLba) + 1) {
    const uint64_t discEnd = uint64_t(lastLba) + 1;
    imageEnd = S != 16 && volumeSize > S - 16 && volumeSize <= discEnd ? volumeSize : discEnd;
  }
  if (imageEnd > 0xFFFFFFFFu) {
    Form->ResultCode = kReadNoTrackInfo;
    return;
  }
  const uint32_t N = uint32_t(imageEnd);
  if (WholeDisc)
    for (int i : TracksNotInIso(toc, N))
      LeftOutTracks.push_back(toc[i].track_number);
  platform::WorkFile work;
  OrvekRAWFile *file = CreateOutput(Form->OutputPath, work);
  if (file == nullptr)
    return;
  const uint32_t chunk = std::max<uint32_t>(1, Form->MaxTransfer / kSectorBytes);
  std::vector<uint8_t> buffer(size_t(chunk) * kSectorBytes);
  SetGaugeRange(0, int(N));

  // The chosen later session's descriptor set is also written over sectors
  // 16 on, so the image mounts that session (its extents keep their LBAs).
  const bool copyDescriptors = S != 16 && T > 1;
  bool inRun = false, runDone = false;
  uint32_t runIndex = 0;
  uint32_t p = 0, c = 1;
  uint32_t B = entries > 1 ? toc[1].start_lba : N;
  while (!Cancelled() && p < N) {
    uint32_t k = std::min(N - p, chunk);
    if (B > p)
      k = std::min(k, B - p);
    if (!IsDataTrack(toc[int(c) - 1])) {
      std::fill(buffer.begin(), buffer.end(), 0);
      if (!WriteOut(file, buffer.data(), size_t(k) * kSectorBytes))
        break;
    } else {
      ReadSectors(p, k, kSectorBytes, buffer.data(), ReadBlocks);
      // The chunk in one write; a descriptor's copy lands below the sector
      // it copies, so making the copies afterwards leaves the same file.
      bool failed = !WriteOut(file, buffer.data(), size_t(k) * kSectorBytes);
      for (uint32_t i = 0; i < k && !failed; ++i) {
        const uint8_t *block = buffer.data() + size_t(i) * kSectorBytes;
        if (!copyDescriptors || runDone)
          continue;
        if (!inRun && p + i == S && IsVolumeDescriptor(block, 1))
          inRun = true;
        if (!inRun)
          continue;
        const int64_t back = GetRawFilePos(file);
        SeekRawFile(file, int64_t(32768) + int64_t(runIndex) * kSectorBytes, 0);
        failed = !WriteOut(file, block, kSectorBytes);
        SeekRawFile(file, back, 0);
        if (block[0] == 255 || ++runIndex == 16) {
          inRun = false;
          runDone = true;
        }
      }
      if (failed)
        break;
    }
    p += k;
    SetGaugePosition(int(p));
    if (p >= B) {
      ++c;
      B = c < entries ? toc[int(c)].start_lba : N;
      // A track table whose next start lies behind p would stall the loop.
      if (B <= p)
        B = N;
    }
    if (c > entries)
      c = entries;
  }
  FinishOutput(file, work);
}
