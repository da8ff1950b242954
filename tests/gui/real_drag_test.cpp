// Drags as a person makes them: under a real X server (Xvfb) xdotool presses
// the mouse on a row of the image list (data image or floppy) or of a search
// window, moves slowly and lets go over the Explorer pane, over a folder row
// or over a second running instance of the program. The files arrive
// byte-equal; Escape during the drag extracts nothing. Each test runs itself
// again under an X server of its own with the xcb platform.
// thread lane: the test, run again under Xvfb, opens and searches images, which starts threads.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "engine/image/Torvekisoobject.h"
#include "authoring/diskimage/Torvekfatimage.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/temp_path_override.h"
#include "support/x_server.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::TempPathOverride;

constexpr char kUnderXvfb[] = "ORVEK_REAL_DRAG_UNDER_XVFB";
// Wide enough for two main windows side by side.
constexpr char kScreen[] = "2200x1000x24";
// Where the second instance's window is put.
constexpr int kSecondX = 1100;

// The names in a folder.
std::vector<std::string> ListFolder(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

bool UnderXvfb() { return std::getenv(kUnderXvfb) != nullptr; }

std::string SelfPath() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  return std::string(self, n > 0 ? size_t(n) : 0);
}

// Runs the current test again in a process of its own under Xvfb and fails
// with its output when it fails there.
void RunUnderXvfb() {
  testsupport::RequirePeer("Xvfb");
  testsupport::RequirePeer("xdotool");
  if (::testing::Test::HasFatalFailure())
    return;
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kUnderXvfb, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  // The window system's session-bus library keeps a buffer to the end of
  // the process; that is not ours to find in a leak check.
  ScratchDir scratch;
  testsupport::WriteWholeFile(scratch / "leaks.supp", "leak:libdbus-1.so\n");
  QString leakOptions = env.value("LSAN_OPTIONS");
  leakOptions +=
      QString(leakOptions.isEmpty() ? "" : ":") + "suppressions=" + QString::fromStdString(scratch / "leaks.supp");
  env.insert("LSAN_OPTIONS", leakOptions);
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  run.start("sh", {"-c", QString::fromStdString(testsupport::UnderOwnXServer(
                             testsupport::ShellQuote(SelfPath()) + " " + testsupport::ShellQuote(filter), kScreen))});
  ASSERT_TRUE(run.waitForStarted());
  // Not a time limit on the work: a hung drag must fail, not stall the suite.
  run.waitForFinished(300000);
  const QByteArray output = run.readAll();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Serves events until done() holds or a generous time has passed.
// done() is asked once per turn, and its last answer is the result: a
// condition that acts (moves a window) must not be asked once more after
// it held.
bool WaitFor(const std::function<bool()> &done, int milliseconds = 60000) {
  QDeadlineTimer deadline(milliseconds);
  for (;;) {
    if (done())
      return true;
    if (deadline.hasExpired())
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Text output of one xdotool run; empty when it failed.
QString Xdotool(const QStringList &arguments) {
  QProcess tool;
  tool.start("xdotool", arguments);
  tool.waitForFinished(60000);
  return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString();
}

// A drag by xdotool from one screen point to another: button down, a slow
// move in small steps, button up (or Escape first, with cancel). It runs
// beside this process, whose event loop must go on meanwhile.
class MouseDrag {
public:
  // How the drag ends: let go, Escape then let go, or the button still held.
  enum End { kDrop, kCancel, kHold };
  MouseDrag(QPoint from, QPoint to, End end = kDrop) {
    QStringList args{
        "mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3", "mousedown", "1",
        "sleep",     "0.3"};
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) {
      const QPoint at = from + (to - from) * i / kSteps;
      args << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
           << "0.05";
    }
    // A hand at rest still moves a little: the last positions reach the
    // drop target even when a slow source held back one sent while it
    // waited for the target's answer to the one before.
    for (const int dx : {1, 0, 1, 0})
      args << "sleep"
           << "0.2"
           << "mousemove" << QString::number(to.x() + dx) << QString::number(to.y());
    args << "sleep"
         << "0.5";
    if (end == kCancel)
      args << "key"
           << "Escape"
           << "sleep"
           << "0.5";
    if (end != kHold)
      args << "mouseup"
           << "1";
    tool_.start("xdotool", args);
    EXPECT_TRUE(tool_.waitForStarted());
  }
  ~MouseDrag() {
    if (tool_.state() != QProcess::NotRunning) {
      tool_.kill();
      tool_.waitForFinished();
    }
  }
  bool Finished() const { return tool_.state() == QProcess::NotRunning; }
  int ExitCode() const { return tool_.exitCode(); }

private:
  QProcess tool_;
};

// A window over an image the engine saved (top.bin, docs/readme.txt,
// docs/deep/leaf.dat), or over a floppy made by mkfs.fat and mcopy
// (readme.txt, "Long File Name.html", Docs/NOTE.TXT), placed at the
// screen's top left and shown.
struct ShownImage {
  ScratchDir dir, temp, explorer;
  TempPathOverride tempPath{temp.path()};
  bool floppy;
  std::string image;
  MainWindowHarness h;
  explicit ShownImage(bool floppyImage = false)
      : floppy(floppyImage), image(floppy ? testsupport::MakePeerFloppy(dir) : testsupport::MakeEngineImage(dir)) {
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
    h.Form->setGeometry(0, 0, 1000, 900);
    h.Form->show();
    EXPECT_TRUE(WaitFor([&] { return h.Form->windowHandle() && h.Form->windowHandle()->isExposed(); }));
    QApplication::processEvents();
    testsupport::ShowExplorerFolder(*h.Form, explorer.path(), 0);
  }
  std::string Source(const std::string &name) const { return dir / ((floppy ? "peerfiles/" : "src/") + name); }
  QTreeView *List() const { return floppy ? static_cast<QTreeView *>(h.Form->DIListView) : h.Form->ISOListView; }
  int Row(const QString &name) {
    QAbstractItemModel *model = List()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row, 0).data().toString() == name)
        return row;
    return -1;
  }
  // The middle of a list row, in the list's viewport.
  QPoint RowPoint(const QString &name) { return List()->visualRect(List()->model()->index(Row(name), 0)).center(); }
  QPoint GlobalRowPoint(const QString &name) { return List()->viewport()->mapToGlobal(RowPoint(name)); }
  // Empty space low in the Explorer list.
  QPoint ExplorerPoint() {
    QWidget *viewport = h.Form->ExploreShellList->viewport();
    return viewport->mapToGlobal(QPoint(40, viewport->height() - 10));
  }
  // The temp folders in the temp path other than the window's own.
  int DragFoldersMade() {
    int count = 0;
    for (const std::string &entry : ListFolder(temp.path()))
      count += entry.rfind("OrvekISO_", 0) == 0 && temp / entry != h.Form->TempFolder.GetData();
    return count;
  }
};

