// Extracting from the main window: the extract-to dialog, then the progress
// dialog with its worker. What lands on disk is compared byte for byte with
// what the console program extracts from the same image made by xorriso;
// a cancel stops before the next item and leaves only whole files.
// thread lane: the extraction runs on a worker thread.
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/small_disk.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ScratchDir;

// Every file and folder under root by its relative path; files with their
// bytes, folders with "/".
std::map<std::string, std::string> Tree(const std::string &root) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(root))
    return tree;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(entry.path(), root).string();
    tree[rel] = entry.is_directory() ? "/" : testsupport::ReadWholeFile(entry.path().string());
  }
  return tree;
}

// The entries of tree at or below one of the top-level names.
std::map<std::string, std::string> Below(const std::map<std::string, std::string> &tree,
                                         const std::vector<std::string> &names) {
  std::map<std::string, std::string> kept;
  for (const auto &[path, bytes] : tree)
    for (const std::string &name : names)
      if (path == name || path.rfind(name + "/", 0) == 0)
        kept[path] = bytes;
  return kept;
}

// Two trees equal path for path and byte for byte; failures name paths only.
void ExpectSameTree(const std::map<std::string, std::string> &got, const std::map<std::string, std::string> &want) {
  for (const auto &[path, bytes] : want) {
    auto found = got.find(path);
    if (found == got.end())
      ADD_FAILURE() << "missing " << path;
    else if (found->second != bytes)
      ADD_FAILURE() << "different bytes in " << path << " (" << found->second.size() << " against " << bytes.size()
                    << ")";
  }
  for (const auto &[path, bytes] : got)
    if (!want.count(path))
      ADD_FAILURE() << "unexpected " << path;
}

// A Rock Ridge image by xorriso: two large files (many progress reports
// each), a small one and a folder with a sub-folder.
struct ExtractFixture {
  ScratchDir dir;
  testsupport::MainWindowHarness h;
  std::string image = dir / "rr.iso";
  std::map<std::string, std::string> peer; // what vesk -x extracts

  ExtractFixture() {
    testsupport::RequirePeer("xorriso");
    const std::string src = dir / "src";
    testsupport::RunPeer("mkdir -p " + testsupport::ShellQuote(src + "/dir/deep") +
                         " && head -c 700000 /dev/urandom > " + testsupport::ShellQuote(src + "/a.bin") +
                         " && head -c 900000 /dev/urandom > " + testsupport::ShellQuote(src + "/b.bin") +
                         " && printf hello > " + testsupport::ShellQuote(src + "/c.txt") + " && printf inner > " +
                         testsupport::ShellQuote(src + "/dir/inner.txt") + " && head -c 3000 /dev/urandom > " +
                         testsupport::ShellQuote(src + "/dir/deep/x.dat"));
    testsupport::RunPeer("xorriso -outdev " + testsupport::ShellQuote(image) + " -rockridge on -map " +
                         testsupport::ShellQuote(src) + " / -commit 2>&1");
    std::filesystem::create_directory(dir / "vesk");
    const testsupport::VeskRun run = testsupport::RunVesk({image, "-x", dir / "vesk"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    peer = Tree(dir / "vesk");
    EXPECT_EQ(peer.size(), 7u);
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  }

  // Selects list rows by name in the listed folder (the root).
  void SelectRows(const std::vector<QString> &names) {
    QItemSelectionModel *selection = h.Form->ISOListView->selectionModel();
    selection->clearSelection();
    QAbstractItemModel *model = h.Form->ISOListView->model();
    for (int row = 0; row < model->rowCount(); ++row)
      for (const QString &name : names)
        if (model->index(row, 0).data().toString() == name)
          selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Answers the extract-to dialog: the target folder and the Files choice.
  void AnswerExtractTo(const std::string &target, bool all) {
    h.Ui.ModalAnswers.push_back([target, all](QDialog *dialog) {
      auto *form = static_cast<TISOExtractForm *>(dialog);
      EXPECT_FALSE(form->OkBitBtn->isEnabled());
      EXPECT_TRUE(form->SelectPathName(QString::fromStdString(target)));
      EXPECT_TRUE(form->OkBitBtn->isEnabled());
      EXPECT_EQ(form->PathLabel->text(), QString::fromStdString(target));
      if (all)
        form->AllRadioButton->setChecked(true);
      return int(vcl::mrOk);
    });
  }
};

TEST(Extract, WholeImageEqualsWhatTheConsoleExtracts) {
  ExtractFixture f;
  const std::string out = f.dir / "out";
  std::filesystem::create_directory(out);
  // Nothing selected: only "All files" is possible.
  f.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    EXPECT_FALSE(form->SelRadioButton->isEnabled());
    EXPECT_TRUE(form->AllRadioButton->isChecked());
    EXPECT_TRUE(form->FolderCheckBox->isChecked());
    EXPECT_FALSE(form->OWCheckBox->isChecked());
    form->SelectPathName(QString::fromStdString(out));
    return int(vcl::mrOk);
  });
  f.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  f.h.Form->ToolButton11Click();
  ASSERT_EQ(f.h.Ui.Modals.size(), 2u);
  EXPECT_EQ(f.h.Ui.Modals[0].Caption, "Extract to ...");
  EXPECT_EQ(f.h.Ui.Modals[1].Name, "ISOExtractNotifyForm");
  EXPECT_TRUE(f.h.Ui.MessageBoxes.empty());
  ExpectSameTree(Tree(out), f.peer);
  // The folder is opened afterwards.
  ASSERT_EQ(f.h.Ui.OpenedDocuments.size(), 1u);
  EXPECT_EQ(f.h.Ui.OpenedDocuments[0], QString::fromStdString(out));
}

TEST(Extract, SelectedRowsAndTheTreeFolderEqualWhatTheConsoleExtracts) {
  ExtractFixture f;
  // The list's selection: a file and a folder.
  const std::string out = f.dir / "out";
  std::filesystem::create_directory(out);
  f.SelectRows({"b.bin", "dir"});
  f.AnswerExtractTo(out, false);
  f.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  f.h.Form->ToolButton11Click();
  ExpectSameTree(Tree(out), Below(f.peer, {"b.bin", "dir"}));

  // The tree's Extract takes the selected folder, itself included.
  const std::string fromTree = f.dir / "tree";
  std::filesystem::create_directory(fromTree);
  ASSERT_TRUE(testsupport::ShowPath(*f.h.Form, "/dir"));
  f.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(form->SelRadioButton->isChecked());
    form->SelectPathName(QString::fromStdString(fromTree));
    form->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  f.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  f.h.Form->Extract2Click();
  ExpectSameTree(Tree(fromTree), Below(f.peer, {"dir"}));
  EXPECT_EQ(f.h.Ui.OpenedDocuments.size(), 1u); // only the first run opened its folder

  // "Selected files" with no row selected does nothing at all.
  ASSERT_TRUE(testsupport::ShowPath(*f.h.Form, "/"));
  f.SelectRows({});
  const std::string none = f.dir / "none";
  std::filesystem::create_directory(none);
  f.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    form->SelectPathName(QString::fromStdString(none));
    form->SelRadioButton->setEnabled(true);
    form->SelRadioButton->setChecked(true);
    return int(vcl::mrOk);
  });
  const size_t modals = f.h.Ui.Modals.size();
  f.h.Form->Extract1->trigger(); // the list's context-menu item
  EXPECT_EQ(f.h.Ui.Modals.size(), modals + 1);
  EXPECT_TRUE(Tree(none).empty());
  EXPECT_EQ(f.h.Ui.OpenedDocuments.size(), 1u);
}

