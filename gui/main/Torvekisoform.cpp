// The main window's construction: its members in their order, and its
// components built in code, each named by its component name.
#include "gui/dialogs/text_view_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/explorer_model.h"
#include "gui/vcl/texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/diskimage/Torvekfatimage.h"
#include "authoring/media/audio_control.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/property_options.h"
#include "gui/main/drag_data.h"
#include "gui/main/explorer_shell_views.h"
#include "gui/main/image_view_widgets.h"
#include "gui/vcl/components.h"
#include "gui/vcl/ui_script.h"

// Set by the constructor before anything is built. It is cleared by the destructor only while it
// still points at that window.
TISOMakerForm *ISOMakerForm = nullptr;

namespace {

// A panel holding a tool bar above one view, as the form's panels do.
QWidget *Panel(const char *name, QToolBar *bar, QWidget *view) {
  // Zero margins and spacing put the bar flush on the view, and the view takes all the extra
  // height.
  auto *panel = vcl::Named<QWidget>(name);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A null bar gives a panel holding the view alone; the Explorer's folder tree is built this way.
  if (bar)
    layout->addWidget(bar);
  layout->addWidget(view, 1);
  return panel;
}

// Two panels side by side in a splitter named splitterName, inside a page
// named pageName (the form's page groups hold their splitter this way).
QWidget *SplitPage(const char *pageName, const char *splitterName, QWidget *left, QWidget *right,
                   QSplitter *&splitter) {
  // The splitter is returned through the reference so the caller's member holds it. The right
  // panel takes any width the window gains, starting from 220 and 680 pixels, and neither side can
  // be collapsed to nothing.
  splitter = vcl::Named<QSplitter>(splitterName, Qt::Horizontal);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 680});
  splitter->setChildrenCollapsible(false);
  auto *page = vcl::Named<QWidget>(pageName);
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  return page;
}

// Panel tool bars: fixed in place, with 16-pixel icons.
QToolBar *SmallBar(const char *name) {
  auto *bar = vcl::Named<QToolBar>(name);
  bar->setIconSize(QSize(16, 16));
  bar->setMovable(false);
  return bar;
}

} // namespace

TISOMakerForm::TISOMakerForm(QWidget *owner) : vcl::TMainForm(owner) {
  // The global and the main-window link are set first, so anything the building below reaches can
  // already find this window.
  ISOMakerForm = this;
  vcl::RegisterMainWindow(this, this);
  setObjectName("ISOMakerForm");
  QStyle *style = QApplication::style();
  FolderIcon = style->standardIcon(QStyle::SP_DirClosedIcon);
  OpenFolderIcon = style->standardIcon(QStyle::SP_DirOpenIcon);
  DiscIcon = style->standardIcon(QStyle::SP_DriveCDIcon);
  FloppyIcon = style->standardIcon(QStyle::SP_DriveFDIcon);
  ImageControl = new OrvekISOControl;
  ImageControl->NewImage();
  InitPropertyOptions(&PropertyOptions);
  // Parented to the window, so Qt frees the drop source together with the window.
  DropSource = new CImpIDropSource;
  DropSource->setParent(this);
  // Every form and message of the program reads its texts through the
  // language object of this window.
  vcl::Texts().ApplyToForm = [this](QWidget *form) { Language.ApplyToForm(form); };
  // The language object takes string keys, so a numeric id is turned into its decimal text; id 48
  // becomes "48".
  vcl::Texts().LookupMessageText = [this](int id, const char *english) {
    return QString::fromStdString(Language.LookupMessageText(std::to_string(id), english));
  };
  // Built only after the text hooks are in place.
  BuildControls();
}

TISOMakerForm::~TISOMakerForm() {
  // FormDestroy runs first, while every view and image object still exists.
  FormDestroy();
  // The views go before the image they show.
  ISOListModel->SetFolder(nullptr);
  ISOTreeView->clear();
  delete ImageControl;
  ImageControl = nullptr;
  // The disk-image model and tree let go of their image the same way before it is freed.
  DIListModel->SetFolder(nullptr);
  DITreeView->clear();
  delete DiskImageControl;
  DiskImageControl = nullptr;
  delete AudioControl;
  AudioControl = nullptr;
  // Both text hooks capture this window, so they are reset before it goes away.
  vcl::Texts() = vcl::TextSource{};
  // Only the registered window clears the global and the link; freeing any other instance leaves
  // them untouched.
  if (ISOMakerForm == this) {
    ISOMakerForm = nullptr;
    vcl::RegisterMainWindow(nullptr, nullptr);
  }
}

