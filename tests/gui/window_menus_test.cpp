// The main window's remaining menus and rules: the popups' enabling rules
// as tables, the About menu (About box, Help, web links), the layout
// handlers of the bars at several widths, and View with Notepad.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/about_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

// Opens a popup as a right click would, reads its items, closes it.
std::map<QString, bool> PopupStates(QMenu *menu, const std::vector<QAction *> &items) {
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  std::map<QString, bool> states;
  for (QAction *item : items)
    states[item->objectName()] = item->isEnabled();
  menu->hide();
  QApplication::processEvents();
  return states;
}

void SelectRow(TISOMakerForm &form, const QString &name) {
  form.ISOListView->clearSelection();
  const int row = int(testsupport::ShownNames(form).indexOf(name));
  ASSERT_GE(row, 0) << name.toStdString();
  form.ISOListView->setCurrentIndex(form.ISOListModel->index(row, 0));
  form.ISOListView->selectionModel()->select(form.ISOListModel->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// An image with a folder, a file, and a system file and folder as a
// builder leaves them.
void AddSample(MainWindowHarness &h, testsupport::ScratchDir &dir) {
  ::mkdir((dir / "folder").c_str(), 0755);
  ::mkdir((dir / "sysfolder").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "file.txt", "text inside\n");
  testsupport::WriteWholeFile(dir / "sysfile.txt", "system\n");
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
  h.Form->AddPathsToListedFolder({QString::fromStdString(dir / "folder"), QString::fromStdString(dir / "sysfolder"),
                                  QString::fromStdString(dir / "file.txt"),
                                  QString::fromStdString(dir / "sysfile.txt")});
  for (OrvekISONodeObject *child : h.Form->ImageControl->Root->Children)
    if (std::string(child->Name.GetData()).rfind("sys", 0) == 0)
      child->State |= NODE_STATE_SYSTEM;
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
}

} // namespace

TEST(PopupRules, ListPopupEnablesByTheFirstSelectedRow) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  AddSample(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  TISOMakerForm &form = *h.Form;
  const std::vector<QAction *> items = {form.View3, form.ViewwithNotepadexe1, form.Rename1, form.Delete1, form.Search2};
  // Rows: view, notepad, rename, delete, search.
  const struct {
    QString Row; // empty: no row selected
    bool View, Notepad, Rename, Delete, Search;
  } cases[] = {
      {"", false, false, false, false, true},           {"folder", true, false, true, true, true},
      {"file.txt", true, true, true, true, false},      {"sysfolder", true, false, false, false, true},
      {"sysfile.txt", true, true, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Row.toStdString());
    if (c.Row.isEmpty())
      form.ISOListView->clearSelection();
    else
      SelectRow(form, c.Row);
    auto states = PopupStates(form.ISOViewPopupMenu, items);
    EXPECT_EQ(states["View3"], c.View);
    EXPECT_EQ(states["ViewwithNotepadexe1"], c.Notepad);
    EXPECT_EQ(states["Rename1"], c.Rename);
    EXPECT_EQ(states["Delete1"], c.Delete);
    EXPECT_EQ(states["Search2"], c.Search);
    // The list's tool buttons are not left disabled by the popup.
    EXPECT_TRUE(form.ToolButton7->isEnabled());
    EXPECT_TRUE(form.ToolButton8->isEnabled());
  }
}

TEST(PopupRules, TreePopupKeepsTheRootAndSystemFolders) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  AddSample(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  TISOMakerForm &form = *h.Form;
  const struct {
    QString Path;
    bool Rename, Delete;
  } cases[] = {
      {"/", true, false},
      {"/folder", true, true},
      {"/sysfolder", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    ASSERT_TRUE(testsupport::ShowPath(form, c.Path));
    form.ISOTreeView->currentItem()->setSelected(true);
    auto states = PopupStates(form.ISOTreePopupMenu, {form.Rename2, form.Delete2});
    EXPECT_EQ(states["Rename2"], c.Rename);
    EXPECT_EQ(states["Delete2"], c.Delete);
  }
}

TEST(AboutMenu, AboutBoxHelpAndLinks) {
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  EXPECT_TRUE(form.AboutMenu->menuAction()->isVisible());
  for (QAction *item : {form.Help1, form.OnlineHelp1, form.ProductSupport1, form.HomePage1, form.About2})
    EXPECT_TRUE(form.AboutMenu->actions().contains(item)) << item->objectName().toStdString();

  QString version;
  h.Ui.ModalAnswers = {[&version](QDialog *dialog) {
    auto *about = dynamic_cast<TAboutForm *>(dialog);
    EXPECT_NE(about, nullptr);
    if (about == nullptr)
      return int(vcl::mrCancel);
    version = about->fcLabel1->text();
    EXPECT_EQ(about->fcLabel3->text(), "Orvek ISO Maker");
    QTest::mouseClick(about->BitBtn1, Qt::LeftButton);
    return int(vcl::mrNone);
  }};
  form.About2->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "AboutForm");
  EXPECT_EQ(h.Ui.Modals[0].Caption, "About Orvek ISO Maker");
  EXPECT_TRUE(version.startsWith("Version: ")) << version.toStdString();

  // No help file beside the test program: the README the program carries.
  form.Help1->trigger();
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 1u);
  const QString readme = h.Ui.OpenedDocuments[0];
  EXPECT_TRUE(readme.startsWith(QString::fromUtf8(form.TempFolder.GetData()))) << readme.toStdString();
  EXPECT_NE(testsupport::ReadWholeFile(readme.toStdString()).find("OrvekISO"), std::string::npos);

  // Web links lie under the program's reserved domain, or come from a
  // setting that names a web or mail address; nothing else is opened.
  for (QAction *item : {form.OnlineHelp1, form.HomePage1, form.WebPage1, form.ProductSupport1})
    item->trigger();
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 5u);
  for (size_t i = 1; i < 5; ++i)
    EXPECT_TRUE(QUrl(h.Ui.OpenedDocuments[i]).host().endsWith(".example") ||
                h.Ui.OpenedDocuments[i].startsWith("mailto:support@orvekiso.example"))
        << h.Ui.OpenedDocuments[i].toStdString();
  h.Store.WriteString(vcl::kSettingsKey, "HomePageAddress", "https://mirror.example/orvek/");
  h.Store.WriteString(vcl::kSettingsKey, "OnlineHelpAddress", "file:///etc/passwd");
  form.HomePage1->trigger();
  form.OnlineHelp1->trigger();
  EXPECT_EQ(h.Ui.OpenedDocuments[5], "https://mirror.example/orvek/");
  EXPECT_EQ(h.Ui.OpenedDocuments[6], "https://orvekiso.example/help/");

  // The language menu's last item, the translators' page, the same way.
  form.LanguageMenu->actions().last()->trigger();
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 8u);
  EXPECT_EQ(h.Ui.OpenedDocuments[7], "https://orvekiso.example/translate/");
}

