/*
 * Builds what the windowed program's tests open and inspect: a main window made through
 * vcl::CreateForm and owned by its harness, readers of what its list, tree and Explorer pane show,
 * synthetic drag and drop, and disc or floppy images made either by outside tools through RunPeer
 * or by the engine's own OrvekISOControl. The xorriso, genisoimage and engine images all start
 * from FillSampleTree, so they hold the same files. ShowExplorerFolder serves events on the
 * calling thread, so it belongs on the GUI thread. Misses are recorded through gtest and return an
 * empty or null result, so the test goes on.
 */
#include "gui/support/gui_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileSystemModel>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <dirent.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/source_tree.h"
#include "support/tiny_iso.h"

namespace testsupport {

MainWindowHarness::MainWindowHarness() { Form = vcl::CreateForm<TISOMakerForm>(); }

// The harness owns the form and deletes it here, so copying a harness would delete the form twice.
MainWindowHarness::~MainWindowHarness() { delete Form; }

std::vector<ShownRow> ShownRows(TISOMakerForm &form) {
  std::vector<ShownRow> rows;
  QAbstractItemModel *model = form.ISOListView->model();
  // Reads the first five columns of each row; a model with fewer columns gives invalid indexes
  // there, whose data reads as empty strings.
  for (int row = 0; row < model->rowCount(); ++row) {
    auto cell = [&](int column) { return model->index(row, column).data().toString(); };
    rows.push_back({cell(0), cell(1), cell(2), cell(3), cell(4)});
  }
  return rows;
}

void ChooseLanguage(TISOMakerForm &form, const char *name) {
  // The match is exact and case-sensitive against the whole action text; when nothing matches, a
  // failure is recorded and no item is triggered.
  for (QAction *item : form.LanguageMenu->actions())
    if (item->text() == QString::fromUtf8(name)) {
      item->trigger();
      return;
    }
  ADD_FAILURE() << "no language item " << name;
}

QStringList ShownNames(TISOMakerForm &form) {
  QStringList names;
  for (const ShownRow &row : ShownRows(form))
    names << row.Name;
  return names;
}

QTreeWidgetItem *FolderItem(TISOMakerForm &form, const QString &path) {
  // Walks down from the first top-level item one path part at a time; "/" splits into no parts and
  // returns that item itself. Once a part is missing, item becomes null and stays null because the
  // inner loop stops on it. Among duplicate child names the last one wins.
  QTreeWidgetItem *item = form.ISOTreeView->topLevelItem(0);
  for (const QString &part : path.split('/', Qt::SkipEmptyParts)) {
    QTreeWidgetItem *next = nullptr;
    for (int i = 0; item && i < item->childCount(); ++i)
      if (item->child(i)->text(0) == part)
        next = item->child(i);
    item = next;
  }
  return item;
}

// Shows a local folder in the Explorer pane as a person does: typed into
// its combo box and Enter; waits until the list has its rows.
bool DropOn(QAbstractItemView *view, const QMimeData *data, const QPoint &point, Qt::KeyboardModifiers keys) {
  // Enter, move and drop are sent synchronously to the viewport in the order the window system
  // uses. The drop is sent even if the move was refused, and only the drop event's acceptance is
  // returned.
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(point, actions, data, Qt::LeftButton, keys);
  QApplication::sendEvent(view->viewport(), &enter);
  QDragMoveEvent move(point, actions, data, Qt::LeftButton, keys);
  QApplication::sendEvent(view->viewport(), &move);
  QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, keys);
  QApplication::sendEvent(view->viewport(), &drop);
  return drop.isAccepted();
}

QPoint ExplorerRowPoint(TISOMakerForm &form, const QString &name) {
  // Assumes the Explorer list's model is a QFileSystemModel, and searches only the rows under the
  // list's current root, by the first column's text.
  auto *model = static_cast<QFileSystemModel *>(form.ExploreShellList->model());
  const QModelIndex root = form.ExploreShellList->rootIndex();
  for (int row = 0; row < model->rowCount(root); ++row)
    if (model->index(row, 0, root).data().toString() == name)
      return form.ExploreShellList->visualRect(model->index(row, 0, root)).center();
  // A missing name records the failure and returns a default point (0, 0).
  ADD_FAILURE() << name.toStdString();
  return {};
}

std::vector<std::string> TempFoldersIn(const std::string &folder) {
  std::vector<std::string> found;
  // A folder that cannot be opened gives an empty list. Entries are matched only by the
  // "OrvekISO_" prefix, whatever their type, and then sorted so the order does not depend on
  // readdir.
  if (DIR *dir = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(dir))
      if (std::string(entry->d_name).rfind("OrvekISO_", 0) == 0)
        found.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  return found;
}

QStringList DropLines(const QByteArray &bytes) {
  QStringList lines;
  // Splitting only on '\n' keeps a '\r', so CRLF lines keep their trailing '\r'.
  for (const QByteArray &line : bytes.split('\n'))
    if (!line.isEmpty())
      lines << QString::fromUtf8(line);
  return lines;
}

