// The Explorer pane's tool bar and popup menus: view styles, going up,
// refreshing, a new folder, and the shell verbs on its items as a Linux
// desktop has them (the desktop's trash; the clipboard in the formats file
// managers exchange; the file manager's properties window).
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"
#include "platform/file_copy.h"

namespace {

// What GNOME's and other file managers put beside the URL list: the
// operation, then the URLs, one a line.
const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");
// KDE marks a cut with "1" in a format of its own.
const QString kKdeCutFormat = QStringLiteral("application/x-kde-cutselection");

// A name in folder not yet taken: name, else "name (2).ext", "name (3).ext", ...
QString FreeName(const QDir &folder, const QString &name) {
  if (!QFileInfo::exists(folder.filePath(name)) && !QFileInfo(folder.filePath(name)).isSymLink())
    return name;
  // The number goes before the first dot of the name ("a (2).tar.gz").
  const qsizetype dot = name.indexOf('.', 1);
  const QString stem = dot < 0 ? name : name.left(dot);
  const QString suffix = dot < 0 ? QString() : name.mid(dot);
  for (int n = 2;; ++n) {
    const QString candidate = QString("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    if (!QFileInfo::exists(folder.filePath(candidate)) && !QFileInfo(folder.filePath(candidate)).isSymLink())
      return candidate;
  }
}

// Copies a file or a folder with everything in it to target (which does not
// exist); links are not followed. False when anything failed.
bool CopyItem(const QString &source, const QString &target) {
  const QFileInfo info(source);
  if (info.isSymLink())
    return false;
  if (!info.isDir())
    return platform::CopyFileKeepTimes(source.toStdString(), target.toStdString(), true);
  if (!QDir().mkdir(target))
    return false;
  bool complete = true;
  const QDir folder(source);
  for (const QFileInfo &child :
       folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    complete &= CopyItem(child.filePath(), target + "/" + child.fileName());
  return complete;
}

// The local paths a clipboard holds and whether they were cut.
QStringList ClipboardPaths(bool &cut) {
  cut = false;
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  QStringList paths;
  if (data == nullptr)
    return paths;
  if (data->hasFormat(kCopiedFilesFormat)) {
    const QStringList lines = QString::fromUtf8(data->data(kCopiedFilesFormat)).split('\n', Qt::SkipEmptyParts);
    cut = !lines.isEmpty() && lines.front().trimmed() == "cut";
  } else if (data->hasFormat(kKdeCutFormat)) {
    cut = data->data(kKdeCutFormat).startsWith('1');
  }
  for (const QUrl &url : data->urls())
    if (url.isLocalFile())
      paths << url.toLocalFile();
  return paths;
}

// A plus sign, for a desktop whose icon theme has no "list-add".
QIcon PlusIcon() {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), size / 6.0, Qt::SolidLine, Qt::RoundCap));
    const double edge = size * 0.2, middle = size / 2.0;
    painter.drawLine(QPointF(edge, middle), QPointF(size - edge, middle));
    painter.drawLine(QPointF(middle, edge), QPointF(middle, size - edge));
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

} // namespace

