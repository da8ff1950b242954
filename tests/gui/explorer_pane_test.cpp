// The Explorer pane: going up and following the path box (the folder tree
// follows), new folders, view styles and sorting, and the shell verbs as a
// Linux desktop has them: the trash, and cut, copy and paste through the
// clipboard in the formats file managers exchange.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStorageInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

QString Q(const std::string &text) { return QString::fromStdString(text); }

// Shows folder in the pane and waits until its entries are listed.
void ShowFolder(TISOMakerForm &form, const QString &folder) {
  // The window shows the home folder once its event loop first runs.
  QApplication::processEvents();
  form.ExploreShellCombo->setFocus();
  form.ExploreShellCombo->lineEdit()->selectAll();
  QTest::keyClicks(form.ExploreShellCombo->lineEdit(), folder);
  QTest::keyClick(form.ExploreShellCombo->lineEdit(), Qt::Key_Return);
  const int expected = int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
  QElapsedTimer clock;
  clock.start();
  while (form.ExploreFiles->rowCount(form.ExploreShellList->rootIndex()) < expected && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Select(TISOMakerForm &form, const QStringList &paths) {
  form.ExploreShellList->clearSelection();
  for (const QString &path : paths)
    form.ExploreShellList->selectionModel()->select(form.ExploreFiles->index(path),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool Exists(const std::string &path) { return QFileInfo::exists(Q(path)); }

} // namespace

TEST(ExplorerPane, UpAndPathBoxMoveListAndTree) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "a").c_str(), 0755);
  ::mkdir((dir / "a/b").c_str(), 0755);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  form.ExploreFolders->setRootPath("/");
  ShowFolder(form, Q(dir / "a/b"));
  EXPECT_EQ(form.ExploreFolder(), Q(dir / "a/b"));
  EXPECT_EQ(form.ExploreFolders->filePath(form.ExploreShellTree->currentIndex()), Q(dir / "a/b"));
  // The "Up" button has a name, a hint and a picture of its own.
  ASSERT_NE(form.ExplorerUpToolButton, nullptr);
  EXPECT_EQ(form.ExplorerUpToolButton->toolTip(), "Up one level");
  EXPECT_NE(form.ExplorerUpToolButton->icon().pixmap(16).toImage(), form.ToolButton24->icon().pixmap(16).toImage());
  QTest::mouseClick(form.ExplorerUpToolButton, Qt::LeftButton);
  EXPECT_EQ(form.ExploreFolder(), Q(dir / "a"));
  EXPECT_EQ(form.ExploreShellCombo->currentText(), Q(dir / "a"));
  EXPECT_EQ(form.ExploreFolders->filePath(form.ExploreShellTree->currentIndex()), Q(dir / "a"));
}

// Enter in the path box goes to the folder typed, even where a folder
// visited before begins with the same text.
TEST(ExplorerPane, EnterInThePathBoxGoesToTheFolderTyped) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "in").c_str(), 0755);
  ::mkdir((dir / "in/names").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "in/names/one.txt", "1");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  // The box completes only while it has the keyboard, as in a window in use.
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ShowFolder(form, Q(dir / "in/names"));
  ASSERT_EQ(form.ExploreFolder(), Q(dir / "in/names"));
  ShowFolder(form, Q(dir / "in"));
  EXPECT_EQ(form.ExploreFolder(), Q(dir / "in"));
  EXPECT_EQ(form.ExploreShellCombo->currentText(), Q(dir / "in"));
  EXPECT_EQ(form.ExploreFolders->filePath(form.ExploreShellTree->currentIndex()), Q(dir / "in"));
}

// A path typed into the box that names no folder is said not to exist, as
// a file manager's address bar says: the pane stays where it was, and the
// text stays in the box to be mended.
TEST(ExplorerPane, APathBoxFolderThatDoesNotExistIsSaidSo) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "a").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "a/file.txt", "x");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ShowFolder(form, Q(dir / "a"));
  ASSERT_EQ(form.ExploreFolder(), Q(dir / "a"));
  for (const std::string &typed : {dir / "missing", dir / "a/file.txt"}) {
    h.Ui.MessageBoxes.clear();
    ShowFolder(form, Q(typed));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u) << typed;
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "The folder '" + Q(typed) + "' does not exist.");
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(form.ExploreFolder(), Q(dir / "a"));
    EXPECT_EQ(form.ExploreShellCombo->currentText(), Q(typed));
  }
  // The message as the window shows it, in English and in German.
  for (const char *language : {"English", "German"}) {
    form.LoadLanguage(language);
    h.Ui.MessageBoxes.clear();
    ShowFolder(form, Q(dir / "missing"));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0],
                                 (std::string("gui-explorer-no-folder-") + language + ".png").c_str());
  }
}

TEST(ExplorerPane, NewFolderViewStylesAndSorting) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ShowFolder(form, Q(dir.path()));
  QTest::mouseClick(form.ExploreNewFoldToolButton, Qt::LeftButton);
  QTest::mouseClick(form.ExploreNewFoldToolButton, Qt::LeftButton);
  EXPECT_TRUE(Exists(dir / "New Folder"));
  EXPECT_TRUE(Exists(dir / "New Folder (2)"));

  const struct {
    QAction *TISOMakerForm::*Item;
    int Icon;
    bool Header;
  } styles[] = {{&TISOMakerForm::LargeIcons1, 32, false},
                {&TISOMakerForm::SmallIcons1, 16, false},
                {&TISOMakerForm::List1, 16, false},
                {&TISOMakerForm::Detail1, 16, true}};
  for (const auto &style : styles) {
    (form.*style.Item)->trigger();
    EXPECT_EQ(form.ExploreShellList->iconSize().width(), style.Icon);
    EXPECT_EQ(!form.ExploreShellList->isHeaderHidden(), style.Header);
    // The popup checks the style in force.
    form.ExplorePopupMenu->popup(QPoint(0, 0));
    EXPECT_TRUE((form.*style.Item)->isChecked());
    form.ExplorePopupMenu->hide();
  }
  const std::pair<const char *, int> sorts[] = {{"BySize1", 1}, {"ByType1", 2}, {"ByDate1", 3}, {"ByName1", 0}};
  for (const auto &[name, column] : sorts) {
    form.findChild<QAction *>(name)->trigger();
    EXPECT_EQ(form.ExploreShellList->header()->sortIndicatorSection(), column) << name;
  }
}

