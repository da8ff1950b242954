// The search window: names with wildcards, text inside files (disk files
// and data inside a saved image, windows overlapping at their seams), date
// bounds, the result list's sort, rename and delete, Stop, the main window
// held still while a search runs, the windows closed before another image
// comes in, and their texts following a language switch. A search over
// 10,000 files is checked against what grep and find list in the source tree.
// thread lane: the search runs on a worker thread.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// The search window the list's tool button opened over the listed folder.
TISOMakerSearch *OpenFromList(TISOMakerForm &form) {
  const int before = form.SearchForms.GetCount();
  form.ToolButton38->click();
  EXPECT_EQ(form.SearchForms.GetCount(), before + 1);
  return form.SearchForms.GetCount() > before ? form.SearchForms[before] : nullptr;
}

void WaitDone(TISOMakerSearch *window) {
  QElapsedTimer clock;
  clock.start();
  while (window->Running() && clock.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(window->Running());
}

// Types the inputs and clicks Start; waits for the end.
void Search(TISOMakerSearch *window, const QString &name, const QString &text) {
  window->NameEdit->clear();
  window->TextEdit->clear();
  QTest::keyClicks(window->NameEdit, name);
  QTest::keyClicks(window->TextEdit, text);
  QTest::mouseClick(window->StartBtn, Qt::LeftButton);
  WaitDone(window);
}

// Each result as "location\name" with '/' separators, from the start folder.
std::set<std::string> Found(TISOMakerSearch *window) {
  std::set<std::string> paths;
  for (SearchResultItem *row : window->Rows()) {
    QString location = row->text(1);
    location.replace('\\', '/');
    if (!location.endsWith('/'))
      location += '/';
    paths.insert((location + row->text(0)).mid(1).toStdString());
  }
  return paths;
}

std::set<std::string> Lines(const std::string &text) {
  std::set<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.rfind("./", 0) == 0)
      line = line.substr(2);
    if (!line.empty())
      lines.insert(line);
    at = end + 1;
  }
  return lines;
}

// 10,000 files in 100 folders (two levels), some holding the marker text in
// different letter cases and at different places, and a few big files whose
// marker straddles the read windows or ends the file.
void MakeTenThousand(const std::string &root) {
  for (int group = 0; group < 10; ++group) {
    const std::string top = root + "/group" + std::to_string(group);
    ::mkdir(top.c_str(), 0755);
    for (int sub = 0; sub < 10; ++sub) {
      const std::string folder = top + "/part" + std::to_string(sub);
      ::mkdir(folder.c_str(), 0755);
      for (int n = 0; n < 100; ++n) {
        const int id = (group * 10 + sub) * 100 + n;
        std::string body = "file " + std::to_string(id) + "\n";
        if (id % 97 == 0)
          body += "the Needle-Marker is here\n";
        else if (id % 89 == 0)
          body = "NEEDLE-MARKER" + body;
        const char *extension = id % 3 == 0 ? ".txt" : id % 3 == 1 ? ".TXT" : ".dat";
        testsupport::WriteWholeFile(folder + "/f" + std::to_string(id) + extension, body);
      }
    }
  }
  const std::string big = root + "/big";
  ::mkdir(big.c_str(), 0755);
  const std::string marker = "needle-marker";
  auto at = [&](size_t offset, size_t size) {
    std::string body(size, '.');
    body.replace(offset, marker.size(), marker);
    return body;
  };
  testsupport::WriteWholeFile(big + "/disk-seam.bin", at(262144 - 5, 400000));
  testsupport::WriteWholeFile(big + "/image-seam.bin", at(131072 - 5, 200000));
  testsupport::WriteWholeFile(big + "/at-end.bin", at(300000 - marker.size(), 300000));
  testsupport::WriteWholeFile(big + "/nearly.bin", at(100, 1000).replace(100 + marker.size() - 1, 1, "X"));
}

} // namespace

