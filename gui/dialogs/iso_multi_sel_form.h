#pragma once
// TISOMultiSelForm: the session chooser shown while a track-table image (CUE,
// CCD, MDS, NRG, a disc) is opened. It lists the sessions with their tracks;
// OK on a session hands its number back to the open. It can also save an
// audio track of the image as a WAV file. OK on a session of audio tracks
// alone says that it has nothing to open and keeps the list up.
#include <QString>
#include <string>
#include <vector>

#include "gui/vcl/form.h"
#include "gui/vcl/file_dialogs.h"

class OrvekFile;
class OrvekCUEFile;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QProgressBar;
namespace platform {
class File;
}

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
  // header + raw sectors of the track, up to its session's lead-out), put
  // there only when whole. A sector that cannot be read, a failed write or
  // a path that names a file of the image being opened or of the window's
  // image is said in an error box, and the file of that name is left as it
  // was. False when nothing was written.
  bool SaveAudioTrack(int row, const QString &path);

  OrvekFile *ImageFile;
  // The path the image is being opened by, as the caller knows it (the
  // reader knows its data file alone); empty for a disc in a drive.
  QString ImagePath;
  // The files of the image the window holds while this one opens: it goes
  // on reading them when the open is cancelled.
  std::vector<std::string> WindowImageFiles;
  int SelectedSession = 1;

  QTreeWidget *SessionTreeView;
  QPushButton *OkBtn;
  QPushButton *CancelBitBtn;
  QPushButton *ExtractBtn;
  QProgressBar *ExtractProgressBar;
  vcl::TSaveDialog AudioSaveDialog;

private:
  OrvekCUEFile *TrackReader() const;
  bool SessionHoldsDataTrack(int session) const;
  // True when path names a file of the image or of the window's image: the
  // WAV must not replace it.
  bool IsFileOfImage(const std::string &path) const;
  // Writes the WAV of count sectors from start (track row) to out; empty
  // when all went, else the error text (path names the output).
  QString WriteTrackWave(int row, uint32_t start, uint32_t count, platform::File &out, const QString &path);
  void SayFailure(const QString &text);
  bool exporting_ = false;
};