// Holds the worker at a report inside b.bin, once part of it is written
// and shown.
struct HeldWorker : testsupport::WorkerGate {
  HeldWorker() {
    TISOExtractNotifyForm::ProgressHook = [this](const char *name, uint64_t done) {
      if (std::string(name) == "b.bin" && done >= 393216)
        Arrive();
    };
  }
  ~HeldWorker() { TISOExtractNotifyForm::ProgressHook = nullptr; }
};

TEST(Extract, CancelStopsBeforeTheNextItemAndLeavesOnlyWholeFiles) {
  const struct {
    bool all;
    const char *picture; // taken while the worker is held
  } cases[] = {{false, "gui-extract-progress.png"}, {true, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.all ? "whole image" : "selected rows");
    ExtractFixture f;
    const std::string out = f.dir / "out";
    std::filesystem::create_directory(out);
    f.SelectRows({"c.txt", "b.bin", "a.bin", "dir"});
    f.AnswerExtractTo(out, c.all);
    // The items run in list order (folders first) or in the root's child
    // order; everything up to b.bin is written, nothing after it.
    std::vector<std::string> done;
    if (c.all) {
      for (OrvekISONodeObject *child : f.h.Form->ImageControl->Root->Children) {
        done.push_back(child->Name.GetData());
        if (done.back() == "b.bin")
          break;
      }
    } else {
      done = {"dir", "a.bin", "b.bin"};
    }
    HeldWorker held;
    int shown = vcl::mrNone;
    f.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      auto *form = static_cast<TISOExtractNotifyForm *>(dialog);
      held.WaitUntilArrived();
      // The display steps so far have run: a.bin is done, b.bin started.
      EXPECT_EQ(form->NameLabel->text(), "b.bin");
      EXPECT_EQ(form->ExtractProgressBar->maximum(), 900000);
      EXPECT_GT(form->ExtractProgressBar->value(), 0);
      if (c.picture)
        testsupport::SaveShot(form, c.picture);
      // A close request acts as Cancel while the worker runs.
      EXPECT_FALSE(form->CloseQuery());
      form->CancelBitBtnClick();
      held.Release();
      testsupport::WaitForModalResult(form);
      shown = form->GetModalResult();
      EXPECT_EQ(form->ISOResult, 0);
      return int(vcl::mrNone);
    });
    f.h.Form->ToolButton11Click();
    EXPECT_EQ(shown, vcl::mrCancel);
    EXPECT_TRUE(f.h.Ui.MessageBoxes.empty());
    // The file being written was finished; nothing after it was started.
    ExpectSameTree(Tree(out), Below(f.peer, done));
    EXPECT_EQ(Tree(out).count("c.txt"), 0u);
    EXPECT_EQ(f.h.Form->ImageControl->ExtractCancel, 0);
    EXPECT_EQ(f.h.Ui.OpenedDocuments.size(), 1u); // also after a cancel
  }
}

