// What an add leaves out is said, as a normal user meets it: a folder added
// through the toolbar's Add directory, a drop from the Explorer pane or the
// pane's add button holds a file and a folder that cannot be read, a file of
// 4 GiB or more, a folder past the depth limit and a FIFO; the rest goes in,
// and one message names each entry left out with why, in the user's
// language. An unreadable file added alone is named too, and the image
// stays unchanged.
#include <QApplication>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::ScratchDir;

// For its life, the process reads files as the user nobody (user and group
// 65534, no other groups) when it runs as root, whom no permission stops; a
// user who is not root meets a normal user's rules already. Only the
// effective ids change, so root comes back at the end.
class AsNormalUser {
public:
  AsNormalUser() {
    if (geteuid() != 0)
      return;
    groups_.resize(size_t(std::max(getgroups(0, nullptr), 0)));
    groups_.resize(size_t(std::max(getgroups(int(groups_.size()), groups_.data()), 0)));
    switched_ = setgroups(0, nullptr) == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    EXPECT_TRUE(switched_);
  }
  ~AsNormalUser() {
    if (!switched_)
      return;
    EXPECT_EQ(seteuid(0), 0);
    EXPECT_EQ(setegid(0), 0);
    EXPECT_EQ(setgroups(groups_.size(), groups_.data()), 0);
  }
  AsNormalUser(const AsNormalUser &) = delete;
  AsNormalUser &operator=(const AsNormalUser &) = delete;

private:
  static constexpr uid_t kNobody = 65534;
  std::vector<gid_t> groups_;
  bool switched_ = false;
};

// A folder src to add: keep.txt, which goes in, and one of each entry an
// add leaves out. The 4 GiB file is sparse.
struct Sources {
  ScratchDir dir;
  std::string deep = "src";
  Sources() {
    EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir / "src");
    testsupport::WriteWholeFile(dir / "src/keep.txt", "keep");
    testsupport::WriteWholeFile(dir / "src/closed.txt", "closed");
    std::filesystem::create_directory(dir / "src/closed");
    testsupport::WriteWholeFile(dir / "src/closed/inside.txt", "inside");
    EXPECT_EQ(chmod((dir / "src/closed.txt").c_str(), 0), 0);
    EXPECT_EQ(chmod((dir / "src/closed").c_str(), 0), 0);
    testsupport::WriteWholeFile(dir / "src/big.bin", "");
    std::filesystem::resize_file(dir / "src/big.bin", uint64_t(1) << 32);
    // The image's folders lie at most 256 levels below its root; src is
    // the first.
    for (int level = 0; level < 256; ++level)
      deep += "/a";
    std::filesystem::create_directories(dir / (deep + "/a"));
    EXPECT_TRUE(testsupport::MakeFifo(dir / "src/pipe"));
  }
  // The scratch folder is removed by its owner, who may not be root.
  ~Sources() { chmod((dir / "src/closed").c_str(), 0755); }
  QString Path(const std::string &relative) const { return QString::fromStdString(dir / relative); }
};

// The lines the message names src's entries with, in English.
QStringList EnglishLines(const Sources &s) {
  return {"'" + s.Path("src/closed.txt") + "': the file cannot be read (Permission denied)",
          "'" + s.Path("src/closed") + "': the folder cannot be read (Permission denied)",
          "'" + s.Path("src/big.bin") + "': Added file is too large",
          "'" + s.Path(s.deep) + "': the folder lies more than 256 levels deep",
          "'" + s.Path("src/pipe") + "': a FIFO, device or socket holds no file data"};
}