void TISOMakerForm::BuildExplorerCommands() {
  // "+" adds to the image; it must not look like "Up one level" beside it.
  if (ToolButton24) {
    const QIcon plus = QIcon::fromTheme("list-add", PlusIcon());
    ToolButton24->setIcon(plus);
    if (QAction *action = findChild<QAction *>("AddFromExplorerAction"))
      action->setIcon(plus);
  }
  auto button = [this](const char *name, const char *icon, QStyle::StandardPixmap fallback, const char *hint,
                       void (TISOMakerForm::*handler)()) {
    auto *made = vcl::Named<QToolButton>(name);
    made->setIcon(ThemeIcon(icon, fallback));
    made->setToolTip(hint);
    made->setAutoRaise(true);
    ExploreToolBar->addWidget(made);
    connect(made, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return made;
  };
  ExplorerUpToolButton = button("ExplorerUpToolButton", "go-up", QStyle::SP_FileDialogToParent, "Up one level",
                                &TISOMakerForm::ExplorerUpToolButtonClick);
  ToolButton13 =
      button("ToolButton13", "view-refresh", QStyle::SP_BrowserReload, "Refresh", &TISOMakerForm::ToolButton13Click);
  ExploreNewFoldToolButton = button("ExploreNewFoldToolButton", "folder-new", QStyle::SP_FileDialogNewFolder,
                                    "New Folder", &TISOMakerForm::ExploreNewFoldToolButtonClick);
  ExploreDeleteToolButton = button("ExploreDeleteToolButton", "user-trash", QStyle::SP_TrashIcon,
                                   "Delete the current selected file.", &TISOMakerForm::ExploreDeleteToolButtonClick);
  ToolButton18 =
      button("ToolButton18", "edit-cut", QStyle::SP_DialogDiscardButton, "Cut", &TISOMakerForm::ToolButton18Click);
  ToolButton20 =
      button("ToolButton20", "edit-copy", QStyle::SP_FileLinkIcon, "Copy", &TISOMakerForm::ToolButton20Click);
  ToolButton21 =
      button("ToolButton21", "edit-paste", QStyle::SP_DialogApplyButton, "Paste", &TISOMakerForm::ToolButton21Click);

  // The view styles, as radio items shared by both popups.
  auto *styles = new QActionGroup(this);
  const struct {
    QAction *&Item;
    const char *Name, *Caption;
    void (TISOMakerForm::*Handler)();
  } views[] = {
      {LargeIcons1, "LargeIcons1", "Large Icons", &TISOMakerForm::LargeIcons1Click},
      {SmallIcons1, "SmallIcons1", "Small Icons", &TISOMakerForm::SmallIcons1Click},
      {List1, "List1", "List", &TISOMakerForm::List1Click},
      {Detail1, "Detail1", "Details", &TISOMakerForm::Detail1Click},
  };
  ExplorePopupMenu = vcl::Named<QMenu>("ExplorePopupMenu", this);
  for (const auto &view : views) {
    view.Item = vcl::Named<QAction>(view.Name, view.Caption, this);
    view.Item->setCheckable(true);
    styles->addAction(view.Item);
    ExplorePopupMenu->addAction(view.Item);
    connect(view.Item, &QAction::triggered, this, [this, handler = view.Handler] { (this->*handler)(); });
  }
  ToolButton22 = vcl::Named<QToolButton>("ToolButton22");
  ToolButton22->setIcon(ThemeIcon("view-list-details", QStyle::SP_FileDialogDetailedView));
  ToolButton22->setToolTip("View");
  ToolButton22->setAutoRaise(true);
  ToolButton22->setMenu(ExplorePopupMenu);
  ToolButton22->setPopupMode(QToolButton::InstantPopup);
  ExploreToolBar->addWidget(ToolButton22);
  connect(ExplorePopupMenu, &QMenu::aboutToShow, this, [this] { ExplorePopupMenuPopup(); });

  // The list's own popup.
  ExpPopupMenu = vcl::Named<QMenu>("ExpPopupMenu", this);
  QMenu *view = vcl::Named<QMenu>("View2", "View", ExpPopupMenu);
  for (QAction *item : {LargeIcons1, SmallIcons1, List1, Detail1})
    view->addAction(item);
  ExpPopupMenu->addMenu(view);
  QMenu *arrange = vcl::Named<QMenu>("ArrangeIcons1", "Arrange Icons", ExpPopupMenu);
  const std::pair<const char *, std::pair<const char *, void (TISOMakerForm::*)()>> sorts[] = {
      {"ByName1", {"By Name", &TISOMakerForm::ByName1Click}},
      {"ByType1", {"By Type", &TISOMakerForm::ByType1Click}},
      {"BySize1", {"By Size", &TISOMakerForm::BySize1Click}},
      {"ByDate1", {"By Date", &TISOMakerForm::ByDate1Click}},
  };
  for (const auto &[name, entry] : sorts) {
    QAction *item = vcl::Named<QAction>(name, entry.first, this);
    arrange->addAction(item);
    connect(item, &QAction::triggered, this, [this, handler = entry.second] { (this->*handler)(); });
  }
  ExpPopupMenu->addMenu(arrange);
  QAction *refresh = vcl::Named<QAction>("Refresh1", "Refresh", this);
  QAction *paste = vcl::Named<QAction>("Paste1", "Paste", this);
  QMenu *newMenu = vcl::Named<QMenu>("New3", "New", ExpPopupMenu);
  QAction *newFolder = vcl::Named<QAction>("NewFolder2", "New Folder", this);
  newMenu->addAction(newFolder);
  QAction *properties = vcl::Named<QAction>("Properties1", "Properties", this);
  ExpPopupMenu->addAction(refresh);
  ExpPopupMenu->addSeparator();
  ExpPopupMenu->addAction(paste);
  ExpPopupMenu->addSeparator();
  ExpPopupMenu->addMenu(newMenu);
  ExpPopupMenu->addSeparator();
  ExpPopupMenu->addAction(properties);
  connect(refresh, &QAction::triggered, this, [this] { ToolButton13Click(); });
  connect(paste, &QAction::triggered, this, [this] { ToolButton21Click(); });
  connect(newFolder, &QAction::triggered, this, [this] { ExploreNewFoldToolButtonClick(); });
  connect(properties, &QAction::triggered, this, [this] { Properties1Click(); });
  connect(ExpPopupMenu, &QMenu::aboutToShow, this, [this] { ExplorePopupMenuPopup(); });
  ExploreShellList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ExploreShellList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ExpPopupMenu->popup(ExploreShellList->viewport()->mapToGlobal(at)); });

  // New folders are named in place; the list's own double click opens.
  ExploreFiles->setReadOnly(false);
  ExploreShellList->setEditTriggers(QAbstractItemView::EditKeyPressed);
  SetExploreViewStyle(3);
}

