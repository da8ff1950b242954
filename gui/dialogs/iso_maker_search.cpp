/*
 * Provides a modeless search window over one data image's folder tree, together with its worker
 * thread. StartBtnClick registers the window as busy, holds the main window's edits, and starts
 * TISOSearchThread. The thread reads the inputs on the GUI thread, walks the folders, and passes
 * each folder's matches to AddResultRow through Synchronize; SearchDone restores the controls when
 * the thread ends. Each result row holds a pointer to its node, and the popup actions work on the
 * selected rows through the SearchWindowHost. The static members let the host drag, drop, extract
 * and remove rows across every open window, and those windows are tracked in the host's
 * OpenSearchForms list.
 */
#include "gui/dialogs/iso_maker_search.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimeZone>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_file_time.h"
#include "engine/image/node_text_search.h"
#include "engine/image/wildcard.h"
#include "gui/dialogs/text_view_form.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/image_list.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/search_window_host.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// Window height with the result list hidden; SetExpanded fixes both the minimum and the maximum
// height to this value.
constexpr int kCollapsedHeight = 275;
// Height added to the collapsed height when the result list and status bar are shown.
constexpr int kExpandedExtra = 240;
constexpr int kExpandedMinimum = 365;
// The inputs are held in 1024 bytes each.
constexpr int kLongestInput = 1023;

QString NodeName(const OrvekISONodeObject *node) {
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}

bool IsSystem(const OrvekISONodeObject *node) { return (node->State & NODE_STATE_SYSTEM) != 0; }

// True when node lies inside folder (at any depth).
bool Inside(const OrvekISONodeObject *node, const OrvekISONodeObject *folder) {
  // Starts at the parent, so a node is never counted as inside itself: Inside(x, x) is false.
  for (const OrvekISONodeObject *up = node->GetParent(); up; up = up->GetParent())
    if (up == folder)
      return true;
  return false;
}

int64_t PickerSeconds(const QDateTimeEdit *picker) {
  // The picker's fields are taken as they read, without a time-zone change,
  // as the recording dates of an image are.
  const QDateTime shown = picker->dateTime();
  return QDateTime(shown.date(), shown.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

// The list of this window's result rows, in the view's own order.
QList<SearchResultItem *> ItemsOf(const QTreeWidget *view) {
  QList<SearchResultItem *> rows;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    rows << static_cast<SearchResultItem *>(view->topLevelItem(i));
  return rows;
}

// Runs the list's own keys: Delete, F2, Ctrl+A.
// The result list: a drag of its selected rows starts through the window.
class SearchResultList : public QTreeWidget {
public:
  explicit SearchResultList(TISOMakerSearch *form) : form_(form) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

protected:
  // Qt's own drag is replaced; the form decides whether a drag starts and what it carries.
  void startDrag(Qt::DropActions) override { form_->ISOSearchListViewMouseMove(); }

private:
  TISOMakerSearch *form_;
};

class ResultListKeys : public QObject {
public:
  explicit ResultListKeys(TISOMakerSearch *form) : QObject(form), form_(form) {}
  // Installed on the view itself. Returning true consumes the key; any other key passes through to
  // the view.
  bool eventFilter(QObject *, QEvent *event) override {
    // A label edit has its own editor, which takes the keys while it is open.
    if (event->type() != QEvent::KeyPress)
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Delete)
      form_->Delete1Click();
    else if (key->key() == Qt::Key_F2)
      form_->Rename1Click();
    else if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier))
      form_->SelectAll1Click();
    else
      return false;
    return true;
  }

private:
  TISOMakerSearch *form_;
};

} // namespace

bool SearchResultItem::operator<(const QTreeWidgetItem &other) const {
  const auto &that = static_cast<const SearchResultItem &>(other);
  // In ascending order folders come before files, whatever the sort column.
  if (Node->IsFolder() != that.Node->IsFolder())
    return Node->IsFolder();
  const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
  switch (column) {
  // The name column compares the node's stored name rather than the row text.
  case 0: return NodeName(Node).localeAwareCompare(NodeName(that.Node)) < 0;
  // Sizes are compared as numbers because the text has thousands separators: as text, "1,000"
  // would sort before "900".
  case 2: return Node->Size < that.Node->Size;
  default: return text(column).localeAwareCompare(that.text(column)) < 0;
  }
}

TISOMakerSearch::TISOMakerSearch(QWidget *owner, OrvekISONodeTree *folder) : vcl::TForm(owner), StartFolder(folder) {
  // Modeless: the main window takes input, and drops, beside it.
  setModal(false);
  // Closing the window deletes it, so the destructor runs at close time.
  setAttribute(Qt::WA_DeleteOnClose);
  // Open search windows do not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
  BuildControls();
}

