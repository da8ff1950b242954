// The audio CD mode's panel: the track list with its tool bar in place of
// the image views, its popup menu, the New item, and the capacity shown for
// an audio CD.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "authoring/media/audio_control.h"
#include "authoring/media/wave_out_proc.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"
#include "platform/sector_geometry.h"

// Declared here so that CreateAudioPanel can hand it to the player with the window as its user
// pointer. It runs on the play thread, takes PlayLock and asks NextPlayData for each piece.
int AudioWaveOutCallback(void *user, int code, _bufferPtr<char> *piece, int32_t *count);

namespace {

// An audio CD holds at most 80 minutes: the gauge's full scale in sectors.
constexpr int kAudioCdSectors = 360000;

// Minutes, seconds and frames of a sector count, as the list shows lengths.
QString TrackTime(int32_t sectors) {
  // Negative counts are shown as zero, so the list never shows a minus sign.
  sectors = std::max(sectors, 0);
  // A second has 75 frames and a minute 4500, and minutes are not wrapped. For example, 4650
  // sectors gives 4650/4500 = 1, (4650/75) % 60 = 62 % 60 = 2 and 4650 % 75 = 0, shown as
  // "01:02.00".
  return QString::asprintf("%02d:%02d.%02d", sectors / 4500, (sectors / 75) % 60, sectors % 75);
}

// The local files a drop carries, in drop order.
QStringList DroppedFiles(const QMimeData *data) {
  QStringList paths;
  // Null mime data gives an empty list. URLs that are not local files are skipped, so a drop
  // carrying only those is refused by the filter below.
  if (data)
    for (const QUrl &url : data->urls())
      if (url.isLocalFile())
        paths << url.toLocalFile();
  return paths;
}

// Takes files dropped on the track list's viewport.
class AudioDropFilter : public QObject {
public:
  // The form is not owned. The filter is parented to the list view, so it is deleted along with
  // the panel.
  AudioDropFilter(TISOMakerForm *form, QObject *parent) : QObject(parent), form_(form) {}

protected:
  // Drags are accepted only while they carry at least one local file. Returning false otherwise
  // leaves the event to the viewport's normal handling.
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The cast holds for both event types, because Qt's drag-enter and drag-move events derive
      // from QDropEvent.
      auto *drag = static_cast<QDropEvent *>(event);
      if (DroppedFiles(drag->mimeData()).isEmpty())
        return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto *drop = static_cast<QDropEvent *>(event);
      const QStringList paths = DroppedFiles(drop->mimeData());
      if (paths.isEmpty())
        return false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // stopAtFirst is true, so the first refused file in a drop ends the adding after its
      // message.
      form_->AddAudioFiles(paths, true);
      return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
  }

private:
  TISOMakerForm *form_;
};

} // namespace

// Builds the New menu's audio item and the track list's popup. Delete and Burn start disabled;
// AudioPopupMenuPopup sets them each time the popup is about to show.
void TISOMakerForm::BuildAudioCommands() {
  AudioCDImage1 = vcl::Named<QAction>("AudioCDImage1", "Audio CD Image", this);
  NewMenu->addAction(AudioCDImage1);
  connect(AudioCDImage1, &QAction::triggered, this, [this] { AudioCDImage1Click(); });

  AudioPopupMenu = vcl::Named<QMenu>("AudioPopupMenu", this);
  AddAudioFile1 = vcl::Named<QAction>("AddAudioFile1", "Add Audio Files ...", this);
  Extract3 = vcl::Named<QAction>("Extract3", "Extract ...", this);
  Delete4 = vcl::Named<QAction>("Delete4", "Delete", this);
  Burnonthefly1 = vcl::Named<QAction>("Burnonthefly1", "Burn audio image on the fly", this);
  // The panel's tool buttons show these hints, so the language files
  // translate both through the items.
  AddAudioFile1->setToolTip("Add Audio Files ...");
  Extract3->setToolTip("Extract Audio Files ...");
  Delete4->setToolTip("Delete");
  Burnonthefly1->setToolTip("Burn the current audio image on the fly ...");
  Delete4->setEnabled(false);
  Burnonthefly1->setEnabled(false);
  AudioPopupMenu->addAction(AddAudioFile1);
  AudioPopupMenu->addAction(Extract3);
  AudioPopupMenu->addAction(Delete4);
  AudioPopupMenu->addSeparator();
  AudioPopupMenu->addAction(Burnonthefly1);
  connect(AudioPopupMenu, &QMenu::aboutToShow, this, [this] { AudioPopupMenuPopup(); });
  connect(AddAudioFile1, &QAction::triggered, this, [this] { AddAudioFile1Click(); });
  connect(Extract3, &QAction::triggered, this, [this] { Extract3Click(); });
  connect(Delete4, &QAction::triggered, this, [this] { Delete4Click(); });
  connect(Burnonthefly1, &QAction::triggered, this, [this] { Burnonthefly1Click(); });
}

