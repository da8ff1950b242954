// A desktop without a program for what the window hands to its launcher:
// Help, the web links, "Open the folder after extract" and View each show
// what happened (the text viewer for a text file, else a message naming
// what could not be opened) instead of nothing.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>

#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"

namespace {

using testsupport::ScratchDir;

QString NotOpened(const QString &what) {
  return "Could not open '" + what + "': no program that opens it is set up on this desktop.";
}

void SelectRow(TISOMakerForm &form, const QString &name) {
  QItemSelectionModel *selection = form.ISOListView->selectionModel();
  QAbstractItemModel *model = form.ISOListView->model();
  selection->clearSelection();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->index(row, 0).data().toString() == name) {
      form.ISOListView->setCurrentIndex(model->index(row, 0));
      selection->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

TEST(LauncherFailures, EachCommandShowsTheTextOrSaysWhatItCouldNotOpen) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string src = dir / "src";
  std::filesystem::create_directories(src);
  testsupport::WriteWholeFile(src + "/notes.txt", "some notes\n");
  testsupport::WriteWholeFile(src + "/data.bin", std::string("\x7f"
                                                             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                                             16));
  const std::string image = dir / "x.iso";
  testsupport::RunPeer("xorriso -outdev " + testsupport::ShellQuote(image) + " -map " + testsupport::ShellQuote(src) +
                       " / -commit 2>&1");
  testsupport::MainWindowHarness h;
  h.Ui.LauncherFails = true;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  const QString temp = QString::fromUtf8(h.Form->TempFolder.GetData());

  // View of a text file: the program's own text viewer shows it.
  SelectRow(*h.Form, "notes.txt");
  h.Form->View3->trigger();
  ASSERT_FALSE(h.Ui.Modals.empty());
  EXPECT_EQ(h.Ui.Modals.back().Name, "TextViewForm");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // View of any other file: a message naming it.
  SelectRow(*h.Form, "data.bin");
  h.Form->View3->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, NotOpened(temp + "/data.bin"));
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");

  // Extract with "Open the folder after extract" (on by default).
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(form->FolderCheckBox->isChecked());
    form->AllRadioButton->setChecked(true);
    form->SelectPathName(QString::fromStdString(out));
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  h.Form->ToolButton11Click();
  EXPECT_TRUE(std::filesystem::exists(out + "/notes.txt"));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  EXPECT_EQ(h.Ui.MessageBoxes[1].Text, NotOpened(QString::fromStdString(out)));

  // Help without a help file: the README the program carries, as text.
  const size_t modals = h.Ui.Modals.size();
  h.Form->Help1->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), modals + 1);
  EXPECT_EQ(h.Ui.Modals.back().Name, "TextViewForm");
  // A web page: a message naming the address.
  h.Form->HomePage1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 3u);
  EXPECT_EQ(h.Ui.MessageBoxes[2].Text, NotOpened("https://orvekiso.example/"));
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[1], "gui-launcher-failed.png");
  h.Form->LoadLanguage("German");
  h.Form->HomePage1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 4u);
  EXPECT_NE(h.Ui.MessageBoxes[3].Text, h.Ui.MessageBoxes[2].Text);
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[3], "gui-launcher-failed-german.png");
  h.Form->LoadLanguage("English");
}

} // namespace