TEST(SearchWindow, TenThousandFilesByNameAndTextAsFindAndGrepList) {
  for (const char *tool : {"grep", "find"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string source = dir / "source";
  ::mkdir(source.c_str(), 0755);
  MakeTenThousand(source);
  const std::set<std::string> grepped = Lines(RunPeer("cd " + ShellQuote(source) + " && grep -ril -F needle-marker ."));
  const std::set<std::string> named = Lines(RunPeer("cd " + ShellQuote(source) + " && find . -iname '*.txt'"));
  ASSERT_GT(grepped.size(), 100u);
  ASSERT_TRUE(grepped.count("big/disk-seam.bin") && grepped.count("big/image-seam.bin") &&
              grepped.count("big/at-end.bin"));
  ASSERT_FALSE(grepped.count("big/nearly.bin"));

  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  QStringList tops;
  for (int group = 0; group < 10; ++group)
    tops << QString::fromStdString(source + "/group" + std::to_string(group));
  tops << QString::fromStdString(source + "/big");
  form.AddPathsToListedFolder(tops);

  // Files still on disk.
  TISOMakerSearch *window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  Search(window, "", "Needle-Marker");
  EXPECT_EQ(Found(window), grepped);
  EXPECT_EQ(window->SearchStatusText->text(), QString("Found %1 files or directories").arg(grepped.size()));
  Search(window, "*.txt", "");
  EXPECT_EQ(Found(window), named);
  Search(window, "*.txt", "needle-MARKER");
  std::set<std::string> both;
  for (const std::string &path : grepped)
    if (named.count(path))
      both.insert(path);
  EXPECT_EQ(Found(window), both);
  window->close();
  QApplication::processEvents();

  // The same image saved and opened: the data now lies in the image.
  const std::string iso = dir / "ten-thousand.iso";
  form.ImageControl->RockRidge = 1;
  ASSERT_EQ(form.ImageControl->SaveAs(iso.c_str(), nullptr, 0), 0);
  ASSERT_TRUE(form.OpenImageByName(QString::fromStdString(iso)));
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  Search(window, "", "needle-marker");
  EXPECT_EQ(Found(window), grepped);
  Search(window, "*.TXT", "");
  EXPECT_EQ(Found(window), named);
}

namespace {

// A small image: folders "abc" and "docs" (with "inner"), files of known
// sizes, names and dates.
struct SmallImage {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  SmallImage() {
    for (const char *folder : {"abc", "docs", "docs/inner"})
      ::mkdir((dir / folder).c_str(), 0755);
    testsupport::WriteWholeFile(dir / "abcd", "four");
    testsupport::WriteWholeFile(dir / "Read.TXT", "some readable text");
    testsupport::WriteWholeFile(dir / "docs/notes.txt", "notes with the word abc");
    testsupport::WriteWholeFile(dir / "docs/Notes2.txt", "big " + std::string(5000, 'n'));
    testsupport::WriteWholeFile(dir / "docs/inner/deep.bin", "deep abc");
    EXPECT_TRUE(testsupport::ShowPath(*h.Form, "/"));
    h.Form->AddPathsToListedFolder({QString::fromStdString(dir / "abc"), QString::fromStdString(dir / "docs"),
                                    QString::fromStdString(dir / "abcd"), QString::fromStdString(dir / "Read.TXT")});
    EXPECT_TRUE(testsupport::ShowPath(*h.Form, "/"));
  }
  OrvekISONodeObject *Node(const char *path) {
    OrvekISONodeObject *node = h.Form->ImageControl->Root;
    for (const QString &part : QString(path).split('/', Qt::SkipEmptyParts)) {
      OrvekISONodeObject *next = nullptr;
      for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(node)->Children)
        if (QString::fromUtf8(child->Name.GetData()) == part)
          next = child;
      if (next == nullptr)
        return nullptr;
      node = next;
    }
    return node;
  }
};

} // namespace

TEST(SearchWindow, NamesTextsDatesAndSubFolders) {
  SmallImage image;
  TISOMakerForm &form = *image.h.Form;
  TISOMakerSearch *window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->LVPanel->isVisible()); // collapsed until a search starts
  EXPECT_EQ(window->ISOSearchPath->text(), "\\");

  const struct {
    QString Name, Text;
    bool SubFolders;
    std::set<std::string> Want;
  } cases[] = {
      // Everything below the start folder, never the folder itself.
      {"",
       "",
       true,
       {"abc", "docs", "abcd", "Read.TXT", "docs/inner", "docs/notes.txt", "docs/Notes2.txt", "docs/inner/deep.bin"}},
      {"", "", false, {"abc", "docs", "abcd", "Read.TXT"}},
      {"*.txt", "", true, {"Read.TXT", "docs/notes.txt", "docs/Notes2.txt"}},
      {"a?c", "", true, {"abc"}},
      // A text never finds folders, whatever the name.
      {"a*", "ABC", true, {}},
      {"", "ABC", true, {"docs/notes.txt", "docs/inner/deep.bin"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE((c.Name + "|" + c.Text).toStdString());
    window->SubFoldCheckBox->setChecked(c.SubFolders);
    Search(window, c.Name, c.Text);
    EXPECT_EQ(Found(window), c.Want);
  }
  EXPECT_TRUE(window->LVPanel->isVisible());

  // Dates: every node on 2020-01-01 12:00, one a day later; both bounds inclusive.
  const uint8_t day[6] = {120, 1, 1, 12, 0, 0}, later[6] = {120, 1, 2, 12, 0, 0};
  for (const char *path :
       {"abc", "docs", "abcd", "Read.TXT", "docs/inner", "docs/notes.txt", "docs/Notes2.txt", "docs/inner/deep.bin"})
    std::memcpy(image.Node(path)->Date, day, 6);
  std::memcpy(image.Node("docs/notes.txt")->Date, later, 6);
  window->SubFoldCheckBox->setChecked(true);
  window->AfterCheckBox->setChecked(true);
  window->AfterDate->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(12, 0, 0)));
  Search(window, "", "");
  EXPECT_EQ(Found(window), (std::set<std::string>{"docs/notes.txt"}));
  window->AfterCheckBox->setChecked(false);
  window->BeforeCheckBox->setChecked(true);
  window->BeforeDate->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0, 0)));
  Search(window, "*.txt", "");
  EXPECT_EQ(Found(window), (std::set<std::string>{"Read.TXT", "docs/Notes2.txt"}));

  // Reset collapses and clears.
  QTest::mouseClick(window->ResetBtn, Qt::LeftButton);
  EXPECT_FALSE(window->LVPanel->isVisible());
  EXPECT_TRUE(window->NameEdit->text().isEmpty());
  EXPECT_FALSE(window->BeforeCheckBox->isChecked());
  EXPECT_EQ(window->ISOSearchListView->topLevelItemCount(), 0);
}