void TISOMakerForm::BuildControls() {
  setWindowTitle("Orvek ISO Maker - New image file");
  resize(900, 640);
  // Menus come before the tool bar, because ToolButton1 takes the Open1 action that BuildMenus
  // creates.
  BuildMenus();
  BuildToolBar();
  BuildReadCommands();

  ISOViewerGroup = vcl::Named<QWidget>("ISOViewerGroup");
  auto *pages = new QVBoxLayout(ISOViewerGroup);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->addWidget(BuildImagePages());

  WEViewerGroup = BuildExplorerPane();
  ViewerSplitter = vcl::Named<QSplitter>("ViewerSplitter", Qt::Vertical);
  ViewerSplitter->addWidget(ISOViewerGroup);
  ViewerSplitter->addWidget(WEViewerGroup);
  // The image pages get three parts of the height and the Explorer pane two.
  ViewerSplitter->setStretchFactor(0, 3);
  ViewerSplitter->setStretchFactor(1, 2);
  ViewerSplitter->setChildrenCollapsible(false);
  setCentralWidget(ViewerSplitter);

  ISOStatusBar = vcl::Named<QStatusBar>("ISOStatusBar");
  // Only panel 2 stretches, so it takes the extra width while panels 0 and 1 keep at least 350 and
  // 150 pixels.
  const int widths[3] = {350, 150, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = vcl::Named<QLabel>(QString("ISOStatusBarPanel%1").arg(i).toLatin1().constData());
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusPanels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ISOStatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
  }
  setStatusBar(ISOStatusBar);
  // Menu hints go to panel 0, as the first panel of the bar shows them.
  connect(ISOStatusBar, &QStatusBar::messageChanged, this, [this](const QString &text) {
    // clearMessage below emits messageChanged again with an empty text. Ignoring empty texts keeps
    // that second call from blanking panel 0.
    if (!text.isEmpty()) {
      ISOStatusBar->clearMessage();
      StatusPanels[0]->setText(text);
    }
  });

  // The remaining command builders run once the views, the status bar and the tool bar exist.
  BuildExtractCommands();
  BuildConvertCommands();

  RefreshTimer = vcl::Named<QTimer>("RefreshTimer", this);
  // The timer refreshes the capacity display every 500 ms while it runs; it is created here but
  // not started.
  RefreshTimer->setInterval(500);
  connect(RefreshTimer, &QTimer::timeout, this, [this] { UpdateCapacityDisplay(); });
  BuildCommandControls();
  BuildBurnCommands();
  BuildNewImageKinds();
  BuildBootCommands();
  BuildVCDCommands();
  BuildDiskImageCommands();
  BuildAudioCommands();
  BuildSearchCommands();
  BuildPropertyCommands();
  BuildExplorerCommands();
}

void TISOMakerForm::BuildMenus() {
  FileMenu = vcl::Named<QMenu>("File1", "&File", this);
  ToolsMenu = vcl::Named<QMenu>("Tools1", "&Tools", this);
  ViewMenu = vcl::Named<QMenu>("View1", "&View", this);
  AboutMenu = vcl::Named<QMenu>("About1", "&About", this);
  Open1 = vcl::Named<QAction>("Open1", style()->standardIcon(QStyle::SP_DialogOpenButton), "&Open ...", this);
  Open1->setShortcut(QKeySequence::Open);
  Open1->setStatusTip("Open image file.");
  Open1->setToolTip("Open image file.");
  Exit1 = vcl::Named<QAction>("Exit1", "E&xit", this);
  Explorer1 = vcl::Named<QAction>("Explorer1", "&File Browser", this);
  Explorer1->setCheckable(true);
  // The Explorer pane is shown at start, so this item and ExploreToolButton both begin checked.
  Explorer1->setChecked(true);
  Toolbar1 = vcl::Named<QAction>("Toolbar1", "&Toolbar", this);
  Toolbar1->setCheckable(true);
  Toolbar1->setChecked(true);
  FileMenu->addAction(Open1);
  FileMenu->addSeparator();
  FileMenu->addAction(Exit1);
  ViewMenu->addAction(Explorer1);
  ViewMenu->addAction(Toolbar1);
  for (QMenu *menu : {FileMenu, ToolsMenu, ViewMenu, AboutMenu})
    menuBar()->addMenu(menu);
  // Menus that hold no command yet stay out of the bar until they do.
  for (QMenu *menu : {ToolsMenu, AboutMenu})
    menu->menuAction()->setVisible(!menu->actions().isEmpty());
  // menuBar() creates the bar on its first use above, so this names the same bar the menus were
  // added to.
  menuBar()->setObjectName("MainMenu1");

  connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(Exit1, &QAction::triggered, this, [this] { close(); });
  connect(Explorer1, &QAction::triggered, this, [this] { Explorer1Click(); });
  // The Toolbar item only shows or hides ISOToolBar, following its new checked state.
  connect(Toolbar1, &QAction::triggered, this, [this](bool on) { ISOToolBar->setVisible(on); });
}