std::string Mtools(const std::string &tool, const std::string &image, const std::string &args) {
  RequirePeer(tool);
  return RunPeer("MTOOLS_SKIP_CHECK=1 " + tool + " -i " + ShellQuote(image) + " " + args);
}

std::set<std::string> FatPeerPaths(const std::string &image) {
  // With mdir's recursive (-/) and bare (-b) listing, each path starts with "::". Dropping those
  // two characters turns "::/Docs/NOTE.TXT" into "/Docs/NOTE.TXT".
  std::istringstream lines(Mtools("mdir", image, "-/ -b ::/"));
  std::set<std::string> paths;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("::", 0) == 0)
      paths.insert(line.substr(2));
  return paths;
}

bool FatFsckClean(const std::string &image) {
  RequirePeer("fsck.fat");
  // -n only checks the image. The shell echoes the exit status, so only an output of exactly "0\n"
  // counts as clean; any other status, such as one from a missing image, does not.
  return RunPeer("fsck.fat -n " + ShellQuote(image) + " >/dev/null 2>&1; echo $?") == "0\n";
}

void ShowExplorerFolder(TISOMakerForm &form, const std::string &folder, int rows) {
  QComboBox *combo = form.ExploreShellCombo;
  combo->lineEdit()->clear();
  // Each character is sent as its own key press carrying only text and no key code, so the line
  // edit inserts it the way typing does.
  for (const QChar c : QString::fromStdString(folder)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(combo->lineEdit(), &press);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(combo->lineEdit(), &enter);
  QAbstractItemModel *model = form.ExploreShellList->model();
  // The file system model lists a folder on a thread of its own.
  QDeadlineTimer deadline(30000);
  // Waits for the exact row count, not merely for some rows, because rows can arrive in batches.
  // After 30 seconds the EXPECT reports the last count seen.
  while (model->rowCount(form.ExploreShellList->rootIndex()) != rows && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(model->rowCount(form.ExploreShellList->rootIndex()), rows) << folder;
  // The model sorts its rows a moment after it has them.
  QDeadlineTimer settle(300);
  // This 300 ms settle always runs in full, even when the rows arrived at once.
  while (!settle.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool ShowPath(TISOMakerForm &form, const QString &path) {
  QTreeWidgetItem *item = FolderItem(form, path);
  // A path with no tree item leaves the current selection as it was.
  if (item == nullptr)
    return false;
  form.ISOTreeView->setCurrentItem(item);
  return true;
}

void FillSampleTree(const std::string &root) {
  // Makes top.bin with 3 bytes, docs/readme.txt with 5000 zero bytes and docs/deep/leaf.dat with 1
  // byte. Two of the files get a fixed time so tests can compare the shown times.
  RunPeer("mkdir -p " + ShellQuote(root + "/docs/deep") + " && printf abc > " + ShellQuote(root + "/top.bin") +
          " && head -c 5000 /dev/zero > " + ShellQuote(root + "/docs/readme.txt") + " && printf x > " +
          ShellQuote(root + "/docs/deep/leaf.dat") + " && touch -d '2021-03-04 05:06:07' " +
          ShellQuote(root + "/top.bin") + " " + ShellQuote(root + "/docs/readme.txt"));
}

std::string MakeXorrisoTwoSessionImage(const ScratchDir &dir) {
  const std::string src = dir / "src", image = dir / "two.iso";
  RequirePeer("xorriso");
  FillSampleTree(src);
  RunPeer("xorriso -outdev " + ShellQuote(image) + " -rockridge on -joliet on -map " + ShellQuote(src) +
          " / -commit 2>&1");
  // The second run reopens the image with -dev and commits again, adding a second session that
  // holds second.txt.
  RunPeer("printf second > " + ShellQuote(dir / "second.txt") + " && xorriso -dev " + ShellQuote(image) +
          " -joliet on -map " + ShellQuote(dir / "second.txt") + " /second.txt -commit 2>&1");
  return image;
}

std::string MakeUdfImage(const ScratchDir &dir) {
  const std::string src = dir / "src", image = dir / "udf.iso";
  RequirePeer("genisoimage");
  FillSampleTree(src);
  RunPeer("genisoimage -quiet -udf -o " + ShellQuote(image) + " " + ShellQuote(src));
  return image;
}

std::string MakeEngineImage(const ScratchDir &dir) {
  const std::string src = dir / "src", image = dir / "engine.iso";
  FillSampleTree(src);
  // Needs no outside tool. AddPath and SaveAs are expected to return 0, but the path is returned
  // even when they fail.
  OrvekISOControl control;
  control.NewImage();
  for (const char *name : {"top.bin", "docs"})
    EXPECT_EQ(control.Root->AddPath((src + "/" + name).c_str(), nullptr), 0);
  EXPECT_EQ(control.SaveAs(image.c_str(), nullptr, 0), 0);
  return image;
}

std::string MakeTwoSessionCue(const ScratchDir &dir) {
  // Each session's volume: descriptors at 16-17, the root at 18, one file at
  // 19; the second's addresses count from where it starts on the disc (24).
  auto volume = [](const std::string &label, uint32_t base) {
    TinyIso iso(24 + base);
    iso.Primary(16, 18 + base, label);
    iso.Terminator(17);
    uint32_t at = 0;
    for (const Bytes &record : {TinyIso::Record(std::string(1, '\0'), 18 + base, 2048, true),
                                TinyIso::Record(std::string(1, '\1'), 18 + base, 2048, true),
                                TinyIso::Record(label + ".TXT;1", 19 + base, uint32_t(label.size()), false)}) {
      // The records are laid back to back in sector 18, each at the sum of the sizes of those
      // before it.
      iso.Put(18, at, record);
      at += uint32_t(record.size());
    }
    iso.Put(19, 0, Bytes(label.begin(), label.end()));
    return iso;
  };
  TinyIso first = volume("FIRST", 0), second = volume("SECOND", 24);
  WriteWholeFile(dir / "disc.bin", RawDataSectors(first.bytes, 0, 1) + RawDataSectors(second.bytes, 24, 1));
  // Track 2's INDEX 01 of 00:00:24 is frame 24, the sector where the second volume begins in
  // disc.bin.
  WriteWholeFile(dir / "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                                   "REM SESSION 02\nTRACK 02 MODE1/2352\nINDEX 01 00:00:24\n");
  return dir / "disc.cue";
}

std::map<std::string, uint32_t> PeerRootLbas(const std::string &image) {
  RequirePeer("isoinfo");
  std::map<std::string, uint32_t> lbas;
  std::istringstream listing(RunPeer("isoinfo -R -l -i " + ShellQuote(image)));
  bool inRoot = false;
  // Rows end "[ extent flags]  name".
  for (std::string line; std::getline(listing, line);) {
    if (line.rfind("Directory listing of ", 0) == 0) {
      // inRoot is on only under the root's listing header and turns off at any other header, so
      // names from subfolders are skipped.
      inRoot = line == "Directory listing of /";
      continue;
    }
    // Lines without a '[' before a ']' are skipped. The number after '[' is the extent, read by
    // strtoul past leading spaces: "[     25 02]  top.bin" gives 25 for top.bin.
    const size_t open = line.find('['), close = line.find(']');
    if (!inRoot || open == std::string::npos || close == std::string::npos || close < open)
      continue;
    std::string name = line.substr(close + 1);
    name.erase(0, name.find_first_not_of(' '));
    // Trailing spaces and a '\r' are trimmed so the names match the Rock Ridge names exactly.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
      name.pop_back();
    if (name.empty() || name == "." || name == "..")
      continue;
    lbas[name] = uint32_t(std::strtoul(line.c_str() + open + 1, nullptr, 10));
  }
  return lbas;
}

std::string MakePeerFloppy(const ScratchDir &dir) {
  RequirePeer("mkfs.fat");
  RequirePeer("mcopy");
  const std::string image = dir / "peer.img";
  const std::string files = dir / "peerfiles";
  std::filesystem::create_directories(files + "/Docs");
  WriteWholeFile(files + "/readme.txt", "read me\n");
  WriteWholeFile(files + "/Long File Name.html", std::string(3000, 'h'));
  WriteWholeFile(files + "/Docs/NOTE.TXT", "note\n");
  // -C creates the image file, whose size is given in KiB (1440), with the volume label PEERDISK.
  RunPeer("mkfs.fat -C -n PEERDISK " + ShellQuote(image) + " 1440 >/dev/null");
  // Runs inside the files folder so mcopy -s copies the bare names, and Docs with its contents,
  // into the floppy's root.
  RunPeer("cd " + ShellQuote(files) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + ShellQuote(image) +
          " readme.txt 'Long File Name.html' Docs ::/");
  return image;
}

void OpenDiscInDrive(MainWindowHarness &h, const char *drive) {
  // Every action whose text contains drive is triggered, and each gets a queued OK for the session
  // chooser. When none matches, the title assertion below fails.
  for (QAction *item : h.Form->OpenCDDVDDriver1->actions())
    if (item->text().contains(drive)) {
      h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); }); // its one session
      item->trigger();
    }
  // A failed ASSERT returns from this function, so ShowForUse is then skipped.
  ASSERT_TRUE(h.Form->windowTitle().contains("CD/DVD Disc")) << h.Form->windowTitle().toStdString();
  ShowForUse(h);
}

void ShowForUse(MainWindowHarness &h) {
  h.Form->resize(1000, 700);
  h.Form->show();
  QApplication::processEvents();
  // Clearing the modal record lets later checks see only the forms they caused.
  h.Ui.Modals.clear();
}

// DraggedData is pointed at the object, and Dropped is set to 1 so the form takes the drag as
// dropped. The unique_ptr owns the object.
ListDrag::ListDrag(TISOMakerForm &f) : form(f), data(new CImpIDataObject(&f, f.ListedFolder, true)) {
  form.DraggedData = data.get();
  form.DropSource->Dropped = 1;
}

// The destructor body runs before the data member is freed, so the form never keeps a pointer to a
// freed object.
ListDrag::~ListDrag() { form.DraggedData = nullptr; }

} // namespace testsupport