TEST(ExplorerPane, CopyCutPasteThroughTheClipboardFormatsOfFileManagers) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "from").c_str(), 0755);
  ::mkdir((dir / "from/folder").c_str(), 0755);
  ::mkdir((dir / "to").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "from/one.txt", "one");
  testsupport::WriteWholeFile(dir / "from/folder/two.txt", "two");
  testsupport::WriteWholeFile(dir / "to/one.txt", "already here");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;

  ShowFolder(form, Q(dir / "from"));
  // The pane lists folders before files; its sorting may come a moment
  // after the entries themselves.
  QElapsedTimer clock;
  clock.start();
  while (form.ExploreFiles->index(Q(dir / "from/folder")).row() != 0 && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(form.ExploreFiles->index(Q(dir / "from/folder")).row(), 0);
  // Selected file first, then the folder: the clipboard lists them as the
  // view shows them, as file managers do, whatever the order of the clicks.
  Select(form, {Q(dir / "from/one.txt"), Q(dir / "from/folder")});
  QTest::mouseClick(form.ToolButton20, Qt::LeftButton);
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->urls(),
            (QList<QUrl>{QUrl::fromLocalFile(Q(dir / "from/folder")), QUrl::fromLocalFile(Q(dir / "from/one.txt"))}));
  EXPECT_EQ(QString::fromUtf8(data->data("x-special/gnome-copied-files")),
            "copy\n" + QUrl::fromLocalFile(Q(dir / "from/folder")).toString(QUrl::FullyEncoded) + "\n" +
                QUrl::fromLocalFile(Q(dir / "from/one.txt")).toString(QUrl::FullyEncoded));

  ShowFolder(form, Q(dir / "to"));
  form.findChild<QAction *>("Paste1")->trigger();
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "to/one.txt"), "already here");
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "to/one (2).txt"), "one");
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "to/folder/two.txt"), "two");
  EXPECT_TRUE(Exists(dir / "from/one.txt"));

  // A cut made by another file manager: moved once, the clipboard emptied.
  auto *cut = new QMimeData;
  cut->setUrls({QUrl::fromLocalFile(Q(dir / "from/folder"))});
  cut->setData("x-special/gnome-copied-files", ("cut\n" + QUrl::fromLocalFile(Q(dir / "from/folder")).toEncoded()));
  QGuiApplication::clipboard()->setMimeData(cut);
  ::mkdir((dir / "moved").c_str(), 0755);
  ShowFolder(form, Q(dir / "moved"));
  QTest::mouseClick(form.ToolButton21, Qt::LeftButton);
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "moved/folder/two.txt"), "two");
  EXPECT_FALSE(Exists(dir / "from/folder"));
  const QMimeData *emptied = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(emptied == nullptr || !emptied->hasUrls());

  // Our own cut, pasted into the folder that holds it: nothing moves.
  ShowFolder(form, Q(dir / "moved"));
  Select(form, {Q(dir / "moved/folder")});
  QTest::mouseClick(form.ToolButton18, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files").left(4), "cut\n");
  QTest::mouseClick(form.ToolButton21, Qt::LeftButton);
  EXPECT_TRUE(Exists(dir / "moved/folder/two.txt"));
  EXPECT_FALSE(Exists(dir / "moved/folder (2)"));
}

TEST(ExplorerPane, DeleteGoesToTheTrashAndPropertiesAsksTheFileManager) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "data").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "gone.txt", "to the trash");
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "data"));
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ShowFolder(form, Q(dir.path()));
  Select(form, {Q(dir / "gone.txt")});
  QTest::mouseClick(form.ExploreDeleteToolButton, Qt::LeftButton);
  EXPECT_FALSE(Exists(dir / "gone.txt"));
  // In the trash of the data folder, or in the trash at the top of the
  // file system that holds it.
  bool trashed = false;
  for (const QString &trash : {Q(dir / "data/Trash/files"), QStorageInfo(Q(dir.path())).rootPath() + "/.Trash-" +
                                                                QString::number(getuid()) + "/files"})
    for (QDirIterator it(trash, QDir::Files); it.hasNext();)
      if (QFileInfo(it.next()).fileName().startsWith("gone")) {
        trashed = true;
        QFile::remove(it.filePath());
      }
  EXPECT_TRUE(trashed);
  if (oldData.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", oldData);

  form.findChild<QAction *>("Properties1")->trigger();
  ASSERT_EQ(h.Ui.StartedPrograms.size(), 1u);
  const QStringList call = h.Ui.StartedPrograms[0];
  EXPECT_EQ(call.front(), "dbus-send");
  EXPECT_TRUE(call.contains("org.freedesktop.FileManager1.ShowItemProperties"));
  EXPECT_TRUE(call.contains("array:string:" + QUrl::fromLocalFile(form.ExploreFolder()).toString(QUrl::FullyEncoded)))
      << call.join(" ").toStdString();
  EXPECT_EQ(QDir(form.ExploreFolder()).canonicalPath(), QDir(Q(dir.path())).canonicalPath());
}