TEST(Extract, AFailureIsShownAndTheItemsAfterItAreStillExtracted) {
  ExtractFixture f;
  const std::string out = f.dir / "out";
  std::filesystem::create_directory(out);
  // A folder where b.bin would go makes that item fail; c.txt after it is
  // written all the same.
  std::filesystem::create_directory(out + "/b.bin");
  f.SelectRows({"a.bin", "b.bin", "c.txt"});
  f.AnswerExtractTo(out, false);
  f.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  f.h.Form->ToolButton11Click();
  ASSERT_EQ(f.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(f.h.Ui.MessageBoxes[0].Caption, "ERROR");
  auto tree = Tree(out);
  EXPECT_EQ(tree["c.txt"], f.peer["c.txt"]);
  EXPECT_EQ(tree["a.bin"], f.peer["a.bin"]);
  EXPECT_EQ(tree["b.bin"], "/");
  EXPECT_EQ(tree.size(), 3u);
}

// Onto a disk that fills up, with overwrite: the files being replaced keep
// their bytes, the run stops, and the message says why and names the file
// never tried.
TEST(Extract, AFullDiskKeepsTheFilesItWouldReplaceAndSaysWhy) {
  ExtractFixture f;
  testsupport::SmallDisk disk(2 << 20);
  testsupport::WriteWholeFile(disk / "a.bin", "the old a");
  testsupport::WriteWholeFile(disk / "b.bin", "the old b");
  const uint64_t filled = disk.FillWith("filler");
  ASSERT_GT(filled, 16384u);
  // Room for a piece of a.bin, not for all of it.
  std::filesystem::resize_file(disk / "filler", filled - 16384);
  f.SelectRows({"a.bin", "b.bin"});
  f.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(form->SelectPathName(QString::fromStdString(disk.path())));
    form->OWCheckBox->setChecked(true);
    form->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  f.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  f.h.Form->ToolButton11Click();
  ASSERT_EQ(f.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(f.h.Ui.MessageBoxes[0].Text, "Entries not extracted: 2\n\n'\\a.bin': No enough disk space!\n"
                                         "'\\b.bin' was not extracted: the disk was full before it");
  EXPECT_EQ(f.h.Ui.MessageBoxes[0].Caption, "ERROR");
  auto tree = Tree(disk.path());
  EXPECT_EQ(tree["a.bin"], "the old a");
  EXPECT_EQ(tree["b.bin"], "the old b");
  EXPECT_EQ(tree.size(), 3u); // and the filler: no work file is left
}

// A Video CD by vcdimager opened as a general image: the toolbar's Extract
// writes its MPEG file with the 2324 bytes of each Form 2 sector, as
// vcd-info sizes it and the raw sectors hold it.
TEST(Extract, VideoCdMpegFileHasItsWholeForm2Sectors) {
  testsupport::RequirePeer("vcdimager");
  testsupport::RequirePeer("vcd-info");
  testsupport::RequirePeer("ffmpeg");
  ScratchDir dir;
  const testsupport::PeerVideoCd disc = testsupport::MakePeerVideoCd(dir.path());
  ASSERT_EQ(disc.mpegFile.size(), disc.listedSize);
  testsupport::MainWindowHarness h;
  h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); }); // the session: the first track's
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);                       // not as a Video CD
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(disc.cue)));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    EXPECT_TRUE(static_cast<TISOExtractForm *>(dialog)->SelectPathName(QString::fromStdString(out)));
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  QTest::mouseClick(h.Form->ToolButton11, Qt::LeftButton);
  ASSERT_EQ(h.Ui.Modals.size(), 3u);
  EXPECT_EQ(h.Ui.Modals[2].Name, "ISOExtractNotifyForm");
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
  const std::string extracted = testsupport::ReadWholeFile(out + "/MPEGAV/AVSEQ01.DAT");
  EXPECT_EQ(extracted.size(), disc.listedSize);
  EXPECT_TRUE(extracted == disc.mpegFile);
}

TEST(Extract, TheExtractToDialogAsAPersonSeesIt) {
  ExtractFixture f;
  f.SelectRows({"c.txt"});
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(f.h.Form));
  EXPECT_TRUE(form->SelRadioButton->isEnabled());
  EXPECT_TRUE(form->SelRadioButton->isChecked());
  form->SelectPathName(QString::fromStdString(f.dir.path()));
  testsupport::SaveShot(form.get(), "gui-extract-to.png");
}

} // namespace
