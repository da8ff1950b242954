// The burn thread object: construction, the run dispatch, the synchronised
// steps that carry settings and progress between the worker and the dialog,
// and the helpers every burn routine shares.
#include "gui/burn/burn_thread.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "engine/device/burn_image_check.h"
#include "engine/device/image_loss.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_error.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/reader_factory.h"
#include "engine/image/unread_data.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/writer/record_fill.h"
#include "gui/burn/burn_form_parts.h"
#include "gui/dialogs/audio_loss_questions.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "engine/device/read_cache.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "platform/clock.h"
#include "platform/sector_geometry.h"

std::function<void(TBurnThread &, uint32_t)> TBurnThread::ChunkWrittenHook;

BurnSource::BurnSource() = default;
BurnSource::~BurnSource() = default;
BurnSource::BurnSource(BurnSource &&) noexcept = default;
BurnSource &BurnSource::operator=(BurnSource &&) noexcept = default;

TBurnThread::TBurnThread(TISOBurnCDForm *form, uint8_t eraseFlag, uint8_t continueFlag)
    : TBurnThreadBase(form, eraseFlag), ContinueFlag(continueFlag), ImagePath(1024) {}

TBurnThread::~TBurnThread() { WaitFor(); }

void TBurnThread::TakeModel() {
  const auto &form = static_cast<const TISOBurnCDForm &>(*Form);
  ImagePath.Assign(form.ISONameEdit->text().toUtf8().constData());
  Mode1 = form.Mode1Btn->isChecked() ? 1 : 0;
  BurnCurrentImage = form.BurnCurrentImage;
  const vcl::MainWindowLink *window = vcl::MainWindow();
  Image = window ? window->OpenImage() : nullptr;
  TempFolder = window && window->TempFolderPath() ? window->TempFolderPath() : "";
}

void TBurnThread::Burn() {
  if (ContinueFlag)
    ContinueMultisession();
  else
    BurnDataDisc();
}

int TBurnThread::LayoutCallback(void *, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto *self = reinterpret_cast<TBurnThread *>(user);
  // A total of 0 is not divided by: nothing is shown for it.
  if (code != 1 || self == nullptr || b == 0)
    return 0;
  const int32_t percent = int32_t(uint64_t(a) * 100 / b);
  if (percent == self->LastPercent)
    return 0;
  self->LastPercent = percent;
  self->ProgressMax = int32_t(b);
  self->ProgressMin = 0;
  self->ProgressPos = int32_t(a);
  Synchronize([self] {
    self->Form->ExtractProgressBar->setMaximum(self->ProgressMax);
    self->Form->ExtractProgressBar->setMinimum(0);
    self->Form->ExtractProgressBar->setValue(self->ProgressPos);
    self->Form->ShowRunning();
  });
  return 0;
}

bool TBurnThread::ConfirmWriteOnceSession() {
  bool ok = false;
  Synchronize([this, &ok] {
    const int answer = vcl::MessageBox(
        Form,
        "As you are about to create an new session onto multisession write once DVD disc, Session no .2 and above "
        "will not be readable with some DVD-ROM drivers and operating systems prior to Windows XP.\nClick Ok to burn "
        "it anyway, or click Cancel.",
        "Warning", vcl::Buttons::OkCancel);
    ok = answer == vcl::IDOK;
    if (!ok)
      Form->CancelRequested = 1;
  });
  return ok;
}

int TBurnThread::LayOutOpenImage(BurnSource &source, uint32_t firstSector, bool overwrite) {
  if (Image == nullptr)
    return kBurnFailed;
  source.Disc =
      std::make_unique<OrvekCDMemMgr>(kSectorBytes, TempFolder.c_str(), firstSector, OrvekCDMemMgr::kDiscEndSector);
  source.Disc->OverwriteMode = overwrite ? 1 : 0;
  source.File = source.Disc.get();
  SetProgressRange(0, 100);
  SetProgressText("Preparing ...", 0);
  LastPercent = -1;
  const int result = Image->WriteDiscLayout(source.Disc.get(), LayoutCallback, reinterpret_cast<uintptr_t>(this));
  // The code's text alone would not say which file could not be laid out.
  if (result != 0)
    FailureReason = Image->LastErrorText;
  return result;
}

int TBurnThread::OpenBurnSource(BurnSource &source) {
  if (BurnCurrentImage) {
    if (Image == nullptr)
      return kBurnFailed;
    // Read as they stand, the container's 2048 bytes of each Form 2 sector
    // would cut a Video CD's MPEG files: the layout takes them whole.
    if (Image->Modified || Image->Reader == nullptr || HoldsWholeForm2Files(Image->Root)) {
      if (const int code = LayOutOpenImage(source, 0, false))
        return code;
    } else {
      source.File = Image->Reader;
    }
  } else {
    bool noReader = false;
    source.OwnedReader = OpenImageFileReader(ImagePath.GetData(), &noReader);
    if (!source.OwnedReader)
      return noReader ? kBurnNoReader : kBurnNotImage;
    source.File = source.OwnedReader.get();
  }
  source.File->Seek(0, 2);
  source.Size = source.File->Tell();
  source.File->Seek(0, 0);
  return 0;
}