void TISOMakerSearch::BuildControls() {
  setObjectName("ISOMakerSearch");
  setWindowTitle("Search ...");
  setMinimumWidth(400);

  MainPanel = vcl::Named<QWidget>("MainPanel");
  PathLabel = vcl::Named<QLabel>("PathLabel", "Path:");
  ISOSearchPath = vcl::Named<QLineEdit>("ISOSearchPath");
  ISOSearchPath->setEnabled(false);
  BrowserBitBtn = vcl::Named<QPushButton>("BrowserBitBtn", "Browser ...");
  MainPageControl = vcl::Named<QTabWidget>("MainPageControl");
  TabSheet1 = vcl::Named<QWidget>("TabSheet1");
  NameLabel = vcl::Named<QLabel>("NameLabel", "&Name:");
  NameEdit = vcl::Named<QLineEdit>("NameEdit");
  NameEdit->setMaxLength(kLongestInput);
  NameLabel->setBuddy(NameEdit);
  TextLabel = vcl::Named<QLabel>("TextLabel", "Text to find:");
  TextEdit = vcl::Named<QLineEdit>("TextEdit");
  TextEdit->setMaxLength(kLongestInput);
  TextLabel->setBuddy(TextEdit);
  AfterCheckBox = vcl::Named<QCheckBox>("AfterCheckBox", "Date after");
  BeforeCheckBox = vcl::Named<QCheckBox>("BeforeCheckBox", "before");
  // Both pickers start at the current time and stay disabled until their box is ticked, through
  // the toggled connections below.
  AfterDate = vcl::Named<QDateTimeEdit>("AfterDate", QDateTime::currentDateTime());
  BeforeDate = vcl::Named<QDateTimeEdit>("BeforeDate", QDateTime::currentDateTime());
  for (QDateTimeEdit *picker : {AfterDate, BeforeDate}) {
    picker->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
  }
  connect(AfterCheckBox, &QCheckBox::toggled, AfterDate, &QWidget::setEnabled);
  connect(BeforeCheckBox, &QCheckBox::toggled, BeforeDate, &QWidget::setEnabled);
  SubFoldCheckBox = vcl::Named<QCheckBox>("SubFoldCheckBox", "Include sub folder");
  SubFoldCheckBox->setChecked(true);
  auto *page = new QGridLayout(TabSheet1);
  page->addWidget(NameLabel, 0, 0);
  page->addWidget(NameEdit, 0, 1, 1, 3);
  page->addWidget(TextLabel, 1, 0);
  page->addWidget(TextEdit, 1, 1, 1, 3);
  // The two bounds one under the other, so that long captions in other
  // languages never squeeze the dates.
  auto *dates = new QGridLayout;
  dates->addWidget(AfterCheckBox, 0, 0);
  dates->addWidget(AfterDate, 0, 1);
  dates->addWidget(BeforeCheckBox, 1, 0);
  dates->addWidget(BeforeDate, 1, 1);
  dates->setColumnStretch(2, 1);
  page->addLayout(dates, 2, 0, 1, 4);
  page->addWidget(SubFoldCheckBox, 3, 0, 1, 4);
  page->setColumnStretch(1, 1);
  page->setVerticalSpacing(4);
  MainPageControl->addTab(TabSheet1, "Name");

  StartBtn = vcl::Named<QPushButton>("StartBtn", "Start");
  StartBtn->setDefault(true);
  StopBtn = vcl::Named<QPushButton>("StopBtn", "Stop");
  StopBtn->setEnabled(false);
  ResetBtn = vcl::Named<QPushButton>("ResetBtn", "Reset");
  FindAnimate = vcl::Named<QProgressBar>("FindAnimate");
  // A range of 0 to 0 makes the bar run as a busy indicator with no progress value.
  FindAnimate->setRange(0, 0);
  FindAnimate->setTextVisible(false);
  FindAnimate->setMaximumHeight(10);
  FindAnimate->setVisible(false);
  auto *pathRow = new QHBoxLayout;
  pathRow->addWidget(PathLabel);
  pathRow->addWidget(ISOSearchPath, 1);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(BrowserBitBtn);
  buttons->addSpacing(10);
  buttons->addWidget(StartBtn);
  buttons->addWidget(StopBtn);
  buttons->addWidget(ResetBtn);
  buttons->addWidget(FindAnimate);
  buttons->addStretch();
  auto *left = new QVBoxLayout;
  left->addLayout(pathRow);
  left->addWidget(MainPageControl, 1);
  auto *main = new QHBoxLayout(MainPanel);
  main->setContentsMargins(8, 8, 8, 4);
  main->addLayout(left, 1);
  main->addLayout(buttons);

  LVPanel = vcl::Named<QWidget>("LVPanel");
  ISOSearchListView = vcl::Named<SearchResultList>("ISOSearchListView", this);
  ISOSearchListView->setColumnCount(5);
  ISOSearchListView->setHeaderLabels({"Name", "Location", "Size", "Type", "Time"});
  const int widths[] = {145, 110, 100, 100, 100};
  for (int i = 0; i < 5; ++i)
    ISOSearchListView->setColumnWidth(i, widths[i]);
  ISOSearchListView->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  ISOSearchListView->setRootIsDecorated(false);
  ISOSearchListView->setUniformRowHeights(true);
  ISOSearchListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Editing is never started by Qt itself; Rename1Click turns it on for a single row.
  ISOSearchListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ISOSearchListView->header()->setSectionsClickable(true);
  ISOSearchListView->header()->setSortIndicatorShown(false);
  ISOSearchListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter's parent is the form, which owns it.
  ISOSearchListView->installEventFilter(new ResultListKeys(this));
  auto *lower = new QVBoxLayout(LVPanel);
  lower->setContentsMargins(8, 0, 8, 0);
  lower->addWidget(ISOSearchListView);
  SearchStatusBar = vcl::Named<QStatusBar>("SearchStatusBar");
  SearchStatusText = vcl::Named<QLabel>("SearchStatusText");
  SearchStatusBar->addWidget(SearchStatusText, 1);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(MainPanel);
  layout->addWidget(LVPanel, 1);
  layout->addWidget(SearchStatusBar);

  ISOSearchPopupMenu = vcl::Named<QMenu>("ISOSearchPopupMenu", this);
  Opencontainedfolder1 = vcl::Named<QAction>("Opencontainedfolder1", "Open contained folder", this);
  Extract1 = vcl::Named<QAction>("Extract1", "Extract ...", this);
  View1 = vcl::Named<QAction>("View1", "View", this);
  ViewasNotepadexe1 = vcl::Named<QAction>("ViewasNotepadexe1", "View with Notepad.exe", this);
  Rename1 = vcl::Named<QAction>("Rename1", "Rename", this);
  Delete1 = vcl::Named<QAction>("Delete1", "Delete", this);
  SelectAll1 = vcl::Named<QAction>("SelectAll1", "Select All", this);
  ISOSearchPopupMenu->addAction(Opencontainedfolder1);
  ISOSearchPopupMenu->addSeparator();
  ISOSearchPopupMenu->addAction(Extract1);
  ISOSearchPopupMenu->addSeparator();
  ISOSearchPopupMenu->addAction(View1);
  ISOSearchPopupMenu->addAction(ViewasNotepadexe1);
  ISOSearchPopupMenu->addSeparator();
  ISOSearchPopupMenu->addAction(Rename1);
  ISOSearchPopupMenu->addAction(Delete1);
  ISOSearchPopupMenu->addSeparator();
  ISOSearchPopupMenu->addAction(SelectAll1);

  const std::pair<QAction *, void (TISOMakerSearch::*)()> items[] = {
      {Opencontainedfolder1, &TISOMakerSearch::Opencontainedfolder1Click},
      {Extract1, &TISOMakerSearch::Extract1Click},
      {View1, &TISOMakerSearch::View1Click},
      {ViewasNotepadexe1, &TISOMakerSearch::ViewasNotepadexe1Click},
      {Rename1, &TISOMakerSearch::Rename1Click},
      {Delete1, &TISOMakerSearch::Delete1Click},
      {SelectAll1, &TISOMakerSearch::SelectAll1Click},
  };
  for (const auto &[action, handler] : items)
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  connect(ISOSearchPopupMenu, &QMenu::aboutToShow, this, [this] { ISOSearchPopupMenuPopup(); });
  connect(ISOSearchListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ISOSearchPopupMenu->popup(ISOSearchListView->viewport()->mapToGlobal(at)); });
  connect(ISOSearchListView, &QTreeWidget::itemDoubleClicked, this, [this] { View1Click(); });
  connect(ISOSearchListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { ISOSearchListViewColumnClick(column); });
  // Only the row Rename1Click marked in editing_ counts as a finished edit; editing_ is cleared
  // before the call, so the change ISOSearchListViewEdited makes itself is not handled again.
  connect(ISOSearchListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
    if (item == editing_) {
      editing_ = nullptr;
      ISOSearchListViewEdited(static_cast<SearchResultItem *>(item), item->text(0));
    }
  });
  // Called after each editor closes, including a cancelled edit, and takes the editable flag back
  // off the row.
  connect(ISOSearchListView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (editing_)
      editing_->setFlags(editing_->flags() & ~Qt::ItemIsEditable);
    editing_ = nullptr;
  });

  connect(BrowserBitBtn, &QPushButton::clicked, this, [this] { BrowserBitBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  connect(ResetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  resize(560, kCollapsedHeight + kExpandedExtra);
}

void TISOMakerSearch::FormCreate() {
  vcl::ApplyToForm(this);
  // An empty path field with no StartFolder means that StartBtnClick does nothing until Browser
  // picks a folder.
  ISOSearchPath->setText(StartFolder ? QString::fromStdString(GetNodePath(StartFolder, false)) : QString());
  SetExpanded(false);
  Searching = 0;
  Deleting = false;
  // Registers the window in the host's list, which AnySearchRunning and the static helpers use.
  if (vcl::SearchWindowHost *host = vcl::SearchHost())
    host->OpenSearchForms().Add(this);
}

TISOMakerSearch::~TISOMakerSearch() {
  // Tells a running worker to stop at its next check.
  Searching = 0;
  // The worker may be waiting for the GUI thread; it is served until it ends.
  while (thread_ && thread_->Running())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  thread_.reset();
  if (vcl::SearchWindowHost *host = vcl::SearchHost()) {
    _Array<TISOMakerSearch *> &forms = host->OpenSearchForms();
    for (int i = 0; i < forms.GetCount(); ++i)
      if (forms[i] == this) {
        // The window leaves the host's list before HoldMainWindowEdits runs, so its own state no
        // longer counts there.
        forms.RemoveAt(i);
        break;
      }
  }
  busy_ = false;
  HoldMainWindowEdits();
}

// A running search keeps the window from closing.
bool TISOMakerSearch::CloseQuery() { return !busy_; }

bool TISOMakerSearch::Running() const { return busy_; }

void TISOMakerSearch::SetExpanded(bool expanded) {
  // Returns early when the state already matches, so the height is not reset.
  if (expanded == Expanded)
    return;
  Expanded = expanded;
  LVPanel->setVisible(expanded);
  SearchStatusBar->setVisible(expanded);
  if (expanded) {
    setMaximumHeight(QWIDGETSIZE_MAX);
    setMinimumHeight(kExpandedMinimum);
    resize(width(), kCollapsedHeight + kExpandedExtra);
  } else {
    setMinimumHeight(kCollapsedHeight);
    setMaximumHeight(kCollapsedHeight);
    resize(width(), kCollapsedHeight);
  }
}

void TISOMakerSearch::BrowserBitBtnClick() {
  std::unique_ptr<TISODirSelectForm> chooser(vcl::CreateForm<TISODirSelectForm>(this));
  if (chooser->ShowModal() != vcl::mrOk || chooser->SelectedFolder == nullptr)
    return;
  StartFolder = chooser->SelectedFolder;
  ISOSearchPath->setText(QString::fromStdString(GetNodePath(StartFolder, false)));
}

void TISOMakerSearch::StartBtnClick() {
  if (busy_ || StartFolder == nullptr)
    return;
  SetExpanded(true);
  StartBtn->setEnabled(false);
  ResetBtn->setEnabled(false);
  BrowserBitBtn->setEnabled(false);
  StopBtn->setEnabled(true);
  FindAnimate->setVisible(true);
  ClearResults();
  // Destroys the previous, finished worker before a new one is made.
  thread_.reset();
  Searching = 1;
  // busy_ must be set before HoldMainWindowEdits, so that AnySearchRunning sees this window and
  // edits are held.
  busy_ = true;
  HoldMainWindowEdits();
  thread_ = std::make_unique<TISOSearchThread>(this);
  // SearchDone runs when the worker ends, whether it finished, was stopped, or was interrupted.
  thread_->OnTerminate = [this] { SearchDone(); };
  thread_->Start();
}

// Only clears the flag; the worker checks it between children and between folders, and the
// controls come back in SearchDone.
void TISOMakerSearch::StopBtnClick() { Searching = 0; }

// The chosen StartFolder is kept.
void TISOMakerSearch::ResetBtnClick() {
  SetExpanded(false);
  NameEdit->clear();
  TextEdit->clear();
  AfterCheckBox->setChecked(false);
  BeforeCheckBox->setChecked(false);
  SubFoldCheckBox->setChecked(true);
  ClearResults();
}

void TISOMakerSearch::ClearResults() {
  ISOSearchListView->clear();
  // -1 matches no column, so the next header click sorts ascending.
  sortColumn_ = -1;
  ISOSearchListView->header()->setSortIndicatorShown(false);
  ISOSearchLVImageList.Clear();
  // AddResultRow takes picture 0 as the folder and 1 as the system folder, so these two entries
  // must be added first and in this order.
  ISOSearchLVImageList.Add(vcl::MainWindow() ? vcl::MainWindow()->ImageTreeIcons().Folder : QIcon());
  AddOverlayIcon(ISOSearchLVImageList, 0, false, ISOSearchLVImageList);
}

void TISOMakerSearch::SearchDone() {
  Searching = 0;
  // Cleared before HoldMainWindowEdits, so edits are freed when no other window is still
  // searching.
  busy_ = false;
  StartBtn->setEnabled(true);
  ResetBtn->setEnabled(true);
  BrowserBitBtn->setEnabled(true);
  StopBtn->setEnabled(false);
  FindAnimate->setVisible(false);
  SearchStatusText->setText(vcl::MessageText(50, "Found %d files or directories")
                                .replace("%d", QString::number(ISOSearchListView->topLevelItemCount())));
  HoldMainWindowEdits();
}

void TISOMakerSearch::ShowFolderStatus(const QString &path) {
  // The "Searching " text was fetched on the GUI thread when the worker was made.
  SearchStatusText->setText(thread_ ? thread_->SearchingText + path + " ..." : path);
}

void TISOMakerSearch::AddResultRow(OrvekISONodeObject *node, const QString &location) {
  QStringList texts{NodeName(node), location, QString(), QString(), QString()};
  // Stays -1 when no type picture is found, and the row then has no icon.
  int picture = -1;
  if (node->IsFolder()) {
    picture = IsSystem(node) ? 1 : 0;
    texts[3] = thread_ ? thread_->DirectoryText : vcl::MessageText(5, "Directory");
  } else {
    QString typeName;
    const char *source = node->SourcePath.GetData();
    // A new node with a source file gets its type from that file; any other node gets it from its
    // name.
    const QIcon icon = (node->State & NODE_STATE_NEW) && source && source[0]
                           ? GetTypeInfoByPath(QString::fromUtf8(source), typeName)
                           : GetTypeInfoByName(texts[0], typeName);
    if (!icon.isNull()) {
      picture = ISOSearchLVImageList.Add(icon);
      if (IsSystem(node))
        picture = AddOverlayIcon(ISOSearchLVImageList, picture, true, ISOSearchLVImageList);
    }
    texts[2] = FormatThousands(node->Size);
    texts[3] = typeName;
  }
  texts[4] = QString::fromUtf8(FormatNodeDate(node).GetData());
  auto *row = new SearchResultItem(node, texts);
  row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  if (picture >= 0)
    row->setIcon(0, ISOSearchLVImageList.At(picture));
  ISOSearchListView->addTopLevelItem(row);
}

QList<SearchResultItem *> TISOMakerSearch::Rows() const { return ItemsOf(ISOSearchListView); }

QList<SearchResultItem *> TISOMakerSearch::SelectedRows() const {
  QList<SearchResultItem *> selected;
  for (SearchResultItem *row : Rows())
    if (row->isSelected())
      selected << row;
  return selected;
}

void TISOMakerSearch::ISOSearchPopupMenuPopup() {
  // Extract and Select All stay enabled even without a selection.
  const bool any = !SelectedRows().isEmpty();
  for (QAction *item : {Opencontainedfolder1, View1, ViewasNotepadexe1, Rename1, Delete1})
    item->setEnabled(any);
  if (!any)
    return;
  SearchResultItem *first = SelectedRows().front();
  // The tree is not changed while a search walks it.
  if (IsSystem(first->Node) || AnySearchRunning()) {
    Rename1->setEnabled(false);
    Delete1->setEnabled(false);
  }
}

void TISOMakerSearch::Opencontainedfolder1Click() {
  const QList<SearchResultItem *> selected = SelectedRows();
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (selected.isEmpty() || host == nullptr)
    return;
  OrvekISONodeObject *node = selected.front()->Node;
  OrvekISONodeTree *folder = node->GetParent();
  // The root folder has no parent, so it opens itself.
  if (folder == nullptr && node->IsFolder())
    folder = static_cast<OrvekISONodeTree *>(node);
  if (folder)
    host->SelectFolder(folder);
  host->BringToFront();
}

void TISOMakerSearch::View1Click() {
  const QList<SearchResultItem *> selected = SelectedRows();
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (selected.isEmpty() || host == nullptr)
    return;
  OrvekISONodeObject *node = selected.front()->Node;
  if (node->IsFolder()) {
    host->SelectFolder(static_cast<OrvekISONodeTree *>(node));
    host->BringToFront();
    return;
  }
  // An empty path means the extraction gave no file, and nothing is shown.
  const QString path = host->ExtractToTempFolder(node);
  if (!path.isEmpty())
    ViewDocument(this, path);
}

void TISOMakerSearch::ViewasNotepadexe1Click() {
  const QList<SearchResultItem *> selected = SelectedRows();
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (selected.isEmpty() || host == nullptr || selected.front()->Node->IsFolder())
    return;
  host->ViewWithTextViewer(selected.front()->Node);
}

void TISOMakerSearch::Extract1Click() {
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(this));
  const bool any = !SelectedRows().isEmpty();
  form->SelRadioButton->setEnabled(any);
  // The Selected choice is offered and preset only when rows are selected; otherwise All is
  // preset.
  form->SelRadioButton->setChecked(any);
  form->AllRadioButton->setChecked(!any);
  if (form->ShowModal() != vcl::mrOk)
    return;
  _Array<OrvekISONodeObject *> nodes{512};
  // All takes every row in the list's current order.
  for (SearchResultItem *row : form->AllRadioButton->isChecked() ? Rows() : SelectedRows())
    nodes.Add(row->Node);
  ExtractNodesAsChosen(this, *form, nodes);
}

void TISOMakerSearch::Rename1Click() {
  const QList<SearchResultItem *> selected = SelectedRows();
  if (selected.isEmpty() || AnySearchRunning())
    return;
  auto *row = static_cast<SearchResultItem *>(ISOSearchListView->currentItem());
  // The focused row is preferred when it is selected; otherwise the first selected row is used.
  if (row == nullptr || !row->isSelected())
    row = selected.front();
  if (IsSystem(row->Node)) {
    // Not translated, as the message stands.
    SearchStatusText->setText(QString("'%1' is system object so that it can't be renamed").arg(NodeName(row->Node)));
    return;
  }
  {
    // setFlags emits itemChanged; blocking it keeps that change from being taken as a finished
    // edit.
    const QSignalBlocker quiet(ISOSearchListView);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
  }
  editing_ = row;
  ISOSearchListView->editItem(row, 0);
}

bool TISOMakerSearch::ISOSearchListViewEdited(SearchResultItem *row, const QString &text) {
  OrvekISONodeObject *node = row->Node;
  OrvekISONodeTree *parent = node->GetParent();
  auto keepOldName = [&] {
    const QSignalBlocker quiet(ISOSearchListView);
    row->setText(0, NodeName(node));
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
  };
  // An unchanged name, or the root, which has no parent, is left as it was without a message.
  if (parent == nullptr || text == NodeName(node)) {
    keepOldName();
    return false;
  }
  if (text.isEmpty()) {
    vcl::MessageBox(this, vcl::MessageText(7, "Name can not be empty!"), vcl::MessageText(2, "ERROR"));
    keepOldName();
    return false;
  }
  const QByteArray name = text.toUtf8();
  // A clash with any existing child name in the same folder is refused.
  if (parent->ChildExists(name.constData())) {
    vcl::MessageBox(this, vcl::MessageText(6, "%s has already been existed!").replace("%s", text),
                    vcl::MessageText(2, "ERROR"));
    keepOldName();
    return false;
  }
  node->Rename(name.constData());
  keepOldName(); // shows the name as the node took it
  if (vcl::SearchWindowHost *host = vcl::SearchHost())
    host->ShowRenamed(node);
  return true;
}

void TISOMakerSearch::Delete1Click() {
  vcl::SearchWindowHost *main = vcl::SearchHost();
  const QList<SearchResultItem *> selected = SelectedRows();
  if (selected.isEmpty() || main == nullptr || AnySearchRunning())
    return;
  // While this is set, RemoveSearchResultsOf skips this window's row of the node itself, leaving
  // its deletion to the loop below.
  Deleting = true;
  vcl::WaitCursor wait;
  // Nodes first: removing a folder drops the rows of what lies inside it.
  std::vector<OrvekISONodeObject *> nodes;
  for (SearchResultItem *row : selected)
    nodes.push_back(row->Node);
  for (OrvekISONodeObject *node : nodes) {
    SearchResultItem *row = nullptr;
    // Looked up again for each node, because an earlier removal may already have deleted this row;
    // a missing row means its node went with its folder.
    for (SearchResultItem *candidate : Rows())
      if (candidate->Node == node)
        row = candidate;
    // System nodes and the root are never removed.
    if (row == nullptr || IsSystem(node) || node->GetParent() == nullptr)
      continue;
    main->RemoveNodeFromViews(node);
    delete row;
  }
  Deleting = false;
  // The view and capacity refresh run once, after all the removals.
  ISOSearchListView->clearSelection();
  main->RefreshList();
  main->UpdateCapacityDisplay();
}

void TISOMakerSearch::ISOSearchListViewMouseMove() {
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (host == nullptr || SelectedRows().isEmpty())
    return;
  host->DragSearchResults(this, ISOSearchListView);
}

QString TISOMakerSearch::ExtractSearchResultsToFolder(TISOMakerSearch *window, const char *folder, QStringList &names,
                                                      const AgreeToExtract &agree) {
  names.clear();
  if (window == nullptr)
    return {};
  _Array<OrvekISONodeObject *> nodes{512};
  for (SearchResultItem *row : window->SelectedRows()) {
    nodes.Add(row->Node);
    names << NodeName(row->Node);
  }
  // 1 is the default overwrite choice; agree may change it or cancel the extraction by returning
  // false.
  uint8_t overwrite = 1;
  if (agree && !agree(nodes, overwrite))
    return {};
  return ExtractNodesSaying(window, QString::fromUtf8(folder), overwrite, nodes);
}

void TISOMakerSearch::DropSearchResults(TISOMakerSearch *window, OrvekISONodeTree *target, bool move) {
  vcl::SearchWindowHost *main = vcl::SearchHost();
  if (window == nullptr || target == nullptr || main == nullptr)
    return;
  vcl::WaitCursor wait;
  // Nothing goes where it already is, nor into itself or below itself.
  std::vector<OrvekISONodeObject *> selected, copied;
  for (SearchResultItem *row : window->SelectedRows())
    selected.push_back(row->Node);
  for (OrvekISONodeObject *node : selected) {
    // Skips the target itself, a node already in the target, and a folder that holds the target,
    // since moving a folder into its own descendant would not work.
    if (node == target || node->GetParent() == target || Inside(target, node))
      continue;
    // What lies in another selected folder goes along with that folder.
    if (std::any_of(selected.begin(), selected.end(),
                    [&](const OrvekISONodeObject *other) { return Inside(node, other); }))
      continue;
    copied.push_back(node);
  }
  // The first name clash or copy error stops the remaining copies, and a stopped move removes no
  // originals.
  bool stopped = false;
  for (OrvekISONodeObject *node : copied) {
    const QString name = NodeName(node);
    if (target->ChildExists(name.toUtf8().constData())) {
      vcl::MessageBox(window, vcl::MessageText(6, "%s has already been existed!").replace("%s", name),
                      vcl::MessageText(2, "ERROR"));
      stopped = true;
      break;
    }
    OrvekISONodeObject *copy = nullptr;
    if (const int code = target->CopyNode(node, &copy); code != 0) {
      vcl::MessageBox(window, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
      stopped = true;
      break;
    }
    // A copied folder is added to the folder tree only when the target has a tree item shown.
    if (copy && copy->IsFolder() && target->TreeItem) {
      auto *folder = static_cast<OrvekISONodeTree *>(copy);
      main->AddFolderToTree(target, folder);
    }
  }
  if (move && !stopped) {
    window->Deleting = true;
    for (OrvekISONodeObject *node : copied) {
      if (IsSystem(node) || node->GetParent() == nullptr)
        continue;
      for (SearchResultItem *row : window->Rows())
        if (row->Node == node) {
          // The window's row is deleted before RemoveNodeFromViews, while Deleting is set.
          delete row;
          break;
        }
      main->RemoveNodeFromViews(node);
    }
    window->Deleting = false;
  }
  main->RefreshList();
  main->UpdateCapacityDisplay();
}

void TISOMakerSearch::SelectAll1Click() { ISOSearchListView->selectAll(); }

void TISOMakerSearch::ISOSearchListViewColumnClick(int column) {
  // Clicking the same column again reverses the order; a new column starts ascending.
  if (column == sortColumn_)
    ascending_ = !ascending_;
  else {
    sortColumn_ = column;
    ascending_ = true;
  }
  const Qt::SortOrder order = ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder;
  ISOSearchListView->sortItems(column, order);
  ISOSearchListView->header()->setSortIndicatorShown(true);
  ISOSearchListView->header()->setSortIndicator(column, order);
}

void TISOMakerSearch::RemoveSearchResultsOf(TISOMakerSearch *window, OrvekISONodeObject *node, bool ownRows) {
  // A file node without its own rows to remove can have no rows below it, so there is nothing to
  // do.
  if (window == nullptr || node == nullptr || (!ownRows && !node->IsFolder()))
    return;
  std::vector<SearchResultItem *> doomed;
  for (SearchResultItem *row : window->Rows()) {
    // The node's own row goes only when ownRows is set and the window is not deleting it itself;
    // for a folder, every row lying below it goes too.
    if (row->Node == node ? ownRows && !window->Deleting : node->IsFolder() && Inside(row->Node, node))
      doomed.push_back(row);
  }
  // editing_ is cleared first, so the itemChanged handler never sees a row that has been deleted.
  if (window->editing_ && std::find(doomed.begin(), doomed.end(), window->editing_) != doomed.end())
    window->editing_ = nullptr;
  for (SearchResultItem *row : doomed)
    delete row;
}

bool TISOMakerSearch::AnySearchRunning() {
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (host == nullptr)
    return false;
  // Looks at every open window, so a search in one window holds edits in all of them.
  for (TISOMakerSearch *window : host->OpenSearchForms())
    if (window->busy_)
      return true;
  return false;
}

void TISOMakerSearch::HoldMainWindowEdits() {
  vcl::SearchWindowHost *host = vcl::SearchHost();
  if (host == nullptr)
    return;
  // The worker walks the image's tree without a lock, so nothing may change
  // it meanwhile: the views and the commands that edit wait. Opening or
  // making another image still works: it stops the searches first.
  const bool free = !AnySearchRunning();
  host->HoldEdits(free);
}

TISOSearchThread::TISOSearchThread(TISOMakerSearch *form)
    : Form(form), SearchingText(vcl::MessageText(49, "Searching ")), DirectoryText(vcl::MessageText(5, "Directory")) {}

void TISOSearchThread::Execute() {
  // Widgets may only be read on the GUI thread, so the inputs are copied into the thread's members
  // there before the walk starts.
  Synchronize([this] { ReadInputs(); });
  SearchFolder(Form->StartFolder);
}

void TISOSearchThread::ReadInputs() {
  NamePattern = Form->NameEdit->text().left(kLongestInput).toStdString();
  FindText = Form->TextEdit->text().left(kLongestInput).toStdString();
  IncludeSubfolders = Form->SubFoldCheckBox->isChecked();
  HasBefore = Form->BeforeCheckBox->isChecked();
  HasAfter = Form->AfterCheckBox->isChecked();
  // Unused bounds stay 0, and Matches does not read them.
  Before = HasBefore ? PickerSeconds(Form->BeforeDate) : 0;
  After = HasAfter ? PickerSeconds(Form->AfterDate) : 0;
}

bool TISOSearchThread::Matches(OrvekISONodeObject *child) const {
  // The date test, which reads no data, runs before the name test and the file-content search,
  // which is the costly one. Both bounds include the edge: a time equal to Before or After passes.
  if (HasBefore || HasAfter) {
    uint8_t date[7] = {};
    std::memcpy(date, child->Date, sizeof child->Date);
    platform::FileTime time;
    ConvertIsoDateToFileTime(date, &time);
    if ((HasBefore && time.seconds > Before) || (HasAfter && time.seconds < After))
      return false;
  }
  if (!NamePattern.empty() && !MatchWildcard(NamePattern.c_str(), child->Name.GetData() ? child->Name.GetData() : ""))
    return false;
  // With find text given, folders never match and files must contain the text.
  if (!FindText.empty() && (child->IsFolder() || !FindTextInFile(child, FindText)))
    return false;
  return true;
}

void TISOSearchThread::SearchFolder(OrvekISONodeTree *start) {
  // Depth first without recursion: each folder's own matches, then those of
  // its sub-folders in child order.
  std::vector<OrvekISONodeTree *> pending;
  if (start)
    pending.push_back(start);
  while (!pending.empty() && Form->Searching) {
    OrvekISONodeTree *folder = pending.back();
    pending.pop_back();
    const QString path = QString::fromStdString(GetNodePath(folder, false));
    // Synchronize waits for the GUI thread, so the reference to path stays valid during the call.
    Synchronize([this, &path] { Form->ShowFolderStatus(path); });
    // A folder's matches reach the list together: one wait for the GUI
    // thread per folder rather than per row keeps a search of many
    // thousand matches quick.
    std::vector<OrvekISONodeObject *> found;
    for (int i = 0; i < folder->Children.GetCount() && Form->Searching; ++i) {
      OrvekISONodeObject *child = folder->Children[i];
      if (Matches(child))
        found.push_back(child);
    }
    if (!found.empty())
      Synchronize([this, &found, &path] {
        // Updates are off while a folder's batch is added, so the view redraws once per folder.
        Form->ISOSearchListView->setUpdatesEnabled(false);
        for (OrvekISONodeObject *child : found)
          Form->AddResultRow(child, path);
        Form->ISOSearchListView->setUpdatesEnabled(true);
      });
    // Without sub-folders, only the start folder is searched.
    if (!IncludeSubfolders)
      break;
    // Pushed in reverse so that the first child folder is popped first, which keeps the child
    // order.
    for (int i = folder->Children.GetCount() - 1; i >= 0; --i)
      if (folder->Children[i]->IsFolder())
        pending.push_back(static_cast<OrvekISONodeTree *>(folder->Children[i]));
  }
}