void TISOMakerForm::CreateAudioPanel() {
  // A panel left from an earlier call is torn down first, along with its player, so only one
  // player and one panel exist at a time.
  DestroyAudioPanel();
  AudioGroup = vcl::Named<QWidget>("AudioGroup");
  auto *layout = new QVBoxLayout(AudioGroup);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QStyle *style = QApplication::style();
  AudioToolBar = vcl::Named<QToolBar>("AudioToolBar");
  AudioToolBar->setIconSize(QSize(16, 16));
  AudioToolBar->setFixedHeight(25);
  // Makes one tool button and wires its click to the given member handler. Buttons passed false
  // stay disabled until AudioListViewChange or UpdatePlayButtons enables them.
  auto button = [&](const char *name, QStyle::StandardPixmap icon, bool enabled, void (TISOMakerForm::*click)()) {
    auto *tool = vcl::Named<QToolButton>(name);
    tool->setIcon(style->standardIcon(icon));
    tool->setFixedSize(22, 23);
    tool->setEnabled(enabled);
    connect(tool, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
    AudioToolBar->addWidget(tool);
    return tool;
  };
  AudioAddButton = button("AudioAddButton", QStyle::SP_FileDialogNewFolder, true, &TISOMakerForm::AddAudioFile1Click);
  AudioExtractButton = button("AudioExtractButton", QStyle::SP_DialogSaveButton, true, &TISOMakerForm::Extract3Click);
  AudioDeleteButton = button("AudioDeleteButton", QStyle::SP_TrashIcon, false, &TISOMakerForm::Delete4Click);
  AudioToolBar->addSeparator();
  AudioMoveUpButton = button("AudioMoveUpButton", QStyle::SP_ArrowUp, true, &TISOMakerForm::MoveUpClick);
  AudioMoveDownButton = button("AudioMoveDownButton", QStyle::SP_ArrowDown, true, &TISOMakerForm::MoveDownClick);
  AudioToolBar->addSeparator();
  auto *picture = vcl::Named<QLabel>("AudioImager");
  picture->setPixmap(style->standardIcon(QStyle::SP_DriveCDIcon).pixmap(AudioToolBar->iconSize()));
  picture->setFixedWidth(81);
  picture->setAlignment(Qt::AlignCenter);
  AudioToolBar->addWidget(picture);
  AudioToolBar->addSeparator();
  AudioBurnButton = button("AudioBurnButton", QStyle::SP_DriveCDIcon, false, &TISOMakerForm::Burnonthefly1Click);
  AudioToolBar->addSeparator();
  AudioStopButton = button("AudioStopButton", QStyle::SP_MediaStop, false, &TISOMakerForm::AudioStopBtnClick);
  AudioPlayButton = button("AudioPlayButton", QStyle::SP_MediaPlay, false, &TISOMakerForm::AudioPlayBtnClick);
  // This has to come after every button exists, because ShowAudioToolHints dereferences each of
  // them.
  ShowAudioToolHints();
  layout->addWidget(AudioToolBar);

  AudioListView = vcl::Named<QTreeWidget>("AudioListView");
  AudioListView->setRootIsDecorated(false);
  AudioListView->setUniformRowHeights(true);
  AudioListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AudioListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  AudioListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The popup is shown from customContextMenuRequested. The point arrives in viewport coordinates,
  // hence the viewport's mapToGlobal below.
  AudioListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The panel comes with the mode, after the language was applied: it takes
  // its headers from the language in force itself, as the Video CD's does.
  QStringList captions;
  for (const std::string &caption :
       Language.LookupColumnCaptions("ISOMakerForm", "AudioListView", {"Track", "Title", "Duration", "Pause", "Size"}))
    captions << QString::fromStdString(caption);
  AudioListView->setHeaderLabels(captions);
  const int widths[] = {75, 225, 100, 100, 100};
  for (int i = 0; i < 5; ++i)
    AudioListView->setColumnWidth(i, widths[i]);
  AudioListView->header()->setStretchLastSection(false);
  connect(AudioListView, &QTreeWidget::itemSelectionChanged, this, [this] { AudioListViewChange(); });
  connect(AudioListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { AudioPopupMenu->popup(AudioListView->viewport()->mapToGlobal(at)); });
  AudioListView->setAcceptDrops(true);
  // Drag and drop events reach the viewport rather than the tree widget itself, so both the
  // viewport accepts drops and the filter is installed there.
  AudioListView->viewport()->setAcceptDrops(true);
  AudioListView->viewport()->installEventFilter(new AudioDropFilter(this, AudioListView));
  layout->addWidget(AudioListView, 1);
  // Added to the image viewer's layout, the group is reparented there. The toolbar and list view
  // already belong to it through its own layout.
  ISOViewerGroup->layout()->addWidget(AudioGroup);

  {
    // The queue is emptied under the lock before a new player exists, so the first data request
    // starts from an empty queue.
    platform::Lock lock(PlayLock);
    PlayQueue.Clear();
    PlayIndex = -1;
  }
  // CD audio: PCM, 2 channels, 44100 Hz, 16 bits, 2 seconds of buffering.
  platform::WaveFormat format;
  format.FormatTag = 1;
  format.Channels = 2;
  format.SamplesPerSec = 44100;
  // 44100 samples per second times BlockAlign 4 (2 channels times 2 bytes) gives 176400 bytes per
  // second.
  format.AvgBytesPerSec = 176400;
  format.BlockAlign = 4;
  format.BitsPerSample = 16;
  format.ExtraSize = 18;
  Player = new CWaveOutProc(format, AudioWaveOutCallback, this, 2);
  // Fills the new list from the model already installed; it returns at once if there is none.
  FillAudioTrackList();
}

void TISOMakerForm::ShowAudioToolHints() {
  // The buttons exist only while the panel does, so there is nothing to set without it.
  if (AudioGroup == nullptr)
    return;
  // The first four are the popup's items' hints, which the language files
  // translate through the items; the panel's own come from messages.
  const std::pair<QToolButton *, QString> hints[] = {
      {AudioAddButton, AddAudioFile1->toolTip()},
      {AudioExtractButton, Extract3->toolTip()},
      {AudioDeleteButton, Delete4->toolTip()},
      {AudioBurnButton, Burnonthefly1->toolTip()},
      {AudioMoveUpButton, vcl::MessageText(291, "Move Up")},
      {AudioMoveDownButton, vcl::MessageText(292, "Move Down")},
      {AudioStopButton, vcl::MessageText(293, "Stop playing ...")},
      {AudioPlayButton, vcl::MessageText(294, "Play the selected audio track ...")},
  };
  for (const auto &[tool, hint] : hints)
    tool->setToolTip(hint);
}

// CaptionMarked adds the star shown for unsaved changes; UpdateAudioCapacity sets it.
void TISOMakerForm::ShowAudioCaption() {
  // A new and an opened audio image have the same caption.
  setWindowTitle(vcl::MessageText(295, "Orvek ISO Maker - Audio Image File") + (CaptionMarked ? "*" : ""));
}

void TISOMakerForm::RetranslateAudioView() {
  // The column headers follow the language file by their component names;
  // the capacity and status lines are set again with the capacity display.
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  // Both of these read message texts again, so a language switch reaches the hints and the
  // caption.
  ShowAudioToolHints();
  ShowAudioCaption();
}

void TISOMakerForm::DestroyAudioPanel() {
  if (AudioGroup == nullptr)
    return;
  // Playback is stopped before the player is deleted, so the play thread no longer calls back into
  // a queue being cleared.
  if (Player != nullptr)
    AudioStopBtnClick();
  delete Player;
  Player = nullptr;
  {
    platform::Lock lock(PlayLock);
    PlayQueue.Clear();
    PlayIndex = -1;
  }
  // Deleting the group also deletes its children: the toolbar, buttons, list view and drop filter.
  // The pointers are nulled so the null checks elsewhere see that the panel is gone.
  delete AudioGroup;
  AudioGroup = nullptr;
  AudioListView = nullptr;
  AudioToolBar = nullptr;
  AudioAddButton = AudioDeleteButton = AudioBurnButton = AudioExtractButton = AudioMoveUpButton = AudioMoveDownButton =
      AudioStopButton = AudioPlayButton = nullptr;
}

// Rebuilds every row from the model, so any selection is lost. MoveSelectedTracks selects the
// moved rows again afterwards.
void TISOMakerForm::FillAudioTrackList() {
  if (AudioListView == nullptr || AudioControl == nullptr)
    return;
  AudioListView->setUpdatesEnabled(false);
  // The blocker keeps clear() from firing itemSelectionChanged in the middle of the rebuild.
  // AudioListViewChange is called once at the end instead.
  const QSignalBlocker quiet(AudioListView);
  AudioListView->clear();
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
  QList<QTreeWidgetItem *> rows;
  for (int i = 0; i < AudioControl->Tracks.GetCount(); ++i) {
    const TOrvekAudioTrack *track = AudioControl->Tracks[i];
    auto *row = new QTreeWidgetItem(
        {QString::number(i + 1), QString::fromUtf8(track->Title.GetData()), TrackTime(track->Length),
         TrackTime(track->Pause), QString("%1MB").arg((int64_t(std::max(track->Length, 0)) * kRawSectorBytes) >> 20)});
    row->setIcon(0, icon);
    rows << row;
  }
  AudioListView->addTopLevelItems(rows);
  AudioListView->setUpdatesEnabled(true);
  AudioListViewChange();
  UpdateCapacityDisplay();
}

// Rows come back in ascending order. Delete4Click walks them backwards and MoveRows trims them
// from either end, and both rely on that order.
std::vector<int> TISOMakerForm::SelectedAudioRows() const {
  std::vector<int> rows;
  if (AudioListView == nullptr)
    return rows;
  for (int i = 0; i < AudioListView->topLevelItemCount(); ++i)
    if (AudioListView->topLevelItem(i)->isSelected())
      rows.push_back(i);
  return rows;
}

void TISOMakerForm::AudioListViewChange() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  // Delete needs a selection, and Burn needs at least one track in the model.
  AudioDeleteButton->setEnabled(!SelectedAudioRows().empty());
  UpdatePlayButtons();
  AudioBurnButton->setEnabled(AudioControl->Tracks.GetCount() > 0);
}