TEST(BarLayout, PanelsAndFieldsFollowTheWidths) {
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  form.show();
  // The stored layout is restored once the message loop runs; let it come
  // first, so the widths below are the test's own.
  QApplication::processEvents();
  // The Explorer's combo is its bar's width less 252, at most 320; the
  // gauge the tool bar's less 472; the status bar's first panel the bar's
  // less 329 (so long hints are not cut at a fixed 350).
  int narrowCombo = 0, fullCombo = 0;
  for (int width : {900, 1100, 1400}) {
    form.resize(width, 640);
    // The Explorer list's share of the pane decides its bar's width.
    form.Splitter2->setSizes({width / 2, width / 2 - 40});
    QApplication::processEvents();
    SCOPED_TRACE(width);
    const int combo = std::clamp(form.ExploreToolBar->width() - 252, 0, 320);
    EXPECT_EQ(form.ExploreShellCombo->maximumWidth(), combo);
    EXPECT_EQ(form.CapabilityProgressBar->maximumWidth(), std::max(0, form.ISOToolBar->width() - 472));
    EXPECT_EQ(form.StatusPanels[0]->maximumWidth(), form.ISOStatusBar->width() - 329);
    EXPECT_EQ(form.width(), width); // nothing pushed the window wider
    (combo < 320 ? narrowCombo : fullCombo) += 1;
  }
  EXPECT_GT(narrowCombo, 0);
  EXPECT_GT(fullCombo, 0);
}

TEST(ViewWithNotepad, StartsTheViewerWithTheExtractedFileAsItsOneArgument) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  AddSample(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  TISOMakerForm &form = *h.Form;
  // A viewer named in the settings; it need not exist for the call to be seen.
  h.Store.WriteString(vcl::kSettingsKey, "TextViewer", "sh");
  SelectRow(form, "file.txt");
  form.ViewwithNotepadexe1->trigger();
  ASSERT_EQ(h.Ui.StartedPrograms.size(), 1u);
  const QStringList started = h.Ui.StartedPrograms[0];
  ASSERT_EQ(started.size(), 2);
  EXPECT_TRUE(started[0].endsWith("/sh"));
  EXPECT_EQ(started[1], QString::fromUtf8(form.TempFolder.GetData()) + "/file.txt");
  EXPECT_EQ(testsupport::ReadWholeFile(started[1].toStdString()), "text inside\n");
  // A folder row starts nothing.
  SelectRow(form, "folder");
  form.ViewwithNotepadexe1->trigger();
  EXPECT_EQ(h.Ui.StartedPrograms.size(), 1u);
}
