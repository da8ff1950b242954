#pragma once
// TISOMultiSelForm: the session chooser shown while a track-table image (CUE,
// CCD, MDS, NRG, a disc) is opened. It lists the sessions with their tracks;
// OK on a session hands its number back to the open. It can also save an
// audio track of the image as a WAV file. Its texts are fixed English.
#include <QString>

#include "gui/vcl/form.h"
#include "gui/vcl/file_dialogs.h"

class OrvekFile;
class OrvekCUEFile;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QProgressBar;

class TISOMultiSelForm : public vcl::TForm {
public:
  TISOMultiSelForm(QWidget *owner, OrvekFile *imageFile);

  void FormCreate() override;
  void SessionTreeViewChange();
  void OkBtnClick();
  void ExtractBtnClick();

  // The text of track row i of reader, as the tree shows it.
  static QString TrackRowText(const OrvekCUEFile &reader, int i);
  // Writes the audio track row of reader to a WAV file at path (44-byte
  // header + raw sectors). False when nothing was written.
  bool SaveAudioTrack(int row, const QString &path);

  OrvekFile *ImageFile;
  int SelectedSession = 1;

  QTreeWidget *SessionTreeView;
  QPushButton *OkBtn;
  QPushButton *CancelBitBtn;
  QPushButton *ExtractBtn;
  QProgressBar *ExtractProgressBar;
  vcl::TSaveDialog AudioSaveDialog;

private:
  OrvekCUEFile *TrackReader() const;
  // Start and end sector of track row i (the next row's start, or the image's end).
  void TrackSpan(int row, uint32_t &start, uint32_t &end) const;
  bool exporting_ = false;
};
