// The main window's ways into the burn dialog (the Tools menu item and its
// tool button burn an image file, the list bar's button burns the open
// image without saving and is there only while a data image is shown), and
// the Extract commands on the views' popup menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"

namespace {

struct BurnDialogs : DialogFactory {
  BurnDialogs() : previous(SetDialogFactory(this)) {}
  ~BurnDialogs() override { SetDialogFactory(previous); }
  int RunBurnDialog(QWidget *) override {
    ++imageFile;
    return vcl::mrCancel;
  }
  int RunBurnCurrentImageDialog(QWidget *) override {
    ++currentImage;
    return vcl::mrCancel;
  }
  int imageFile = 0, currentImage = 0;
  DialogFactory *previous;
};

} // namespace

TEST(BurnCommands, MenuButtonAndBurnWithoutSavingOpenTheirDialogs) {
  testsupport::MainWindowHarness harness;
  BurnDialogs dialogs;
  TISOMakerForm &form = *harness.Form;

  ASSERT_NE(form.BurnImageItem, nullptr);
  EXPECT_TRUE(form.ToolsMenu->actions().contains(form.BurnImageItem));
  form.BurnImageItem->trigger();
  form.ToolButton33->click();
  EXPECT_EQ(dialogs.imageFile, 2);
  EXPECT_EQ(dialogs.currentImage, 0);

  ASSERT_NE(form.BurnCurrentButton, nullptr);
  EXPECT_EQ(form.BurnCurrentButton->toolTip(), "Burn the current CD/DVD image without saving ...");
  EXPECT_EQ(form.BurnCurrentButton->parentWidget(), form.ToolBar2);
  form.BurnCurrentButton->click();
  EXPECT_EQ(dialogs.currentImage, 1);

  // Leaving the data-image modes takes the button away; coming back makes
  // exactly one again.
  form.SetImageMode(1);
  EXPECT_EQ(form.BurnCurrentButton, nullptr);
  EXPECT_TRUE(form.ToolBar2->findChildren<QToolButton *>("BurnCurrentButton").isEmpty());
  form.SetImageMode(0);
  EXPECT_EQ(form.ToolBar2->findChildren<QToolButton *>("BurnCurrentButton").size(), 1);
}

// The views' popup menus carry the Extract commands beside the edit ones.
TEST(PopupMenus, ListAndTreeMenusCarryExtract) {
  testsupport::MainWindowHarness harness;
  TISOMakerForm &form = *harness.Form;
  EXPECT_TRUE(form.ISOViewPopupMenu->actions().contains(form.Extract1));
  EXPECT_TRUE(form.ISOTreePopupMenu->actions().contains(form.Extract2));
  EXPECT_EQ(form.ISOListView->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(form.ISOTreeView->contextMenuPolicy(), Qt::CustomContextMenu);
}
