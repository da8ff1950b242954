#include "gui/dialogs/iso_multi_sel_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "authoring/media/wave_header.h"
#include "engine/image/cue_file.h"
#include "engine/image/raw_file.h"
#include "gui/vcl/components.h"
#include "platform/sector_geometry.h"

namespace {

// Item data: role of the session number (session nodes) or row index (tracks).
constexpr int kSessionRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole + 1;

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

void TISOMultiSelForm::TrackSpan(int row, uint32_t &start, uint32_t &end) const {
  const OrvekCUEFile &reader = *TrackReader();
  start = reader.Tracks[row].StartSector;
  end = row + 1 < reader.Tracks.GetCount() ? reader.Tracks[row + 1].StartSector : reader.SectorCount;
}

QString TISOMultiSelForm::TrackRowText(const OrvekCUEFile &reader, int i) {
  const _CUE_TRACK_INFO &track = reader.Tracks[i];
  const uint32_t next = i + 1 < reader.Tracks.GetCount() ? reader.Tracks[i + 1].StartSector : reader.SectorCount;
  // Rows out of order give no negative length.
  const uint32_t length = next > track.StartSector ? next - track.StartSector : 0;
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
  // This chooser keeps its fixed English texts: no translation here.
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
  SelectedSession = item->data(0, kSessionRole).toInt();
  SetModalResult(vcl::mrOk);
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
  uint32_t start = 0, end = 0;
  TrackSpan(row, start, end);
  if (start >= end)
    return false;
  // A second export started from the buttons while this one pumps messages
  // would move the shared read position; it waits until this one is done.
  exporting_ = true;
  const uint32_t count = end - start;
  SeekRawFile(reader->File, int64_t(start) * kRawSectorBytes, 0);
  OrvekRAWFile *wav = OpenRawFile(path.toUtf8().constData(), "wb");
  if (wav == nullptr) {
    exporting_ = false;
    return false;
  }
  ExtractProgressBar->setRange(0, int(count));
  ExtractProgressBar->setValue(0);
  ExtractProgressBar->show();
  uint8_t header[kWaveHeaderBytes];
  MakeWaveHeader(header, uint32_t(uint64_t(count) * kRawSectorBytes));
  WriteRawFile(header, 1, sizeof header, wav);
  uint8_t sector[kRawSectorBytes];
  for (uint32_t i = 0; i < count; ++i) {
    std::memset(sector, 0, sizeof sector);
    ReadRawFile(sector, 1, sizeof sector, reader->File);
    WriteRawFile(sector, 1, sizeof sector, wav);
    if (i % 32 == 0) {
      ExtractProgressBar->setValue(int(i));
      QApplication::processEvents();
    }
  }
  CloseRawFile(wav);
  ExtractProgressBar->hide();
  exporting_ = false;
  return true;
}
