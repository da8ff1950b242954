// The Video CD modes' track panel below the image views: the list of MPEG
// tracks with its popup menu and its drops, and the panel's burn button.
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/vcd_node_file.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

namespace {

// The track list: a report list that takes dropped files.
class VCDTrackListWidget : public QTreeWidget {
public:
  explicit VCDTrackListWidget(TISOMakerForm *form) : form_(form) {
    setAcceptDrops(true);
    // A tree widget's drops arrive at its viewport, so both the widget and the viewport must
    // accept them.
    viewport()->setAcceptDrops(true);
  }

protected:
  void dragEnterEvent(QDragEnterEvent *event) override {
    if (event->mimeData()->hasUrls())
      event->acceptProposedAction();
  }
  // Accepting during the move as well as on entry keeps the drop allowed while the cursor travels
  // over the rows; only URL data is taken.
  void dragMoveEvent(QDragMoveEvent *event) override {
    if (event->mimeData()->hasUrls())
      event->acceptProposedAction();
  }
  void dropEvent(QDropEvent *event) override {
    QStringList paths;
    // Remote URLs are skipped without notice, so the form may receive an empty list.
    for (const QUrl &url : event->mimeData()->urls())
      if (url.isLocalFile())
        paths << url.toLocalFile();
    event->acceptProposedAction();
    form_->VCDTrackListDropFiles(paths);
  }

private:
  TISOMakerForm *form_;
};

// Returns null when the current image is not a Video CD control; every caller checks for that.
TOrvekVCDControl *OpenVideoCD(OrvekISOControl *image) { return dynamic_cast<TOrvekVCDControl *>(image); }

QString PauseText(uint32_t pregap) {
  // The pregap is counted in sectors at 75 per second, 4500 per minute: 11325 gives 2 minutes, 151
  // % 60 = 31 seconds and 0 frames, which is "02:31.00".
  return QString::asprintf("%02u:%02u.%02u", pregap / 4500, pregap / 75 % 60, pregap % 75);
}

} // namespace

void TISOMakerForm::CreateVCDTrackPanel() {
  // Any earlier panel is taken down first, so calling this twice does not nest a second splitter.
  DestroyVCDTrackPanel();
  // Measured before the pages leave the layout, while the heights still reflect the plain layout.
  const int before = ISOPageGroup->height() + WEViewerGroup->height();
  QWidget *pages = ISOPageGroup->parentWidget();
  auto *layout = static_cast<QVBoxLayout *>(ISOViewerGroup->layout());
  layout->removeWidget(pages);
  VCDSplitter = vcl::Named<QSplitter>("VCDSplitter", Qt::Vertical);
  VCDSplitter->setChildrenCollapsible(false);
  VCDSplitter->addWidget(pages);
  VCDTrackPanel = vcl::Named<QWidget>("VCDTrackGroup");
  auto *inner = new QVBoxLayout(VCDTrackPanel);
  inner->setContentsMargins(0, 0, 0, 0);

  auto *list = new VCDTrackListWidget(this);
  list->setObjectName("VCDTrackList");
  VCDTrackList = list;
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setColumnCount(5);
  // The panel comes and goes with the mode, after the language was applied:
  // it takes its texts from the language in force itself.
  QStringList captions;
  for (const std::string &caption :
       Language.LookupColumnCaptions("ISOMakerForm", "VCDTrackList", {"Track", "Title", "Duration", "Pause", "Size"}))
    captions << QString::fromStdString(caption);
  list->setHeaderLabels(captions);
  const int widths[5] = {75, 225, 100, 100, 100};
  for (int i = 0; i < 5; ++i)
    list->setColumnWidth(i, widths[i]);
  list->header()->setSectionsClickable(false);
  inner->addWidget(list);
  VCDSplitter->addWidget(VCDTrackPanel);
  layout->addWidget(VCDSplitter);
  // The menu's items are enabled for the current selection just before it pops up.
  connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    VCDPopupMenuPopup();
    VCDPopupMenu->popup(VCDTrackList->viewport()->mapToGlobal(at));
  });

  VCDBurnToolButton = vcl::Named<QToolButton>("VCDBurnToolButton");
  VCDBurnToolButton->setIcon(ThemeIcon("media-optical-burn", QStyle::SP_DriveCDIcon));
  VCDBurnToolButton->setAutoRaise(true);
  const QString hint = QString::fromStdString(Language.LookupFormText(
      "ISOMakerForm", "VCDBurnToolButton.Hint", "Burn the current VCD/SVCD image on the fly ..."));
  VCDBurnToolButton->setToolTip(hint);
  VCDBurnToolButton->setStatusTip(hint);
  // The button stays disabled until the list has rows; RefreshVCDTrackList enables it through
  // VCDTrackListViewChange.
  VCDBurnToolButton->setEnabled(false);
  connect(VCDBurnToolButton, &QToolButton::clicked, this, [this] { BurnVCDimageonthefly1Click(); });
  ToolBar2->addWidget(VCDBurnToolButton);
  ToolBar2->show();
  AddVideoFile1->setVisible(true);

  // The three panes keep at least 486 pixels together: the window grows
  // when they would get less; the explorer gets four tenths, the track list
  // two.
  const int group = 120;
  // The 120 pixels are the new track panel. For example, if before is 300, h is 420, so the window
  // grows by 66 and h becomes 486. The splitters then get 194 and 97, and 291 and 194.
  int h = before + group;
  if (h < 486) {
    resize(width(), height() + 486 - h);
    h = 486;
  }
  VCDSplitter->setSizes({h * 4 / 10, h * 2 / 10});
  ViewerSplitter->setSizes({h * 6 / 10, h * 4 / 10});
  RefreshVCDTrackList();
}

