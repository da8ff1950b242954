// The Video CD modes' track panel below the image views.
#include "gui/main/Torvekisoform.h"

#include <QWidget>

void TISOMakerForm::CreateVCDTrackPanel() {
  DestroyVCDTrackPanel();
}

void TISOMakerForm::DestroyVCDTrackPanel() {
  delete VCDTrackPanel;
  VCDTrackPanel = nullptr;
}
