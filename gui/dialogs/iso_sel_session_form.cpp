/*
 * Shows the disc's tracks in a four-column table and reports which one the user picked. The owner
 * fills Tracks, DiscEnd and Extents, then calls FillTrackList; each selection change or tick of
 * the export box reruns TrkListViewChange to enable OK, and OkBtnClick turns the choice into
 * SelectedTrack, an index into Tracks.
 */
#include "gui/dialogs/iso_sel_session_form.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

TISOSelSessionForm::TISOSelSessionForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOSelSessionForm");
  setWindowTitle("Select Track");
  TrkListView = vcl::Named<QTreeWidget>("TrkListView");
  TrkListView->setColumnCount(4);
  TrkListView->setHeaderLabels({"Track No", "LBA", "Size", "Mode"});
  TrkListView->setRootIsDecorated(false);
  TrkListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TrkListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TrkListView->setColumnWidth(0, 80);
  TrkListView->setColumnWidth(1, 75);
  TrkListView->setColumnWidth(2, 100);
  TrkListView->setColumnWidth(3, 100);
  ExportAllCheckBox = vcl::Named<QCheckBox>("ExportAllCheckBox", "Exports entire CD");
  OkBtn = vcl::Named<QPushButton>("OkBtn", "OK");
  OkBtn->setDefault(true);
  CancelBitBtn = vcl::Named<QPushButton>("CancelBitBtn", "Cancel");

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(ExportAllCheckBox);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBitBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(TrkListView);
  layout->addLayout(buttons);
  resize(440, 280);

  connect(TrkListView, &QTreeWidget::itemSelectionChanged, this, [this] { TrkListViewChange(); });
  connect(ExportAllCheckBox, &QCheckBox::toggled, this, [this] { ExportAllCheckBoxClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISOSelSessionForm::FormCreate() { vcl::ApplyToForm(this); }

void TISOSelSessionForm::FillTrackList() {
  TrkListView->clear();
  for (int i = 0; i < Tracks.GetCount(); ++i) {
    const _CDC_TOC_DESC &track = Tracks[i];
    // A track ends where the next one starts, the last at DiscEnd, unless Extents below describes
    // it.
    uint32_t end = i + 1 < Tracks.GetCount() ? Tracks[i + 1].start_lba : DiscEnd;
    // Asks for the run from the track's start to the top of the block range; max keeps the count
    // at least one when start_lba is UINT32_MAX.
    const TrackExtents::Run run = Extents.RunFrom(track.start_lba, std::max(1u, UINT32_MAX - track.start_lba));
    if (run.kind == TrackExtents::Kind::Track)
      end = track.start_lba + run.count;
    // Blocks times 2048 bytes in whole MiB, computed in 64 bits so the product cannot wrap: 333000
    // blocks give 681984000 bytes, shown as 650M. An end before the start leaves the column empty.
    const QString size = end < track.start_lba
                             ? QString()
                             : QString::asprintf("%dM", int(uint64_t(end - track.start_lba) * 2048u / 1048576u));
    // Bit 2 of the control field marks a data track.
    new QTreeWidgetItem(TrkListView, {QString::number(track.track_number), QString::number(track.start_lba), size,
                                      (track.control & 4) ? "Data Mode" : "Audio Mode"});
  }
  TrkListViewChange();
}

void TISOSelSessionForm::TrkListViewChange() {
  OkBtn->setEnabled(!TrkListView->selectedItems().isEmpty() || ExportAllCheckBox->isChecked());
}

void TISOSelSessionForm::OkBtnClick() {
  if (ExportAllCheckBox->isChecked()) {
    // With the whole disc ticked, the last entry of Tracks is chosen, whatever row is selected.
    SelectedTrack = Tracks.GetCount() - 1;
  } else if (QTreeWidgetItem *item = TrkListView->currentItem(); item && item->isSelected()) {
    // Row order matches Tracks order, as FillTrackList adds one row per entry; with no selected
    // row SelectedTrack keeps its previous value.
    SelectedTrack = TrkListView->indexOfTopLevelItem(item);
  }
  SetModalResult(vcl::mrOk);
}