void TISOMakerForm::DestroyVCDTrackPanel() {
  if (VCDSplitter == nullptr)
    return;
  QWidget *pages = ISOPageGroup->parentWidget();
  auto *layout = static_cast<QVBoxLayout *>(ISOViewerGroup->layout());
  // The pages are reparented before the splitter is deleted; otherwise Qt would delete them along
  // with it.
  pages->setParent(ISOViewerGroup);
  layout->removeWidget(VCDSplitter);
  // Index 0 puts the pages back at the top of the viewer group.
  layout->insertWidget(0, pages);
  // Reparenting hides a widget, so it must be shown again.
  pages->show();
  delete VCDSplitter; // with the group and the list
  VCDSplitter = nullptr;
  VCDTrackPanel = nullptr;
  VCDTrackList = nullptr;
  // The button belongs to the toolbar, not the splitter, so it is deleted on its own.
  delete VCDBurnToolButton;
  VCDBurnToolButton = nullptr;
  AddVideoFile1->setVisible(false);
}

void TISOMakerForm::RefreshVCDTrackList() {
  TOrvekVCDControl *image = OpenVideoCD(ImageControl);
  if (image == nullptr || VCDTrackList == nullptr)
    return;
  VCDTrackList->clear();
  const QIcon picture = ThemeIcon("video-x-generic", QStyle::SP_MediaPlay);
  // Rows are built in track order, so a row's index is its track's index, which Delete3Click and
  // Extract4Click rely on.
  for (int i = 0; i < image->Tracks.GetCount(); ++i) {
    const TOrvekMPEGSource *source = image->Tracks[i];
    const std::string &path = source->Path;
    // "C:\v\a.mpg" shows as "a.mpg"; a path with no separator is shown whole.
    const size_t slash = path.find_last_of("/\\");
    auto *row = new QTreeWidgetItem(VCDTrackList);
    row->setText(0, QString::number(i + 1));
    row->setText(1, QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
    row->setText(2, QString::fromStdString(source->FormatDuration()));
    // The pause is image-wide, so every row shows the same value.
    row->setText(3, PauseText(image->Pregap));
    // The column captioned Size shows the picture's width by height.
    row->setText(4, QString("%1 x %2").arg(source->Width).arg(source->Height));
    row->setIcon(0, picture);
  }
  VCDTrackListViewChange();
  // The track files changed under the image list.
  if (ListedFolder) {
    ISOListModel->SetFolder(ListedFolder);
    ISOListModel->RedrawAll();
  }
  UpdateCapacityDisplay();
}

void TISOMakerForm::VCDPopupMenuPopup() {
  if (VCDTrackList == nullptr)
    return;
  // Delete and Extract need both a current item and a selection.
  const bool selected = VCDTrackList->currentItem() != nullptr && !VCDTrackList->selectedItems().isEmpty();
  Delete3->setEnabled(selected);
  Extract4->setEnabled(selected);
  BurnVCDimageonthefly1->setEnabled(VCDTrackList->topLevelItemCount() > 0);
}

void TISOMakerForm::VCDTrackListViewChange() {
  if (VCDTrackList && VCDBurnToolButton)
    VCDBurnToolButton->setEnabled(VCDTrackList->topLevelItemCount() > 0);
}

void TISOMakerForm::Delete3Click() {
  TOrvekVCDControl *image = OpenVideoCD(ImageControl);
  if (VCDTrackList == nullptr || image == nullptr || VCDTrackList->selectedItems().isEmpty())
    return;
  const int index = VCDTrackList->indexOfTopLevelItem(VCDTrackList->selectedItems().first());
  // The source that RemoveTrack hands back is deleted here, then the image is marked modified and
  // the list rebuilt.
  delete image->RemoveTrack(index);
  image->SetModified(1);
  RefreshVCDTrackList();
}

void TISOMakerForm::Extract4Click() {
  TOrvekVCDControl *image = OpenVideoCD(ImageControl);
  if (VCDTrackList == nullptr || image == nullptr || VCDTrackList->selectedItems().isEmpty())
    return;
  const int index = VCDTrackList->indexOfTopLevelItem(VCDTrackList->selectedItems().first());
  // Guards against a row that no longer matches a track.
  if (index < 0 || index >= image->Tracks.GetCount())
    return;
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(this));
  // Only the selected track can be extracted, so the all-files choice is disabled.
  form->SelRadioButton->setEnabled(true);
  form->SelRadioButton->setChecked(true);
  form->AllRadioButton->setEnabled(false);
  if (form->ShowModal() != vcl::mrOk)
    return;
  const QString target = form->SelectedPathName();
  const uint8_t overwrite = form->OWCheckBox->isChecked() ? 1 : 0;
  // The track's file is the node of the track folder that the source feeds.
  TOrvekMPEGSource *source = image->Tracks[index];
  // The track's file is found by its source pointer among the children of the kind's MPEG folder.
  // If no file matches, or no target was chosen, the call returns without extracting.
  OrvekISONodeObject *folder = image->Root->FindChild(image->Kind == VCD_KIND_SVCD ? "MPEG2" : "MPEGAV");
  OrvekISONodeObject *node = nullptr;
  if (folder && folder->IsFolder())
    for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(folder)->Children)
      if (auto *file = dynamic_cast<OrvekISOVCDNodeFile *>(child); file && file->Source == source) {
        node = child;
        break;
      }
  if (node == nullptr || target.isEmpty())
    return;
  _Array<OrvekISONodeObject *> nodes{512};
  nodes.Add(node);
  ExtractNodes(target, overwrite, nodes, form->FolderCheckBox->isChecked());
}
