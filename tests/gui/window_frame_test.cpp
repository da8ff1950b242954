// The windows' frames: the main window comes back where it was and never
// larger than the screen whatever the settings say, message boxes are wide
// enough for their captions, and the program's caption names it once.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/x_server.h"

namespace {

using testsupport::ShellQuote;

const QString kKey = "SOFTWARE\\OrvekISO";

// A main window made the way the program makes it, over stored settings,
// shown and given the time to take its stored layout.
struct StoredWindow {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  TISOMakerForm *form = nullptr;
  explicit StoredWindow(const std::map<QString, uint32_t> &values) {
    for (const auto &[name, number] : values)
      store.Keys[kKey][name].Number = number;
    form = vcl::CreateForm<TISOMakerForm>();
    form->show();
    for (int i = 0; i < 10; ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ~StoredWindow() { delete form; }
  uint32_t Stored(const QString &name) { return store.Keys[kKey][name].Number; }
};

TEST(WindowFrame, HostileStoredSizesAndPlacesStayOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *what;
    uint32_t left, top, width, height;
  } cases[] = {
      {"largest sizes", 10, 10, 0x7fffffffu, 0x7fffffffu},
      {"sizes that are negative as signed numbers", 0, 0, 0xffffffffu, 0x80000000u},
      {"a place far right and below", 60000, 60000, 400, 300},
      {"a place left of and above every screen", 0xffff0000u, 0xfffffff0u, 400, 300},
  };
  for (const auto &c : cases) {
    StoredWindow w({{"Main_Left", c.left}, {"Main_Top", c.top}, {"Main_Width", c.width}, {"Main_Height", c.height}});
    const QRect frame = w.form->frameGeometry();
    EXPECT_TRUE(area.contains(w.form->geometry().topLeft())) << c.what;
    EXPECT_LE(w.form->width(), area.width()) << c.what;
    EXPECT_LE(w.form->height(), area.height()) << c.what;
    EXPECT_GE(frame.left(), area.left()) << c.what;
    EXPECT_GE(frame.top(), area.top()) << c.what;
  }
}

TEST(WindowFrame, StoredPlaceAndSizeComeBackUnchanged) {
  // Saved at the end of one run, restored at the start of the next, for
  // three runs: the window neither moves nor grows.
  std::map<QString, uint32_t> values{{"Main_Left", 40}, {"Main_Top", 30}, {"Main_Width", 640}, {"Main_Height", 480}};
  for (int run = 0; run < 3; ++run) {
    StoredWindow w(values);
    EXPECT_EQ(w.form->pos(), QPoint(40, 30)) << "run " << run;
    EXPECT_EQ(w.form->size(), QSize(640, 480)) << "run " << run;
    delete w.form;
    w.form = nullptr;
    for (const auto &[name, number] : values)
      EXPECT_EQ(w.Stored(name), number) << name.toStdString() << " after run " << run;
  }
}

// Shows a real message box (no scripted answers), looks at it, and closes
// it with a click on its button.
struct ShownBox {
  int width = 0, answer = 0;
  QString title;
  ShownBox(const QString &text, const QString &caption, vcl::Buttons buttons, const char *picture) {
    const testsupport::ShownMessageBox shown =
        testsupport::AnswerShownMessageBox([&] { answer = vcl::MessageBox(nullptr, text, caption, buttons); }, picture);
    width = shown.Width;
    title = shown.Title;
  }
};

TEST(WindowFrame, MessageBoxesAreWideEnoughForTheirCaptions) {
  const struct {
    const char *text, *caption;
    vcl::Buttons buttons;
    const char *picture;
  } cases[] = {
      {"OK", "ERROR", vcl::Buttons::Ok, "message-box-short-text.png"},
      {"The disc has been erased.", "Information", vcl::Buttons::Ok, "message-box-information.png"},
      {"X", "Ein ziemlich langer Titel einer Meldung", vcl::Buttons::YesNo, "message-box-long-caption.png"},
  };
  for (const auto &c : cases) {
    ShownBox box(c.text, c.caption, c.buttons, c.picture);
    EXPECT_EQ(box.title, c.caption);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The caption and three title-bar buttons of at least 24 pixels each.
    EXPECT_GE(box.width, QFontMetrics(bold).horizontalAdvance(c.caption) + 3 * 24) << c.caption;
    EXPECT_NE(box.answer, vcl::IDCANCEL) << c.caption;
  }
}

// The command that runs the windowed program, over the given settings
// file, under `script` (which starts it as "$0") on an X server of its own.
// What the program says on its error stream shows in the output.
std::string ProgramUnderOwnXServer(const testsupport::ScratchDir &dir, const std::string &script) {
  return testsupport::UnderOwnXServer("cd " + ShellQuote(dir.path()) + " && HOME=" + ShellQuote(dir.path()) +
                                      " ORVEK_REAL_DRIVES=0 ORVEK_REGISTRY=" + ShellQuote(dir / "registry") +
                                      " QT_QPA_PLATFORM=xcb sh -c " + ShellQuote("exec 2>&1; " + script) + " " +
                                      ShellQuote(testsupport::BuiltProgramPath("/gui/OrvekISO")));
}

// The head of a shell loop that goes on while the process whose id is in
// the shell variable named `pid` runs, for at most `seconds`: the waits are
// bounded in time rather than in rounds, since each round is slower on a
// loaded machine, and end as soon as the process has ended.
std::string WhileRunning(const std::string &pid, int seconds) {
  return "end=$(($(date +%s) + " + std::to_string(seconds) + ")); while kill -0 $" + pid +
         " 2>/dev/null && [ $(date +%s) -lt $end ]; do ";
}

TEST(WindowFrame, TheProgramsCaptionNamesItOnceAndHostileSettingsKeepItOnTheScreen) {
  for (const char *tool : {"Xvfb", "xwininfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "registry", "[SOFTWARE\\\\OrvekISO]\nMain_Left=d:10\nMain_Top=d:10\n"
                                                "Main_Width=d:2147483647\nMain_Height=d:60000\n");
  // The program runs until its window is mapped and has taken the stored
  // layout, which a loaded machine may delay (the layout is applied once
  // the message loop runs); then xwininfo reads the window's caption and
  // size and the program is stopped.
  const std::string script =
      "\"$0\" & pid=$!; " + WhileRunning("pid", 180) +
      "xwininfo -root -tree | grep -q 'Orvek ISO Maker' && break; sleep 0.1; done; " + WhileRunning("pid", 180) +
      "w=$(xwininfo -name 'Orvek ISO Maker - New image file' 2>/dev/null | awk '/Width:/{print $2}'); "
      "[ -n \"$w\" ] && [ \"$w\" -le 1280 ] && break; sleep 0.1; done; sleep 0.2; "
      "rc=0; kill -0 $pid 2>/dev/null || { wait $pid; echo \"the program ended with status $?\"; rc=1; }; "
      "xwininfo -root -tree | grep -o '\"Orvek ISO Maker[^\"]*\"' | head -n 1; "
      "xwininfo -name 'Orvek ISO Maker - New image file' | grep -E 'Width|Height'; kill $pid 2>/dev/null; wait $pid; exit $rc";
  const std::string out = testsupport::RunPeer(ProgramUnderOwnXServer(dir, script));
  EXPECT_NE(out.find("\"Orvek ISO Maker - New image file\"\n"), std::string::npos) << out;
  std::smatch width, height;
  ASSERT_TRUE(std::regex_search(out, width, std::regex("Width: (\\d+)"))) << out;
  ASSERT_TRUE(std::regex_search(out, height, std::regex("Height: (\\d+)"))) << out;
  EXPECT_LE(std::stoi(width[1]), 1280) << out;
  EXPECT_LE(std::stoi(height[1]), 1024) << out;
}

// Started and closed (Alt+F4 to the window manager) three times over one
// settings file: the frame comes back where it was, and the stored place
// stays what it was at the start.
TEST(WindowFrame, ThreeStartsUnderAWindowManagerKeepTheSameFrame) {
  for (const char *tool : {"Xvfb", "xwininfo", "xdotool", "openbox"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "registry", "[SOFTWARE\\\\OrvekISO]\nMain_Left=d:100\nMain_Top=d:0\n"
                                                "Main_Width=d:800\nMain_Height=d:600\n");
  const std::string script =
      "openbox --sm-disable >/dev/null 2>&1 & wm=$!; " + WhileRunning("wm", 120) +
      "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; "
      "sleep 0.1; done; "
      "for run in 1 2 3; do \"$0\" & pid=$!; id=; " +
      WhileRunning("pid", 180) +
      "id=$(xdotool search --all --onlyvisible --pid $pid --name '^Orvek ISO Maker' | head -n 1); "
      "[ -n \"$id\" ] && break; sleep 0.1; done; "
      // The stored layout is applied once the message loop runs: the frame
      // is read when it has stayed put for a while.
      "prev=; for i in $(seq 60); do sleep 0.3; "
      // Windows are looked for among this run's own (the run before may
      // still be closing its own on a loaded machine), and a window found
      // while the program was still starting may be gone by now: it is
      // looked up again.
      "xwininfo -id $id >/dev/null 2>&1 || id=$(xdotool search --all --onlyvisible --pid $pid --name '^Orvek ISO Maker' | head -n 1); "
      // The window manager's frame is the client's parent: its place is the
      // client's less the client's place inside it.
      "cur=$(xwininfo -id $id 2>/dev/null | awk '/Absolute upper-left X/{ax=$4} /Absolute upper-left Y/{ay=$4} "
      "/Relative upper-left X/{rx=$4} /Relative upper-left Y/{ry=$4} /Width:/{w=$2} /Height:/{h=$2} "
      "END{print \"at \" ax-rx \",\" ay-ry \" client \" ax \",\" ay \" \" w \"x\" h}'); "
      "case \"$cur\" in *' x') prev=; continue;; esac; "
      "[ \"$cur\" = \"$prev\" ] && break; prev=$cur; done; echo \"frame $cur\"; "
      // Alt+F4 goes to the window manager as typed keys. Sent to the window
      // itself, the keys after the one that closes it fail on the gone
      // window and leave Alt held down for the next run.
      "xdotool windowactivate --sync $id key alt+F4; "
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; kill $pid 2>/dev/null; wait $pid; "
      "echo \"stored $(grep -E '^Main_(Left|Top)=' \"$ORVEK_REGISTRY\" | tr '\\n' ' ')\"; done; "
      "kill $wm; true";
  const std::string out = testsupport::RunPeer(ProgramUnderOwnXServer(dir, script));
  std::vector<std::string> frames, stored;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("frame ", 0) == 0)
      frames.push_back(line);
    if (line.rfind("stored ", 0) == 0)
      stored.push_back(line);
  }
  ASSERT_EQ(frames.size(), 3u) << out;
  ASSERT_EQ(stored.size(), 3u) << out;
  EXPECT_EQ(frames[0].rfind("frame at 100,0 client ", 0), 0u) << out;
  for (size_t run = 1; run < 3; ++run) {
    EXPECT_EQ(frames[run], frames[0]) << out;
    EXPECT_EQ(stored[run], stored[0]) << out;
  }
  EXPECT_EQ(stored[0], "stored Main_Left=d:100 Main_Top=d:0 ") << out;
}

// The Explorer pane's path box takes the tool bar's width less the room of
// its buttons, at most 320 pixels, at every window width.
TEST(WindowFrame, ExplorerPathBoxFollowsTheBarsWidth) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  std::unique_ptr<TISOMakerForm> form(vcl::CreateForm<TISOMakerForm>());
  form->show();
  bool widest = false, narrower = false;
  for (int width : {560, 640, 800, 1200}) {
    form->resize(width, 700);
    for (int i = 0; i < 10; ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int bar = form->ExploreToolBar->width();
    EXPECT_EQ(form->ExploreShellCombo->width(), std::min(320, std::max(0, bar - 252))) << width;
    widest |= form->ExploreShellCombo->width() == 320;
    narrower |= form->ExploreShellCombo->width() < 320 && form->ExploreShellCombo->width() > 70;
  }
  EXPECT_TRUE(widest);
  EXPECT_TRUE(narrower);
  testsupport::SaveShot(form.get(), "explorer-path-box.png");
  form->LoadLanguage("German");
  QApplication::processEvents();
  EXPECT_EQ(form->ExploreShellCombo->width(), std::min(320, std::max(0, form->ExploreToolBar->width() - 252)));
  testsupport::SaveShot(form.get(), "explorer-path-box-German.png");
}

} // namespace