void TISOMakerForm::BuildToolBar() {
  ISOToolBar = vcl::Named<QToolBar>("ISOToolBar");
  ISOToolBar->setMovable(false);
  ISOToolBar->setIconSize(QSize(24, 24));
  ISOToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolButton1 = vcl::Named<QToolButton>("ToolButton1");
  // The button runs Open1 and takes its icon from it.
  ToolButton1->setDefaultAction(Open1);
  ToolButton1->setToolTip("Open image file.");
  ISOToolBar->addWidget(ToolButton1);
  ExploreToolButton = vcl::Named<QToolButton>("ExploreToolButton");
  ExploreToolButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  ExploreToolButton->setToolTip("Show or hide the file browser");
  ExploreToolButton->setCheckable(true);
  ExploreToolButton->setChecked(true);
  // The button and the View menu's Explorer item both run Explorer1Click.
  connect(ExploreToolButton, &QToolButton::clicked, this, [this] { Explorer1Click(); });
  ISOToolBar->addWidget(ExploreToolButton);
  ISOToolBar->addSeparator();

  auto *capacity = new QWidget;
  auto *row = new QHBoxLayout(capacity);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(8);
  CapabilityLabel = vcl::Named<QLabel>("CapabilityLabel", "Total Size: ");
  // Wide enough for "Total Size: 99999M" plus 8 pixels, so the label keeps its width as the size
  // text changes.
  CapabilityLabel->setMinimumWidth(CapabilityLabel->fontMetrics().horizontalAdvance("Total Size: 99999M") + 8);
  CapabilityProgressBar = vcl::Named<QProgressBar>("CapabilityProgressBar");
  CapabilityProgressBar->setTextVisible(false);
  CapabilityProgressBar->setMinimumWidth(160);
  CapabilityProgressBar->setMaximumHeight(16);
  fcLabel1 = vcl::Named<QLabel>("fcLabel1", "Max. 700M (10G for DVD)");
  row->addWidget(CapabilityLabel);
  row->addWidget(CapabilityProgressBar, 1);
  row->addWidget(fcLabel1);
  ISOToolBar->addWidget(capacity);
  addToolBar(Qt::TopToolBarArea, ISOToolBar);
}

QWidget *TISOMakerForm::BuildImagePages() {
  auto *stack = new QWidget;
  auto *layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);

  ISOTreeView = new ImageTreeWidget(this);
  ISOTreeView->setObjectName("ISOTreeView");
  ISOListView = new ImageListView(this);
  ISOListView->setObjectName("ISOListView");
  ISOListModel = new IsoListModel(this);
  ISOListView->setModel(ISOListModel);
  // Every add, delete, move and drop ends in a new row set: the totals follow.
  connect(ISOListModel, &QAbstractItemModel::modelReset, this, [this] { ShowListedFolderTotals(); });
  // The type column has room for the longer translated type names.
  const int widths[] = {145, 115, 175, 150, 75};
  for (int i = 0; i < IsoListModel::ColumnCount; ++i)
    ISOListView->setColumnWidth(i, widths[i]);
  // Column 0 ascending matches the starting SortColumn 0 and SortAscending true.
  ISOListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  ToolBar3 = SmallBar("ToolBar3");
  ToolBar2 = SmallBar("ToolBar2");
  PTGroup5 = Panel("PTGroup5", ToolBar3, ISOTreeView);
  PTGroup6 = Panel("PTGroup6", ToolBar2, ISOListView);
  ISOPageGroup = SplitPage("ISOPageGroup", "Splitter3", PTGroup5, PTGroup6, Splitter3);
  // Hidden tool bars take no room until commands are put on them.
  ToolBar3->hide();
  ToolBar2->hide();

  DITreeView = new DiskTreeWidget(this);
  DITreeView->setObjectName("DITreeView");
  DIListView = new DiskListView(this);
  DIListView->setObjectName("DIListView");
  ToolBar4 = SmallBar("ToolBar4");
  ToolBar5 = SmallBar("ToolBar5");
  PTGroup9 = Panel("PTGroup9", ToolBar4, DITreeView);
  PTGroup10 = Panel("PTGroup10", ToolBar5, DIListView);
  DIPageGroup = SplitPage("DIPageGroup", "Splitter4", PTGroup9, PTGroup10, Splitter4);
  // The disk-image page starts hidden, so the data-image page is the one shown at start.
  DIPageGroup->hide();

  layout->addWidget(ISOPageGroup);
  layout->addWidget(DIPageGroup);

  connect(ISOTreeView, &QTreeWidget::currentItemChanged, this, [this] { ISOTreeViewChange(); });
  connect(ISOListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { ISOListViewColumnClick(column); });
  connect(ISOListView, &QTreeView::doubleClicked, this, [this] { ISOListViewDblClick(); });
  // selectionModel() exists only after setModel above, so this connection must come after it.
  connect(ISOListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ISOListViewChange(); });
  return stack;
}