// The message names each line once, after its count; the order is the
// folder's own.
void ExpectMessageLists(const vcl::MessageBoxCall &box, const QString &header, const QStringList &lines) {
  QStringList shown = box.Text.split('\n');
  ASSERT_GE(shown.size(), 2) << box.Text.toStdString();
  EXPECT_EQ(shown.takeFirst(), header);
  EXPECT_EQ(shown.takeFirst(), "");
  std::sort(shown.begin(), shown.end());
  QStringList expected = lines;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

// The names directly in an image folder, sorted.
QStringList ChildNames(OrvekISONodeTree *folder) {
  QStringList names;
  for (int i = 0; folder && i < folder->Children.GetCount(); ++i)
    names << QString::fromUtf8(folder->Children[i]->Name.GetData());
  names.sort();
  return names;
}

// One road by which a person adds the folder src to the listed folder.
struct Road {
  const char *name;
  std::function<void(MainWindowHarness &h, const Sources &s)> add;
};

void AddDirectoryButton(MainWindowHarness &h, const Sources &s) {
  h.Ui.FileAnswers.push_back(s.Path("src"));
  AsNormalUser user;
  QTest::mouseClick(h.Form->AddDirToolButton, Qt::LeftButton);
}

// The Explorer pane shows src's folder; its row of src is the one taken.
QModelIndex ExplorerSourceRow(MainWindowHarness &h, const Sources &s) {
  testsupport::ShowExplorerFolder(*h.Form, s.dir.path(), 1);
  return h.Form->ExploreFiles->index(s.Path("src"));
}

void DropFromTheExplorerPane(MainWindowHarness &h, const Sources &s) {
  const std::unique_ptr<QMimeData> drag(h.Form->ExploreFiles->mimeData({ExplorerSourceRow(h, s)}));
  ASSERT_TRUE(drag && drag->hasUrls());
  QWidget *viewport = h.Form->ISOListView->viewport();
  AsNormalUser user;
  EXPECT_TRUE(testsupport::DropOn(h.Form->ISOListView, drag.get(), QPoint(5, viewport->height() - 3)));
}

void ExplorerAddButton(MainWindowHarness &h, const Sources &s) {
  h.Form->ExploreShellList->selectionModel()->select(ExplorerSourceRow(h, s),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  AsNormalUser user;
  QTest::mouseClick(h.Form->ToolButton24, Qt::LeftButton);
}

TEST(LeftOutAdds, EveryRoadThatAddsAFolderNamesWhatItLeftOutInOneMessage) {
  const Road roads[] = {{"Add directory button", AddDirectoryButton},
                        {"drop from the Explorer pane", DropFromTheExplorerPane},
                        {"Explorer pane's add button", ExplorerAddButton}};
  for (const Road &road : roads) {
    SCOPED_TRACE(road.name);
    Sources s;
    MainWindowHarness h;
    TISOMakerForm &form = *h.Form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::ShowPath(form, "/"));
    road.add(h, s);
    if (HasFatalFailure())
      return;
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    ExpectMessageLists(h.Ui.MessageBoxes[0], "Entries not added to the image: 5", EnglishLines(s));
    auto *src = static_cast<OrvekISONodeTree *>(form.ImageControl->Root->FindChild("src"));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(ChildNames(src), (QStringList{"a", "keep.txt"}));
    EXPECT_EQ(testsupport::ShownNames(form), QStringList{"src"});
  }
}

// The message in the user's language, pictured for a person to look at.
TEST(LeftOutAdds, TheMessageSpeaksTheUsersLanguage) {
  struct Language {
    const char *name, *caption, *header, *unreadableFile, *tooDeep;
  };
  for (const Language language :
       {Language{"English", "ERROR", "Entries not added to the image: 5", "the file cannot be read (Permission denied)",
                 "the folder lies more than 256 levels deep"},
        Language{"German", "FEHLER", "Nicht zum Abbild hinzugefügte Einträge: 5",
                 "die Datei kann nicht gelesen werden (Permission denied)",
                 "der Ordner liegt mehr als 256 Ebenen tief"}}) {
    SCOPED_TRACE(language.name);
    Sources s;
    MainWindowHarness h;
    h.Form->LoadLanguage(language.name);
    ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
    AddDirectoryButton(h, s);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    const vcl::MessageBoxCall &box = h.Ui.MessageBoxes[0];
    EXPECT_EQ(box.Caption, QString::fromUtf8(language.caption));
    EXPECT_TRUE(box.Text.startsWith(QString::fromUtf8(language.header) + "\n\n")) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains("'" + s.Path("src/closed.txt") + "': " + QString::fromUtf8(language.unreadableFile)))
        << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains("'" + s.Path(s.deep) + "': " + QString::fromUtf8(language.tooDeep)))
        << box.Text.toStdString();
    testsupport::ShootMessageBox(
        box, (std::string("gui-left-out-") + QString(language.name).toLower().toStdString() + ".png").c_str());
  }
}

// An unreadable file added alone is named, with why, and nothing else
// happens: no entry, and the image is not marked changed. Beside a
// readable one, the readable one goes in.
TEST(LeftOutAdds, AnUnreadableFileAddedAloneIsNamedAndTheImageStaysUnchanged) {
  Sources s;
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  const QString title = form.windowTitle();
  const QString line = "'" + s.Path("src/closed.txt") + "': the file cannot be read (Permission denied)";
  h.Ui.FileAnswers.push_back(s.Path("src/closed.txt"));
  {
    AsNormalUser user;
    QTest::mouseClick(form.AddFilesToolButton, Qt::LeftButton);
  }
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  ExpectMessageLists(h.Ui.MessageBoxes[0], "Entries not added to the image: 1", {line});
  EXPECT_TRUE(testsupport::ShownNames(form).isEmpty());
  EXPECT_EQ(form.ImageControl->Modified, 0);
  EXPECT_EQ(form.windowTitle(), title);

  h.Ui.FileAnswers.push_back(s.Path("src/closed.txt") + "\n" + s.Path("src/keep.txt"));
  {
    AsNormalUser user;
    QTest::mouseClick(form.AddFilesToolButton, Qt::LeftButton);
  }
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  ExpectMessageLists(h.Ui.MessageBoxes[1], "Entries not added to the image: 1", {line});
  EXPECT_EQ(testsupport::ShownNames(form), QStringList{"keep.txt"});
  EXPECT_EQ(form.ImageControl->Modified, 1);
}

} // namespace
