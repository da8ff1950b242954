#pragma once
// TISOSelSessionForm: the track chooser of reading a disc into an image. It
// lists the disc's tracks; the user picks the track whose session's file
// system the image carries, or ticks "Exports entire CD".
#include <cstdint>

#include "engine/device/mmc_records.h"
#include "engine/device/track_extents.h"
#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class QTreeWidget;
class QCheckBox;
class QPushButton;

class TISOSelSessionForm : public vcl::TForm {
public:
  explicit TISOSelSessionForm(QWidget *owner);

  void FormCreate() override;
  // One row per entry of Tracks; refreshes the OK button.
  void FillTrackList();
  void TrkListViewChange();
  void ExportAllCheckBoxClick() { TrkListViewChange(); }
  void OkBtnClick();

  _Array<_CDC_TOC_DESC> Tracks{186};
  uint32_t DiscEnd = 0; // one past the last block READ CAPACITY reported; ends the last track
  // Where the drive says each track ends: a session's last track ends at
  // its lead-out, not at the next session's first track. A track it does
  // not describe ends at the next track's start, the last at DiscEnd.
  TrackExtents Extents;
  int SelectedTrack = 0;

  QTreeWidget *TrkListView;
  QCheckBox *ExportAllCheckBox;
  QPushButton *OkBtn;
  QPushButton *CancelBitBtn;
};
