// Playing the selected audio tracks through the panel's wave-out player:
// the play queue, fed piece by piece on the player's thread.
#include <QTreeWidget>
#include <algorithm>

#include "authoring/media/audio_control.h"
#include "authoring/media/wave_out_proc.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/user_message.h"
#include "platform/sector_geometry.h"

namespace {

// Sectors handed to the player per piece.
constexpr int32_t kPlaySectors = 20;

} // namespace

// The player's data callback, on the play thread; user is the main window.
int AudioWaveOutCallback(void *user, int code, _bufferPtr<char> *piece, int32_t *count) {
  auto *form = static_cast<TISOMakerForm *>(user);
  if (code == WAVE_OUT_ENDED) {
    // Only the GUI thread touches the buttons; it checks that the panel is
    // still there when the message arrives.
    vcl::PostMessage(form, WM_PLAYBACK_ENDED);
    return 0;
  }
  if (code != WAVE_OUT_NEED_DATA)
    return 0;
  platform::Lock lock(form->PlayLock);
  return form->NextPlayData(piece, count);
}

int TISOMakerForm::NextPlayData(_bufferPtr<char> *piece, int32_t *count) {
  *count = 0;
  if (PlayQueue.GetCount() == 0) {
    PlayIndex = -1;
    return WAVE_OUT_LAST_PIECE;
  }
  TOrvekAudioTrack *track = PlayQueue[0];
  if (PlayIndex == -1) {
    PlayIndex = 0;
    if (track->OpenSource() != 0) {
      // A track that cannot be read is passed over; the next call goes on.
      PlayQueue.RemoveAt(0);
      PlayIndex = -1;
      return WAVE_OUT_MORE;
    }
  }
  // The pause is not played: queued tracks follow each other directly.
  const int32_t data = track->DataSectors();
  const int32_t k = std::max(0, std::min(kPlaySectors, data - track->ReadPosition));
  *piece = _bufferPtr<char>(k * kRawSectorBytes);
  // A track whose file fails part-way ends there, as one that cannot be
  // opened is passed over.
  const bool failed = k > 0 && track->ReadSectors(track->ReadPosition, k, piece->GetData()) != k;
  *count = failed ? 0 : k * kRawSectorBytes;
  if (failed || track->ReadPosition >= data) {
    track->CloseSource();
    PlayQueue.RemoveAt(0);
    PlayIndex = -1;
  }
  return WAVE_OUT_MORE;
}

void TISOMakerForm::AudioPlayBtnClick() {
  if (AudioGroup == nullptr || AudioControl == nullptr || Player == nullptr)
    return;
  AudioStopBtnClick();
  {
    platform::Lock lock(PlayLock);
    for (int row : SelectedAudioRows())
      if (row < AudioControl->Tracks.GetCount())
        PlayQueue.Add(AudioControl->Tracks[row]);
    PlayIndex = -1;
  }
  Player->Start();
  UpdatePlayButtons();
}

void TISOMakerForm::AudioStopBtnClick() {
  bool queued = false;
  {
    platform::Lock lock(PlayLock);
    queued = PlayQueue.GetCount() > 0;
  }
  // A player whose queue ran dry may still be sounding out: stopped too.
  if (Player != nullptr && (queued || Player->GetState() != 0)) {
    // Without the lock: the play thread may be waiting for it.
    Player->Stop();
    platform::Lock lock(PlayLock);
    if (PlayIndex != -1 && PlayQueue.GetCount() > 0)
      PlayQueue[0]->CloseSource();
    PlayQueue.Clear();
    PlayIndex = -1;
  }
  UpdatePlayButtons();
}

void TISOMakerForm::StopIfQueued(int index) {
  if (AudioGroup == nullptr || AudioControl == nullptr || Player == nullptr || index < 0 ||
      index >= AudioControl->Tracks.GetCount())
    return;
  bool found = false;
  {
    platform::Lock lock(PlayLock);
    const TOrvekAudioTrack *track = AudioControl->Tracks[index];
    for (int i = 0; i < PlayQueue.GetCount() && !found; ++i)
      found = PlayQueue[i] == track;
  }
  if (found)
    AudioStopBtnClick();
}
