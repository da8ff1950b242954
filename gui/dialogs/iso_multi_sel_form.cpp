#include "gui/dialogs/iso_multi_sel_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "authoring/media/wave_header.h"
#include "engine/containers/image_files.h"
#include "engine/containers/track_span.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "engine/image/unread_data.h"
#include "gui/vcl/components.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "platform/sector_geometry.h"
#include "platform/work_file.h"

namespace {

// Item data: role of the session number (session nodes) or row index (tracks).
constexpr int kSessionRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole + 1;
// Sectors a WAV export reads and writes at a time (some 75 KB), between
// which the progress bar moves.
constexpr uint32_t kWaveChunkSectors = 32;

} // namespace

TISOMultiSelForm::TISOMultiSelForm(QWidget *owner, OrvekFile *imageFile) : vcl::TForm(owner), ImageFile(imageFile) {
  setObjectName("ISOMultiSelForm");
  setWindowTitle("Select session from  multiple session image file.");
  SessionTreeView = vcl::Named<QTreeWidget>("SessionTreeView");
  SessionTreeView->setHeaderHidden(true);
  SessionTreeView->setColumnCount(1);
  OkBtn = vcl::Named<QPushButton>("OkBtn", "OK");
  OkBtn->setEnabled(false);
  OkBtn->setDefault(true);
  CancelBitBtn = vcl::Named<QPushButton>("CancelBitBtn", "Cancel");
  ExtractBtn = vcl::Named<QPushButton>("ExtractBtn", "Extract Audio");
  ExtractBtn->setEnabled(false);
  ExtractProgressBar = vcl::Named<QProgressBar>("ExtractProgressBar");
  ExtractProgressBar->setRange(0, 100);
  ExtractProgressBar->hide();
  AudioSaveDialog.DefaultExt = "wav";
  AudioSaveDialog.Filter = "Wave file(*.wav)|*.wav|All Files(*.*)|*.*";
  AudioSaveDialog.Title = "Save audio track to wave file";

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(ExtractBtn);
  buttons->addWidget(ExtractProgressBar, 1);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBitBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(SessionTreeView);
  layout->addLayout(buttons);
  resize(560, 320);

  connect(SessionTreeView, &QTreeWidget::currentItemChanged, this, [this] { SessionTreeViewChange(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
  connect(ExtractBtn, &QPushButton::clicked, this, [this] { ExtractBtnClick(); });
}

OrvekCUEFile *TISOMultiSelForm::TrackReader() const { return dynamic_cast<OrvekCUEFile *>(ImageFile); }

QString TISOMultiSelForm::TrackRowText(const OrvekCUEFile &reader, int i) {
  const _CUE_TRACK_INFO &track = reader.Tracks[i];
  const uint32_t length = TrackSpanOf(reader, i, reader.File, reader.SectorCount).Sectors();
  const char *mode = "Mode 1";
  const char *type = "Data";
  uint64_t bytes = uint64_t(length) * kSectorBytes;
  switch (track.Mode) {
  case CUE_MODE_AUDIO:
    mode = "RAW";
    type = "Audio";
    bytes = uint64_t(length) * kRawSectorBytes;
    break;
  case CUE_MODE_0:
    mode = "Mode 0";
    bytes = uint64_t(length) * kRawSectorBytes;
    break;
  case CUE_MODE_2: mode = "Mode 2"; break;
  default: break;
  }
  if (track.Mode >= CUE_MODE_1 && track.FileSystemFound)
    type = "ISO 9660";
  return QString::asprintf("Track %d: %02d:%02d:%02d %02d:%02d:%02d (%d MB) %s(%s)", i + 1, track.StartMinute,
                           track.StartSecond, track.StartFrame, int(length / 4500), int(length / 75 % 60),
                           int(length % 75), int(bytes / 1048576), type, mode);
}

void TISOMultiSelForm::FormCreate() {
  vcl::ApplyToForm(this);
  OrvekCUEFile *reader = TrackReader();
  if (reader == nullptr)
    return;
  const QIcon audio = style()->standardIcon(QStyle::SP_MediaVolume);
  const QIcon data = style()->standardIcon(QStyle::SP_FileIcon);
  const QIcon session = style()->standardIcon(QStyle::SP_DriveCDIcon);
  QTreeWidgetItem *sessionItem = nullptr;
  int previous = 0;
  for (int i = 0; i < reader->Tracks.GetCount(); ++i) {
    const _CUE_TRACK_INFO &track = reader->Tracks[i];
    if (sessionItem == nullptr || track.Session != previous) {
      sessionItem = new QTreeWidgetItem(SessionTreeView, {QString::asprintf("Session %d", track.Session)});
      sessionItem->setData(0, kSessionRole, track.Session);
      sessionItem->setIcon(0, session);
      previous = track.Session;
    }
    auto *item = new QTreeWidgetItem(sessionItem, {TrackRowText(*reader, i)});
    item->setData(0, kRowRole, i);
    item->setIcon(0, track.Mode == CUE_MODE_AUDIO ? audio : data);
    sessionItem->setExpanded(true);
  }
}

void TISOMultiSelForm::SessionTreeViewChange() {
  QTreeWidgetItem *item = SessionTreeView->currentItem();
  if (item == nullptr)
    return;
  if (item->parent() == nullptr) {
    OkBtn->setEnabled(true);
    return;
  }
  OkBtn->setEnabled(false);
  OrvekCUEFile *reader = TrackReader();
  const int row = item->data(0, kRowRole).toInt();
  ExtractBtn->setEnabled(reader && row < reader->Tracks.GetCount() && reader->Tracks[row].Mode == CUE_MODE_AUDIO);
}

void TISOMultiSelForm::OkBtnClick() {
  QTreeWidgetItem *item = SessionTreeView->currentItem();
  if (item == nullptr || item->parent() != nullptr) {
    SetModalResult(vcl::mrNone);
    return;
  }
  const int session = item->data(0, kSessionRole).toInt();
  // The open shows the file system of the chosen session's data track; a
  // session of audio tracks alone (the first of an Enhanced CD) has none,
  // and the open would fail without a word. The list stays up so that
  // another session, or the sound of this one's tracks, can still be taken.
  if (!SessionHoldsDataTrack(session)) {
    vcl::MessageBox(this,
                    vcl::MessageText(370, "Session %d holds no data track, so it has no files to show. Choose a "
                                          "session with a data track, or select one of its audio tracks and save "
                                          "it as a WAV file with Extract Audio.")
                        .replace("%d", QString::number(session)),
                    vcl::MessageText(35, "Information"));
    SetModalResult(vcl::mrNone);
    return;
  }
  SelectedSession = session;
  SetModalResult(vcl::mrOk);
}

bool TISOMultiSelForm::SessionHoldsDataTrack(int session) const {
  const OrvekCUEFile *reader = TrackReader();
  if (reader == nullptr)
    return true;
  for (const _CUE_TRACK_INFO &track : reader->Tracks)
    if (track.Session == session && track.Mode != CUE_MODE_AUDIO)
      return true;
  return false;
}

void TISOMultiSelForm::ExtractBtnClick() {
  QTreeWidgetItem *item = SessionTreeView->currentItem();
  OrvekCUEFile *reader = TrackReader();
  if (item == nullptr || item->parent() == nullptr || reader == nullptr || reader->File == nullptr || exporting_)
    return;
  const int row = item->data(0, kRowRole).toInt();
  if (row < 0 || row >= reader->Tracks.GetCount())
    return;
  if (!AudioSaveDialog.Execute(this))
    return;
  SaveAudioTrack(row, AudioSaveDialog.FileName);
}

bool TISOMultiSelForm::SaveAudioTrack(int row, const QString &path) {
  OrvekCUEFile *reader = TrackReader();
  if (reader == nullptr || reader->File == nullptr || row < 0 || row >= reader->Tracks.GetCount())
    return false;
  const TrackSpan span = TrackSpanOf(*reader, row, reader->File, reader->SectorCount);
  if (span.Sectors() == 0)
    return false;
  const std::string target = path.toStdString();
  // Put in its place, the WAV would take the name of a file the image is
  // read from (its sheet, data file, descriptor or subchannel file) while
  // the image is open; it is refused before anything is written.
  if (IsFileOfImage(target)) {
    SayFailure(vcl::MessageText(217, "'%s' is a file of the image open in this window. Choose another output file.")
                   .replace("%s", path));
    return false;
  }
  // A second export started from the buttons while this one pumps messages
  // would move the shared read position; it waits until this one is done.
  exporting_ = true;
  // The WAV is built beside the target and takes its name only when whole:
  // a failed read or write leaves the file of that name as it was, and a
  // link there is replaced, never written through.
  platform::RemoveStaleWorkFilesBeside(target);
  platform::WorkFile work;
  QString failure;
  if (!work.Create(target))
    failure = vcl::MessageText(12, "Can not create output file") + "\n" + path;
  else
    failure = WriteTrackWave(row, span.start, span.Sectors(), work.Handle(), path);
  if (failure.isEmpty() && !work.PutInPlace())
    failure = vcl::MessageText(12, "Can not create output file") + "\n" + path;
  work.Abandon();
  ExtractProgressBar->hide();
  exporting_ = false;
  if (!failure.isEmpty()) {
    SayFailure(failure);
    return false;
  }
  return true;
}

QString TISOMultiSelForm::WriteTrackWave(int row, uint32_t start, uint32_t count, platform::File &out,
                                         const QString &path) {
  OrvekRAWFile *source = TrackReader()->File;
  ExtractProgressBar->setRange(0, int(count));
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->show();
  auto writeFailure = [&path] { return EngineFailureText(uint32_t(WriteFailureCode(errno)), path.toStdString()); };
  uint8_t header[kWaveHeaderBytes];
  MakeWaveHeader(header, uint32_t(uint64_t(count) * kRawSectorBytes));
  errno = 0;
  if (out.Write(header, sizeof header) != sizeof header)
    return writeFailure();
  // A disc's reader has tried an unreadable sector again alone before it
  // ends a read short there; an image file's read fails where it fails.
  // Either way the sector is named, never handed on as silence.
  std::vector<uint8_t> sectors(size_t(kWaveChunkSectors) * kRawSectorBytes);
  SeekRawFile(source, int64_t(start) * kRawSectorBytes, 0);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kWaveChunkSectors, count - done);
    const size_t bytes = size_t(n) * kRawSectorBytes;
    const size_t got = ReadRawFile(sectors.data(), 1, bytes, source);
    if (got != bytes)
      return EngineFailureText(ISO_ERR_READ, UnreadSectorText("Track " + std::to_string(row + 1),
                                                              start + done + uint32_t(got / kRawSectorBytes)));
    errno = 0;
    if (out.Write(sectors.data(), bytes) != bytes)
      return writeFailure();
    done += n;
    ExtractProgressBar->setValue(int(done));
    QApplication::processEvents();
  }
  return {};
}

bool TISOMultiSelForm::IsFileOfImage(const std::string &path) const {
  const OrvekCUEFile *reader = TrackReader();
  if (reader != nullptr && reader->File != nullptr && platform::IdentityOf(path) == reader->File->Identity())
    return true;
  return IsOneOfFiles(path, FilesOfOpenImage(ImagePath.toStdString(), ImageFile)) ||
         IsOneOfFiles(path, WindowImageFiles);
}

void TISOMultiSelForm::SayFailure(const QString &text) { vcl::MessageBox(this, text, vcl::MessageText(2, "ERROR")); }