QString TISOMakerForm::ExploreFolder() const { return ExploreFiles->rootPath(); }

QStringList TISOMakerForm::SelectedExplorePaths() const {
  // In the order the view shows them (folders first), whatever the order of
  // the clicks: that is how file managers hand a selection on, and a paste
  // elsewhere then lists them the same way.
  QModelIndexList rows = ExploreShellList->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
  QStringList paths;
  for (const QModelIndex &row : rows)
    paths << ExploreFiles->filePath(row);
  return paths;
}

void TISOMakerForm::SetExploreViewStyle(int style) {
  // The tree view shows the four styles by its pictures' size and columns.
  ExploreViewStyle = style;
  const int icon = style == 0 ? 32 : 16;
  ExploreShellList->setIconSize(QSize(icon, icon));
  ExploreShellList->setHeaderHidden(style != 3);
  for (int column = 1; column < ExploreFiles->columnCount(); ++column)
    ExploreShellList->setColumnHidden(column, style != 3);
}

void TISOMakerForm::LargeIcons1Click() { SetExploreViewStyle(0); }
void TISOMakerForm::SmallIcons1Click() { SetExploreViewStyle(1); }
void TISOMakerForm::List1Click() { SetExploreViewStyle(2); }
void TISOMakerForm::Detail1Click() { SetExploreViewStyle(3); }

void TISOMakerForm::ExplorePopupMenuPopup() {
  QAction *items[] = {LargeIcons1, SmallIcons1, List1, Detail1};
  items[std::clamp(ExploreViewStyle, 0, 3)]->setChecked(true);
}

void TISOMakerForm::ExplorerUpToolButtonClick() {
  QDir folder(ExploreFolder());
  if (folder.cdUp())
    ExploreFolderChosen(folder.absolutePath());
}

void TISOMakerForm::ExploreNewFoldToolButtonClick() {
  const QDir folder(ExploreFolder());
  const QString name = FreeName(folder, "New Folder");
  if (!folder.mkdir(name))
    return;
  const QModelIndex made = ExploreFiles->index(folder.filePath(name));
  if (!made.isValid())
    return;
  ExploreShellList->setCurrentIndex(made);
  ExploreShellList->scrollTo(made);
  ExploreShellList->edit(made);
}