void TISOMakerForm::AudioPopupMenuPopup() {
  // Checked each time the popup opens, because the selection and track count can change between
  // openings.
  Delete4->setEnabled(AudioGroup != nullptr && !SelectedAudioRows().empty());
  Burnonthefly1->setEnabled(AudioGroup != nullptr && AudioControl != nullptr && AudioControl->Tracks.GetCount() > 0);
}

void TISOMakerForm::UpdatePlayButtons() {
  if (AudioGroup == nullptr)
    return;
  if (Player == nullptr) {
    AudioStopButton->setEnabled(false);
    AudioPlayButton->setEnabled(false);
    return;
  }
  bool queued = false;
  {
    // The play thread removes tracks from the queue, so its count is read under the lock.
    platform::Lock lock(PlayLock);
    queued = PlayQueue.GetCount() > 0;
  }
  AudioStopButton->setEnabled(queued);
  // Stop is enabled only while something is queued, and Play only when nothing is queued and a row
  // is selected.
  AudioPlayButton->setEnabled(!queued && !SelectedAudioRows().empty());
}

void TISOMakerForm::UpdateAudioCapacity() {
  if (AudioControl == nullptr)
    return;
  // The track count goes with the capacity, which a language switch sets again.
  StatusPanels[2]->setText(
      vcl::MessageText(270, "Total %d Audio Tracks").replace("%d", QString::number(AudioControl->Tracks.GetCount())));
  // Sectors go to 64 bits before the multiply so large totals cannot overflow. Dividing by 1048576
  // shows whole megabytes, rounded down.
  const uint32_t sectors = AudioControl->TotalSectors;
  fcLabel1->setText(vcl::MessageText(296, "Max. 700M"));
  CapabilityLabel->setText(vcl::MessageText(3, "Total Size: %dM")
                               .replace("%d", QString::number(uint64_t(sectors) * kRawSectorBytes / 1048576)));
  CapabilityProgressBar->setMinimum(0);
  CapabilityProgressBar->setMaximum(kAudioCdSectors);
  // Clamped to the gauge's maximum because QProgressBar ignores values outside its range; a disc
  // over 80 minutes would otherwise leave the gauge at its old value.
  CapabilityProgressBar->setValue(int(std::min<uint32_t>(sectors, kAudioCdSectors)));
  // CaptionMarked makes sure the star is added once only, however often the capacity is updated
  // while the image stays modified.
  if (!CaptionMarked && AudioControl->Modified) {
    setWindowTitle(windowTitle() + "*");
    CaptionMarked = true;
  }
}