// Escape during a drag of the first row extracts nothing anywhere; then
// each row, dragged onto the Explorer pane, is extracted straight into its
// folder by the progress dialog.
void DragRowsOntoTheExplorerPane(ShownImage &s, const std::vector<const char *> &rows) {
  {
    MouseDrag drag(s.GlobalRowPoint(rows.front()), s.ExplorerPoint(), MouseDrag::kCancel);
    ASSERT_TRUE(WaitFor([&] { return drag.Finished(); }));
    EXPECT_EQ(drag.ExitCode(), 0);
  }
  WaitFor([] { return false; }, 500);
  EXPECT_TRUE(s.h.Ui.Modals.empty());
  EXPECT_EQ(s.DragFoldersMade(), 0);
  EXPECT_TRUE(ListFolder(s.explorer.path()).empty());
  for (const char *name : rows) {
    s.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    MouseDrag drag(s.GlobalRowPoint(name), s.ExplorerPoint());
    ASSERT_TRUE(WaitFor([&] { return drag.Finished() && access((s.explorer / name).c_str(), F_OK) == 0; })) << name;
  }
}

TEST(RealDrag, ListRowsOntoTheExplorerPaneArriveByteEqual) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  ShownImage s;
  DragRowsOntoTheExplorerPane(s, {"top.bin", "docs"});
  if (HasFatalFailure())
    return;
  EXPECT_EQ(ReadWholeFile(s.explorer / "top.bin"), ReadWholeFile(s.Source("top.bin")));
  EXPECT_EQ(ReadWholeFile(s.explorer / "docs/readme.txt"), ReadWholeFile(s.Source("docs/readme.txt")));
  EXPECT_EQ(ReadWholeFile(s.explorer / "docs/deep/leaf.dat"), ReadWholeFile(s.Source("docs/deep/leaf.dat")));
  ASSERT_EQ(s.h.Ui.Modals.size(), 2u);
  EXPECT_EQ(s.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  EXPECT_EQ(s.DragFoldersMade(), 0);
}