void TISOMakerForm::ExploreDeleteToolButtonClick() {
  vcl::WaitCursor wait;
  // To the desktop's trash, from where the user can take it back.
  for (const QString &path : SelectedExplorePaths())
    QFile::moveToTrash(path);
}

namespace {

void PutOnClipboard(const QStringList &paths, bool cut) {
  if (paths.isEmpty())
    return;
  auto *data = new QMimeData;
  QList<QUrl> urls;
  QByteArray copied = cut ? "cut" : "copy";
  for (const QString &path : paths) {
    const QUrl url = QUrl::fromLocalFile(path);
    urls << url;
    copied += "\n" + url.toEncoded();
  }
  data->setUrls(urls);
  data->setData(kCopiedFilesFormat, copied);
  data->setData(kKdeCutFormat, cut ? "1" : "0");
  QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

void TISOMakerForm::ToolButton18Click() { PutOnClipboard(SelectedExplorePaths(), true); }

void TISOMakerForm::ToolButton20Click() { PutOnClipboard(SelectedExplorePaths(), false); }

void TISOMakerForm::ToolButton21Click() {
  bool cut = false;
  const QStringList sources = ClipboardPaths(cut);
  const QDir target(ExploreFolder());
  if (sources.isEmpty() || !target.exists())
    return;
  vcl::WaitCursor wait;
  bool moved = false;
  for (const QString &source : sources) {
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink())
      continue;
    // A folder is never put inside itself.
    const QString canonical = info.canonicalFilePath();
    if (info.isDir() && (target.canonicalPath() == canonical || target.canonicalPath().startsWith(canonical + "/")))
      continue;
    if (cut && info.absolutePath() == target.absolutePath())
      continue; // already here
    const QString destination = target.filePath(FreeName(target, info.fileName()));
    if (cut) {
      if (QFile::rename(source, destination) ||
          (CopyItem(source, destination) && (info.isDir() ? QDir(source).removeRecursively() : QFile::remove(source))))
        moved = true;
    } else {
      CopyItem(source, destination);
    }
  }
  // Cut items are pasted once, as file managers do.
  if (cut && moved)
    QGuiApplication::clipboard()->clear();
}

void TISOMakerForm::Properties1Click() {
  // The desktop file manager's properties window, asked for over the
  // session bus; each part is one argument of the request.
  vcl::StartProgram("dbus-send",
                    {"--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
                     "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItemProperties",
                     "array:string:" + QUrl::fromLocalFile(ExploreFolder()).toString(QUrl::FullyEncoded), "string:"});
}

void TISOMakerForm::ToolButton13Click() {
  const QString folder = ExploreFolder();
  // A model set to the same root again reads the folders anew.
  ExploreFolders->setRootPath("");
  ExploreFolders->setRootPath("/");
  ExploreFiles->setRootPath("");
  ExploreFolderChosen(folder);
}

void TISOMakerForm::ByName1Click() { ExploreShellList->sortByColumn(0, Qt::AscendingOrder); }
void TISOMakerForm::ByType1Click() { ExploreShellList->sortByColumn(2, Qt::AscendingOrder); }
void TISOMakerForm::BySize1Click() { ExploreShellList->sortByColumn(1, Qt::AscendingOrder); }
void TISOMakerForm::ByDate1Click() { ExploreShellList->sortByColumn(3, Qt::AscendingOrder); }

void TISOMakerForm::ExploreTypedFolder(const QString &path) {
  if (QFileInfo(path).isDir()) {
    ExploreFolderChosen(path);
    return;
  }
  // As a file manager's address bar says so; the typed path stays in the
  // box to be mended, and the pane where it was.
  if (typedFolderRefused_)
    return;
  typedFolderRefused_ = true;
  vcl::MessageBox(this, vcl::MessageText(212, "The folder '%s' does not exist.").replace("%s", path),
                  vcl::MessageText(2, "ERROR"));
  // The same key's second activation comes before this runs.
  QTimer::singleShot(0, this, [this] { typedFolderRefused_ = false; });
}
