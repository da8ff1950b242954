// File > Reopen: the last ten images opened or saved, newest first, kept in
// the settings and shown again by a window made after a restart.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MemorySettings;
using testsupport::ScratchDir;
using testsupport::ScriptedUi;

const QString kReopenKey = "SOFTWARE\\OrvekISO\\Reopen";

QStringList MenuPaths(TISOMakerForm &form) {
  QStringList paths;
  for (QAction *item : form.Reopen1->actions())
    paths << item->text();
  return paths;
}

QStringList Reversed(QStringList list) {
  std::reverse(list.begin(), list.end());
  return list;
}

TEST(RecentFiles, ElevenImagesKeepTheLastTenNewestFirstAfterARestart) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeEngineImage(dir);
  QStringList opened;
  for (int i = 0; i < 11; ++i) {
    const std::string copy = dir / ("image" + std::to_string(i) + ".iso");
    testsupport::RunPeer("cp " + testsupport::ShellQuote(image) + " " + testsupport::ShellQuote(copy));
    opened << QString::fromStdString(copy);
  }
  ScriptedUi ui;
  MemorySettings store;
  auto *first = vcl::CreateForm<TISOMakerForm>();
  for (const QString &path : opened)
    ASSERT_TRUE(first->OpenImageByName(path));
  const QStringList lastTen = opened.mid(1);
  EXPECT_EQ(first->RecentFiles, lastTen);
  EXPECT_EQ(MenuPaths(*first), Reversed(lastTen));
  EXPECT_EQ(first->Reopen1->actions().front()->toolTip(), opened.back());
  delete first;
  // Stored oldest first under "0" to "9".
  ASSERT_EQ(store.Keys[kReopenKey].size(), 10u);
  EXPECT_EQ(store.Keys[kReopenKey]["0"].Text, opened[1]);
  EXPECT_EQ(store.Keys[kReopenKey]["9"].Text, opened[10]);
  auto *second = vcl::CreateForm<TISOMakerForm>();
  EXPECT_EQ(second->RecentFiles, lastTen);
  EXPECT_EQ(MenuPaths(*second), Reversed(lastTen));
  // A click on the oldest entry opens it and makes it the newest.
  second->ReopenItemClick(second->Reopen1->actions().back());
  EXPECT_EQ(second->windowTitle(), "Orvek ISO Maker - " + opened[1]);
  EXPECT_EQ(MenuPaths(*second).front(), opened[1]);
  EXPECT_EQ(second->RecentFiles.size(), 10);
  // A file gone since stays listed, as the newest, after its error box.
  const std::string gone = opened[2].toStdString();
  std::remove(gone.c_str());
  second->ReopenItemClick(second->Reopen1->actions().back());
  EXPECT_EQ(ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(MenuPaths(*second).front(), opened[2]);
  delete second;
}

TEST(RecentFiles, SpellingsDrivePathsAndDamagedValues) {
  ScriptedUi ui;
  MemorySettings store;
  std::unique_ptr<TISOMakerForm> form(vcl::CreateForm<TISOMakerForm>());
  // The same path in other letters right after it: one entry, first spelling.
  form->AddToRecentFiles("/a/One.iso");
  form->AddToRecentFiles("/a/ONE.ISO");
  EXPECT_EQ(form->RecentFiles, QStringList{"/a/One.iso"});
  // With another in between: the second spelling, now the newest.
  form->AddToRecentFiles("/a/two.iso");
  form->AddToRecentFiles("/a/one.ISO");
  EXPECT_EQ(form->RecentFiles, (QStringList{"/a/two.iso", "/a/one.ISO"}));
  // Discs in drives are never listed.
  form->AddToRecentFiles("?*\\D:");
  EXPECT_EQ(form->RecentFiles.size(), 2);
  // A gap ends the stored list; so does a value of 512 bytes or more.
  const struct {
    std::vector<std::pair<QString, QString>> values;
    QStringList loaded;
  } cases[] = {
      {{{"0", "/x0"}, {"1", "/x1"}, {"3", "/x3"}}, {"/x0", "/x1"}},
      {{{"0", "/x0"}, {"1", "/" + QString(511, 'y')}, {"2", "/x2"}}, {"/x0"}},
      {{{"0", "/" + QString(510, 'y')}}, {"/" + QString(510, 'y')}},
  };
  for (const auto &c : cases) {
    store.Keys[kReopenKey].clear();
    for (const auto &[name, text] : c.values)
      store.Keys[kReopenKey][name] = {false, 0, text};
    form->LoadRecentFiles();
    EXPECT_EQ(form->RecentFiles, c.loaded);
    EXPECT_EQ(MenuPaths(*form), Reversed(c.loaded));
  }
}

} // namespace