// The second instance runs the program itself, with the same image, at the
// same size as this window, to the right of it.
class SecondInstance {
public:
  SecondInstance(const ShownImage &s, const ScratchDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("ORVEK_REGISTRY", QString::fromStdString(home / "registry"));
    env.insert("TMPDIR", QString::fromStdString(s.temp.path()));
    process_.setProcessEnvironment(env);
    // The build folder: named by ctest, else the one this test lies in.
    std::string bin = SelfPath();
    bin = bin.substr(0, bin.rfind('/'));
    bin = std::getenv("ORVEK_BIN_DIR") ? std::getenv("ORVEK_BIN_DIR") : bin.substr(0, bin.rfind('/'));
    process_.start(QString::fromStdString(bin + "/gui/OrvekISO"), {QString::fromStdString(s.image)});
    EXPECT_TRUE(process_.waitForStarted());
    const QString pid = QString::number(process_.processId());
    // Its window once mapped, moved and sized like this one. The program may
    // still place its own window after the first move, and under load the
    // window found first may be one it replaces, so each try looks the
    // window up again and moves it again until it stays.
    EXPECT_TRUE(WaitFor([&] {
      window_ =
          Xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "Orvek ISO Maker"}).section('\n', 0, 0);
      if (window_.isEmpty())
        return false;
      const QString geometry = Xdotool({"getwindowgeometry", window_});
      if (geometry.contains(QString("Position: %1,0").arg(kSecondX)) && geometry.contains("1000x900")) {
        // Placed when it is still the window found, there, a moment later.
        const QString found = window_;
        WaitFor([] { return false; }, 300);
        return Xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "Orvek ISO Maker"})
                       .section('\n', 0, 0) == found &&
               Xdotool({"getwindowgeometry", found}) == geometry;
      }
      Xdotool({"windowmove", window_, QString::number(kSecondX), "0", "windowsize", window_, "1000", "900"});
      WaitFor([] { return false; }, 200);
      return false;
    }));
  }
  ~SecondInstance() {
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  qint64 Pid() const { return process_.processId(); }

private:
  QProcess process_;
  QString window_;
};

// Drags from one point to another until arrived() holds: the other window
// may still be laying itself out, so a drag that brought nothing is made
// again, up to three times. With overTarget the button is let go only once
// this window shows the drop target under the pointer, as a person waits
// for the highlight: a slow source may not have passed on the last moves.
bool DragUntil(QPoint from, QPoint to, const std::function<bool()> &arrived,
               const std::function<bool()> &overTarget = nullptr) {
  for (int attempt = 0; attempt < 3 && !arrived(); ++attempt) {
    if (!overTarget) {
      MouseDrag drag(from, to);
      WaitFor([&] { return drag.Finished() && arrived(); }, 30000);
      continue;
    }
    {
      MouseDrag press(from, to, MouseDrag::kHold);
      WaitFor([&] { return press.Finished(); });
    }
    int dx = 1;
    WaitFor(
        [&] {
          if (overTarget())
            return true;
          Xdotool({"mousemove", QString::number(to.x() + dx), QString::number(to.y())});
          dx ^= 1;
          WaitFor([] { return false; }, 200);
          return false;
        },
        30000);
    Xdotool({"mouseup", "1"});
    WaitFor(arrived, 30000);
  }
  return arrived();
}

TEST(RealDrag, FromASecondInstanceOntoTheExplorerPaneAndTheImage) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  ShownImage s;
  ScratchDir home;
  // The second window shows the same rows at the same places, moved right.
  const QPoint topBin = s.GlobalRowPoint("top.bin") + QPoint(kSecondX, 0);
  const QPoint docs = s.GlobalRowPoint("docs") + QPoint(kSecondX, 0);
  SecondInstance second(s, home);
  ASSERT_FALSE(::testing::Test::HasFailure());

  // Onto this window's Explorer pane: the other process's files are copied
  // by the pane from the folder that process extracted them into.
  ASSERT_TRUE(
      DragUntil(topBin, s.ExplorerPoint(), [&] { return access((s.explorer / "top.bin").c_str(), F_OK) == 0; }));
  EXPECT_EQ(ReadWholeFile(s.explorer / "top.bin"), ReadWholeFile(s.Source("top.bin")));
  EXPECT_TRUE(s.h.Ui.Modals.empty()); // nothing was extracted here

  // Onto a folder row of this window's image: the files come in the private
  // format, this window takes the other's extraction folder over and adds
  // the files from it.
  OrvekISONodeTree *box = nullptr;
  ASSERT_EQ(s.h.Form->AddFolderNode(s.h.Form->ListedFolder, "box", &box), 0);
  s.h.Form->RefreshList();
  QApplication::processEvents();
  const QPoint boxRow = s.GlobalRowPoint("box");
  const int boxIndex = s.Row("box");
  ASSERT_TRUE(DragUntil(
      docs, boxRow, [&] { return box->FindChild("docs") != nullptr; },
      [&] { return s.h.Form->IsDropHighlighted(boxIndex); }));
  ASSERT_EQ(s.h.Form->DragFolders.GetCount(), 1);
  const std::string handed = s.h.Form->DragFolders[0].GetData();
  EXPECT_EQ(handed.rfind(s.temp / "OrvekISO_", 0), 0u) << handed;
  EXPECT_EQ(ReadWholeFile(handed + "/docs/readme.txt"), ReadWholeFile(s.Source("docs/readme.txt")));
  EXPECT_EQ(ReadWholeFile(handed + "/docs/deep/leaf.dat"), ReadWholeFile(s.Source("docs/deep/leaf.dat")));
  auto *added = static_cast<OrvekISONodeTree *>(box->FindChild("docs"));
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->FindChild("readme.txt"), nullptr);
  // The folder goes when this window closes.
  delete s.h.Form;
  s.h.Form = nullptr;
  struct stat st;
  EXPECT_NE(lstat(handed.c_str(), &st), 0);
}