int TBurnThread::RefuseImageFile(bool dvdMedia) {
  if (!BurnCurrentImage)
    return BurnImageRefusal(ImagePath.GetData(), dvdMedia, &FailureReason);
  if (Image == nullptr)
    return 0;
  if (!Image->Modified)
    return OpenImageBurnRefusal(*Image, dvdMedia, &FailureReason);
  // Edited, it is laid out from its files as one data track: its audio
  // tracks are no files, and the user says whether to burn without them.
  // No leaves the disc as it was and the edits in the window.
  const SectorsBeyondData lost = WhatRoadDrops(*Image, ImageRoad::LaidOut);
  if (lost.Error) {
    FailureReason = lost.Failure;
    return lost.Error;
  }
  if (lost.AudioTracks.empty())
    return 0;
  bool yes = false;
  Synchronize([this, &lost, &yes] {
    yes = AskToBurnWithoutAudio(Form, Image, lost.AudioTracks);
    if (!yes)
      Form->CancelRequested = 1;
  });
  KeepTray = !yes;
  return yes ? 0 : kBurnFailed;
}

bool TBurnThread::ReadSource(BurnSource &source, _READ_CACHE *cache, void *buffer, uint32_t bytes) {
  if (cache != nullptr)
    return ReadFromCache(cache, buffer, bytes) == bytes;
  return source.File != nullptr && source.File->Read(buffer, bytes) == bytes;
}

bool TBurnThread::WriteChunk(int32_t lba, uint32_t blocks, const void *data, uint32_t bytes) {
  return WriteBurnBlocks(Drive, lba, blocks, data, bytes);
}

int TBurnThread::WriteSourceBlocks(BurnSource &source, _READ_CACHE *cache, uint8_t *buffer, int32_t lba,
                                   uint32_t blocks) {
  const uint32_t bytes = blocks * kSectorBytes;
  // Handing the drive the ring's own bytes spares a copy of every byte
  // burned, which was a sixth of the burn thread's time against a recorder
  // as fast as memory. The chunks fall in one piece of the ring but for a
  // ring that is no multiple of them.
  if (const uint8_t *ring = PeekCache(cache, bytes)) {
    const bool written = WriteChunk(lba, blocks, ring, bytes);
    ReleaseFromCache(cache, bytes);
    return written ? 0 : kBurnFailed;
  }
  if (!ReadSource(source, cache, buffer, bytes))
    return kBurnShortRead;
  return WriteChunk(lba, blocks, buffer, bytes) ? 0 : kBurnFailed;
}

// The text is rebuilt after every chunk, but the synchronised step that
// shows it runs at most every kProgressGapMs: the worker waits for the GUI
// thread in every such step, and after every 64 KiB chunk that wait cost a
// burn onto a recorder as fast as memory more than the writes did. A
// real drive's chunks come a few milliseconds apart, and a screen shows no
// more than one change per frame, so the user sees the same. The first and
// the last count are always shown, a held-back count before any other step
// of the run (ShowPendingProgress), and at the latest when the run ends.
void TBurnThread::ShowWriteProgress(uint32_t written, uint32_t total, const _READ_CACHE *cache) {
  char text[128];
  if (cache != nullptr)
    std::snprintf(text, sizeof text, "%d / %d - Cache %dKB / %dKB", int(written), int(total),
                  int(CachedBytes(cache) / 1024), int(cache->BufferSize / 1024));
  else
    std::snprintf(text, sizeof text, "%d / %d", int(written), int(total));
  PendingText = text;
  PendingPosition = int32_t(written);
  ProgressPending = true;
  if (written == 0 || written >= total || platform::MonotonicMs() - ProgressShownMs >= kProgressGapMs)
    ShowPendingProgress();
}

void TBurnThread::ShowPendingProgress() {
  if (!ProgressPending)
    return;
  ProgressPending = false;
  SetProgressText(PendingText, PendingPosition);
  ProgressShownMs = platform::MonotonicMs();
}

void TBurnThread::ChunkWritten(uint32_t written) {
  if (!ChunkWrittenHook)
    return;
  ShowPendingProgress();
  ChunkWrittenHook(*this, written);
}

bool TBurnThread::SelectWriteParameters(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t linkSize) {
  uint8_t list[kWriteParametersLength];
  BuildWriteParameters(list, writeType, trackMode, blockType, linkSize);
  return ModeSelect(Drive, 1, 0, list, kWriteParametersLength);
}

void TBurnThread::FinishRun(int result, _READ_CACHE *&cache, BurnSource &source) {
  if (Drive != nullptr && !KeepTray)
    StartStopUnit(Drive, 1);
  CloseReadCache(cache);
  cache = nullptr;
  // The reading has ended: a disk file of the layout that failed to read
  // is named, as the layout names a file it cannot place.
  if (result == kBurnShortRead && FailureReason.empty() && source.Disc)
    FailureReason = source.Disc->ReadFailure;
  // The open image burnt as it stands ends its reads short before the
  // sector that failed (a disc's after it was tried again alone): the entry
  // that holds it is named with it, as an extraction of that entry names it.
  if (result == kBurnShortRead && FailureReason.empty() && Image && source.File && source.File == Image->Reader)
    FailureReason = UnreadImageSectorText(*Image, uint32_t(source.File->Tell() / kSectorBytes));
  Result = result;
  source = BurnSource();
}