TEST(SearchWindow, SortRenameAndDeleteOfResults) {
  SmallImage image;
  TISOMakerForm &form = *image.h.Form;
  TISOMakerSearch *window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  Search(window, "", "");
  auto names = [&] {
    QStringList shown;
    for (SearchResultItem *row : window->Rows())
      shown << row->text(0);
    return shown;
  };
  // "Size" twice: descending sizes, files before folders.
  QHeaderView *header = window->ISOSearchListView->header();
  const QPoint size(header->sectionViewportPosition(2) + 5, 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
  const QStringList sorted = names();
  EXPECT_EQ(sorted.mid(0, 5), (QStringList{"Notes2.txt", "notes.txt", "Read.TXT", "deep.bin", "abcd"}));
  for (int i = 5; i < sorted.size(); ++i)
    EXPECT_TRUE(QStringList({"abc", "docs", "inner"}).contains(sorted[i])) << sorted[i].toStdString();

  // F2 on a row: a sibling's name in another case is refused; a new one taken.
  auto selectRow = [&](const QString &name) {
    window->ISOSearchListView->clearSelection();
    for (SearchResultItem *row : window->Rows())
      if (row->text(0) == name) {
        window->ISOSearchListView->setCurrentItem(row);
        row->setSelected(true);
        return row;
      }
    return static_cast<SearchResultItem *>(nullptr);
  };
  auto rename = [&](const QString &from, const QString &to) {
    ASSERT_NE(selectRow(from), nullptr);
    QTest::keyClick(window->ISOSearchListView, Qt::Key_F2);
    QApplication::processEvents();
    auto *editor = window->ISOSearchListView->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, to);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The closed editor goes, so the next rename finds its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  window->show();
  QApplication::processEvents();
  rename("notes.txt", "NOTES2.TXT");
  ASSERT_EQ(image.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(image.h.Ui.MessageBoxes[0].Text, "NOTES2.TXT has already been existed!");
  EXPECT_TRUE(names().contains("notes.txt"));
  rename("inner", "renamed");
  EXPECT_TRUE(names().contains("renamed"));
  EXPECT_EQ(QString::fromUtf8(image.Node("docs/renamed")->Name.GetData()), "renamed");
  auto *treeItem =
      static_cast<QTreeWidgetItem *>(static_cast<OrvekISONodeTree *>(image.Node("docs/renamed"))->TreeItem);
  ASSERT_NE(treeItem, nullptr);
  EXPECT_EQ(treeItem->text(0), "renamed");

  // A second window over "docs"; deleting the folder row in the first takes
  // away the rows of everything inside it in both.
  ASSERT_TRUE(testsupport::ShowPath(form, "/docs"));
  TISOMakerSearch *other = OpenFromList(form);
  ASSERT_NE(other, nullptr);
  Search(other, "", "");
  EXPECT_EQ(Found(other),
            (std::set<std::string>{"docs/renamed", "docs/notes.txt", "docs/Notes2.txt", "docs/renamed/deep.bin"}));
  ASSERT_NE(selectRow("docs"), nullptr);
  QTest::keyClick(window->ISOSearchListView, Qt::Key_Delete);
  EXPECT_EQ(names(), (QStringList{"Read.TXT", "abcd", "abc"}));
  EXPECT_EQ(other->ISOSearchListView->topLevelItemCount(), 0);
  EXPECT_EQ(image.Node("docs"), nullptr);
}

TEST(SearchWindow, MainWindowHeldWhileSearchingAndNewImageClosesTheWindows) {
  SmallImage image;
  TISOMakerForm &form = *image.h.Form;
  TISOMakerSearch *window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window->StartBtn, Qt::LeftButton);
  // From Start until the end is handled the image cannot be edited and the
  // window does not close.
  EXPECT_FALSE(form.ISOViewerGroup->isEnabled());
  EXPECT_FALSE(form.menuBar()->isEnabled());
  EXPECT_FALSE(window->close());
  WaitDone(window);
  EXPECT_TRUE(form.ISOViewerGroup->isEnabled());
  EXPECT_TRUE(form.menuBar()->isEnabled());

  // A language switch retranslates the open window.
  form.LoadLanguage("German");
  EXPECT_EQ(window->StartBtn->text(), "Starten");
  EXPECT_EQ(window->windowTitle(), "Suchen ...");
  form.LoadLanguage("English");

  // A new image stops a running search and closes every search window.
  OpenFromList(form);
  QTest::mouseClick(window->StartBtn, Qt::LeftButton);
  form.ImageControl->SetModified(0); // no save question
  form.New2->trigger();
  EXPECT_EQ(form.SearchForms.GetCount(), 0);
  EXPECT_TRUE(form.ISOViewerGroup->isEnabled());
}

// A file row or no node opens nothing; the tree's Search takes its folder.
TEST(SearchWindow, EntryPoints) {
  SmallImage image;
  TISOMakerForm &form = *image.h.Form;
  form.ISOListView->setCurrentIndex(form.ISOListModel->index(int(testsupport::ShownNames(form).indexOf("abcd")), 0));
  form.Search2->trigger();
  EXPECT_EQ(form.SearchForms.GetCount(), 0);
  ASSERT_TRUE(testsupport::ShowPath(form, "/docs"));
  form.ToolButton37->click();
  ASSERT_EQ(form.SearchForms.GetCount(), 1);
  EXPECT_EQ(form.SearchForms[0]->ISOSearchPath->text(), "\\docs");
  form.SearchForms[0]->close();
  // A closed window frees itself from the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.SearchForms.GetCount(), 0);
}

// The result popup's rules, opening a result's folder and viewing a file,
// and choosing another start folder through the folder chooser.
TEST(SearchWindow, PopupViewAndFolderChooser) {
  SmallImage image;
  TISOMakerForm &form = *image.h.Form;
  image.Node("abcd")->State |= NODE_STATE_SYSTEM;
  TISOMakerSearch *window = OpenFromList(form);
  ASSERT_NE(window, nullptr);
  Search(window, "", "");
  auto select = [&](const QString &name) {
    window->ISOSearchListView->clearSelection();
    for (SearchResultItem *row : window->Rows())
      if (row->text(0) == name) {
        window->ISOSearchListView->setCurrentItem(row);
        row->setSelected(true);
      }
  };
  const struct {
    QString Row;
    bool Open, View, Rename;
  } cases[] = {{"", false, false, false}, {"Read.TXT", true, true, true}, {"abcd", true, true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Row.toStdString());
    if (c.Row.isEmpty())
      window->ISOSearchListView->clearSelection();
    else
      select(c.Row);
    window->ISOSearchPopupMenu->popup(QPoint(0, 0));
    EXPECT_EQ(window->Opencontainedfolder1->isEnabled(), c.Open);
    EXPECT_EQ(window->View1->isEnabled(), c.View);
    EXPECT_EQ(window->ViewasNotepadexe1->isEnabled(), c.View);
    EXPECT_EQ(window->Rename1->isEnabled(), c.Rename);
    EXPECT_EQ(window->Delete1->isEnabled(), c.Rename);
    EXPECT_TRUE(window->SelectAll1->isEnabled());
    window->ISOSearchPopupMenu->hide();
  }

  // "Open contained folder" shows the file's folder in the main window.
  select("notes.txt");
  window->Opencontainedfolder1->trigger();
  EXPECT_EQ(form.ListedFolder, image.Node("docs"));
  // View extracts a file and opens it; on a folder it shows the folder.
  select("Read.TXT");
  window->View1->trigger();
  ASSERT_EQ(image.h.Ui.OpenedDocuments.size(), 1u);
  EXPECT_EQ(testsupport::ReadWholeFile(image.h.Ui.OpenedDocuments[0].toStdString()), "some readable text");
  select("inner");
  window->View1->trigger();
  EXPECT_EQ(form.ListedFolder, image.Node("docs/inner"));

  // Browser: the chooser's folder becomes the start folder.
  image.h.Ui.ModalAnswers = {[&](QDialog *dialog) {
    dialog->show();
    auto *tree = dialog->findChild<QTreeWidget *>("ISODirTreeView");
    EXPECT_NE(tree, nullptr);
    if (tree == nullptr)
      return int(vcl::mrCancel);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == "docs")
        tree->setCurrentItem(*it);
    QTest::mouseClick(dialog->findChild<QPushButton *>("OkBitBtn"), Qt::LeftButton);
    return int(vcl::mrNone);
  }};
  QTest::mouseClick(window->BrowserBitBtn, Qt::LeftButton);
  EXPECT_EQ(window->ISOSearchPath->text(), "\\docs");
  Search(window, "*.txt", "");
  EXPECT_EQ(Found(window), (std::set<std::string>{"docs/notes.txt", "docs/Notes2.txt"}));
}
