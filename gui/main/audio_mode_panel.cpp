// The audio CD mode's panel: the track list in place of the image views.
#include "gui/main/Torvekisoform.h"

#include <QWidget>

void TISOMakerForm::CreateAudioPanel() {
  DestroyAudioPanel();
}

void TISOMakerForm::DestroyAudioPanel() {
  delete AudioGroup;
  AudioGroup = nullptr;
}