// Answers as the harness does, but a message box only once the drag out of
// view is over and the window system has freed its data: a person reads
// the box while the drop target gives up waiting for the files.
struct BoxReadWhileTheDragEnds : testsupport::ScriptedUi {
  QWidget *view;
  explicit BoxReadWhileTheDragEnds(QWidget *v) : view(v) {}
  int AnswerMessageBox(const vcl::MessageBoxCall &call) override {
    WaitFor([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return view->findChildren<QDrag *>().isEmpty();
    });
    return ScriptedUi::AnswerMessageBox(call);
  }
};

// A file whose read fails (the image cut in front of its data), dragged onto
// another program: a second instance's Explorer pane, then a folder row of
// its image. The error names the file and is shown after the drop; the
// window lives on, and nothing reaches the other program.
TEST(RealDrag, AFileThatFailsToReadOntoASecondInstance) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  ShownImage s;
  ScratchDir home;
  const QPoint pane = s.ExplorerPoint() + QPoint(kSecondX, 0);
  const QPoint docs = s.GlobalRowPoint("docs") + QPoint(kSecondX, 0);
  // The other window opens the image whole; this one's reads of the file fail after.
  SecondInstance second(s, home);
  ASSERT_FALSE(::testing::Test::HasFailure());
  OrvekISONodeObject *top = s.h.Form->ImageControl->Root->FindChild("top.bin");
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(truncate(s.image.c_str(), off_t(top->StartSector) * 2048), 0);
  BoxReadWhileTheDragEnds ui(s.List());
  for (const QPoint &target : {pane, docs}) {
    ui.MessageBoxes.clear();
    ui.ModalAnswers = {testsupport::WaitForModalResult};
    ASSERT_TRUE(DragUntil(s.GlobalRowPoint("top.bin"), target, [&] { return !ui.MessageBoxes.empty(); }));
    EXPECT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_TRUE(ui.MessageBoxes[0].Text.contains("top.bin")) << ui.MessageBoxes[0].Text.toStdString();
    EXPECT_EQ(ui.Modals.back().Name, "ISOExtractNotifyForm");
  }
  EXPECT_EQ(access((home / "top.bin").c_str(), F_OK), -1);
  // The window still answers: the file's row is selected and the list kept.
  EXPECT_TRUE(s.h.Form->ISOListView->isVisible());
  EXPECT_GE(s.Row("top.bin"), 0);
}

TEST(RealDrag, DiskImageRowsOntoTheExplorerPaneAndIntoTheirOwnFolders) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  for (const char *tool : {"mkfs.fat", "mcopy", "mdir"})
    testsupport::RequirePeer(tool);
  ShownImage s(true);
  ASSERT_EQ(s.h.Form->GetImageMode(), 1);
  DragRowsOntoTheExplorerPane(s, {"readme.txt", "Docs"});
  if (HasFatalFailure())
    return;
  EXPECT_EQ(ReadWholeFile(s.explorer / "readme.txt"), ReadWholeFile(s.Source("readme.txt")));
  EXPECT_EQ(ReadWholeFile(s.explorer / "Docs/NOTE.TXT"), ReadWholeFile(s.Source("Docs/NOTE.TXT")));
  ASSERT_EQ(s.h.Ui.Modals.size(), 2u);
  EXPECT_EQ(s.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  EXPECT_EQ(s.DragFoldersMade(), 0);
  EXPECT_FALSE(s.h.Form->DiskImageControl->Modified);
  // A row dragged onto a folder row of the same list moves there.
  OrvekDIObject *docs = s.h.Form->DiskImageControl->Root->FindChild("Docs");
  ASSERT_NE(docs, nullptr);
  {
    MouseDrag drag(s.GlobalRowPoint("Long File Name.html"), s.GlobalRowPoint("Docs"));
    ASSERT_TRUE(WaitFor([&] { return drag.Finished() && docs->FindChild("Long File Name.html") != nullptr; }));
  }
  EXPECT_EQ(s.h.Form->DiskImageControl->Root->FindChild("Long File Name.html"), nullptr);
  s.h.Ui.ModalAnswers.push_back(testsupport::RunSaveToEnd);
  s.h.Form->Save1->trigger();
  EXPECT_EQ(testsupport::Mtools("mcopy", s.image, "'::/Docs/Long File Name.html' -"),
            ReadWholeFile(s.Source("Long File Name.html")));
  EXPECT_EQ(testsupport::FatPeerPaths(s.image),
            (std::set<std::string>{"/readme.txt", "/Docs/", "/Docs/NOTE.TXT", "/Docs/Long File Name.html"}));
}