QWidget *TISOMakerForm::BuildExplorerPane() {
  // Two file-system models: the tree's lists only folders and the list's lists every entry, and
  // both leave out "." and "..".
  ExploreFolders = new QFileSystemModel(this);
  ExploreFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  ExploreFiles = new ExplorerFileModel(this);
  ExploreFiles->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);

  auto *shellTree = vcl::Named<TPTOrvekISOShellTree>("ExploreShellTree");
  auto *shellList = vcl::Named<TPTOrvekISOShellList>("ExploreShellList");
  shellTree->OnOleDrop = [this](const QMimeData *data, bool &accept, const QPoint &) {
    ExploreShellTreeOleDrop(data, accept);
  };
  shellList->OnOleDrop = [this](const QMimeData *data, bool &accept, const QPoint &point) {
    ExploreShellListOleDrop(data, accept, point);
  };
  ExploreShellTree = shellTree;
  ExploreShellTree->setModel(ExploreFolders);
  // Only column 0, the name, stays visible in the folder tree.
  for (int column = 1; column < ExploreFolders->columnCount(); ++column)
    ExploreShellTree->hideColumn(column);
  ExploreShellTree->setHeaderHidden(true);
  ExploreShellList = shellList;
  ExploreShellList->setModel(ExploreFiles);
  // The list is flat, and its items can be selected together and dragged out.
  ExploreShellList->setRootIsDecorated(false);
  ExploreShellList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ExploreShellList->setDragEnabled(true);
  ExploreShellList->setColumnWidth(0, 220);
  ExploreShellCombo = vcl::Named<QComboBox>("ExploreShellCombo");
  ExploreShellCombo->setEditable(true);
  ExploreShellCombo->setMinimumWidth(240);
  // Folders visited before are offered in a list under the box, never
  // written into it: Enter goes to the path as typed, and a typed parent of
  // a visited folder is not lengthened into that folder. Paths tell case.
  ExploreShellCombo->completer()->setCompletionMode(QCompleter::PopupCompletion);
  ExploreShellCombo->completer()->setCaseSensitivity(Qt::CaseSensitive);
  ExploreToolBar = SmallBar("ExploreToolBar");
  ExploreToolBar->addWidget(ExploreShellCombo);

  PTGroup3 = Panel("PTGroup3", nullptr, ExploreShellTree);
  PTGroup4 = Panel("PTGroup4", ExploreToolBar, ExploreShellList);
  // The pane is created under the name WEViewerGroup, the member BuildControls stores it in.
  QWidget *pane = SplitPage("WEViewerGroup", "Splitter2", PTGroup3, PTGroup4, Splitter2);

  // Clicking a folder in the tree shows that folder in the list.
  connect(ExploreShellTree, &QTreeView::clicked, this,
          [this](const QModelIndex &index) { ExploreFolderChosen(ExploreFolders->filePath(index)); });
  connect(ExploreShellCombo, &QComboBox::textActivated, this,
          [this](const QString &path) { ExploreTypedFolder(path); });
  connect(ExploreShellList, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
    const QString path = ExploreFiles->filePath(index);
    // On a double click, a folder is entered. A file goes first to the window's own opener, and to
    // ViewDocument only when that opener did not handle it.
    if (ExploreFiles->isDir(index))
      ExploreFolderChosen(path);
    else if (!ExploreShellList_oldDblClickOpen(path))
      ViewDocument(this, path);
  });
  return pane;
}

void TISOMakerForm::ExploreFolderChosen(const QString &path) {
  // Anything other than an existing folder is ignored, so the list is never rooted at a file or a
  // missing path.
  if (!QFileInfo(path).isDir())
    return;
  // setRootPath returns the index the list must use as its root; the path box then shows the same
  // path.
  ExploreShellList->setRootIndex(ExploreFiles->setRootPath(path));
  ExploreShellCombo->setEditText(path);
  // The folder tree follows the folder shown.
  const QModelIndex folder = ExploreFolders->index(path);
  // The comparison skips moving the tree when it already shows the folder, for example after a
  // click in the tree itself.
  if (folder.isValid() && ExploreShellTree->currentIndex() != folder) {
    ExploreShellTree->setCurrentIndex(folder);
    ExploreShellTree->scrollTo(folder);
  }
}