TEST(RealDrag, SearchResultsOntoTheExplorerPane) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  ShownImage s;
  s.h.Form->ToolButton38->click();
  ASSERT_EQ(s.h.Form->SearchForms.GetCount(), 1);
  TISOMakerSearch *window = s.h.Form->SearchForms[0];
  // Beside the main window, so that the pane stays in sight.
  window->move(1050, 0);
  window->show();
  ASSERT_TRUE(WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  QTest::keyClicks(window->NameEdit, "*.*");
  QTest::mouseClick(window->StartBtn, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !window->Running(); }));
  SearchResultItem *leaf = nullptr;
  for (SearchResultItem *row : window->Rows())
    if (row->text(0) == "leaf.dat")
      leaf = row;
  ASSERT_NE(leaf, nullptr);
  QApplication::processEvents();
  const QPoint from =
      window->ISOSearchListView->viewport()->mapToGlobal(window->ISOSearchListView->visualItemRect(leaf).center());
  s.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  {
    MouseDrag drag(from, s.ExplorerPoint());
    ASSERT_TRUE(WaitFor([&] { return drag.Finished() && access((s.explorer / "leaf.dat").c_str(), F_OK) == 0; }));
  }
  EXPECT_EQ(ReadWholeFile(s.explorer / "leaf.dat"), ReadWholeFile(s.Source("docs/deep/leaf.dat")));
  ASSERT_EQ(s.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(s.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  EXPECT_EQ(s.DragFoldersMade(), 0);
  window->close();
}

TEST(RealDrag, DiskImageRowsFromASecondInstance) {
  if (!UnderXvfb())
    return RunUnderXvfb();
  for (const char *tool : {"mkfs.fat", "mcopy", "mdir"})
    testsupport::RequirePeer(tool);
  ShownImage s(true);
  ScratchDir home;
  const QPoint readme = s.GlobalRowPoint("readme.txt") + QPoint(kSecondX, 0);
  SecondInstance second(s, home);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // Onto this window's Explorer pane, as file URLs from the other process.
  ASSERT_TRUE(
      DragUntil(readme, s.ExplorerPoint(), [&] { return access((s.explorer / "readme.txt").c_str(), F_OK) == 0; }));
  EXPECT_EQ(ReadWholeFile(s.explorer / "readme.txt"), ReadWholeFile(s.Source("readme.txt")));
  EXPECT_TRUE(s.h.Ui.Modals.empty());
  // Onto a folder row of this window's floppy: the private format, whose
  // extraction folder this window takes over.
  OrvekDIObject *docs = s.h.Form->DiskImageControl->Root->FindChild("Docs");
  ASSERT_NE(docs, nullptr);
  ASSERT_TRUE(DragUntil(
      readme, s.GlobalRowPoint("Docs"), [&] { return docs->FindChild("readme.txt") != nullptr; },
      [&] { return s.h.Form->DIDropHighlight == docs; }));
  ASSERT_EQ(s.h.Form->DragFolders.GetCount(), 1);
  const std::string handed = s.h.Form->DragFolders[0].GetData();
  EXPECT_EQ(handed.rfind(s.temp / "OrvekISO_", 0), 0u) << handed;
  s.h.Ui.ModalAnswers.push_back(testsupport::RunSaveToEnd);
  s.h.Form->Save1->trigger();
  EXPECT_EQ(testsupport::Mtools("mcopy", s.image, "::/Docs/readme.txt -"), ReadWholeFile(s.Source("readme.txt")));
  delete s.h.Form;
  s.h.Form = nullptr;
  struct stat st;
  EXPECT_NE(lstat(handed.c_str(), &st), 0);
}

} // namespace
