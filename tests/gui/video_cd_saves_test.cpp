// A Video CD made by vcdimager, opened in the general view and saved through
// the window: a new label and Ctrl+S write the bare BIN in place with every
// record's CD-XA field as it was; File > Save As into a new ISO file holds
// the MPEG file whole, as the 2324-byte payloads of its Form 2 sectors.
// thread lane: saves run on a worker thread.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::RunPeer;
using testsupport::ScratchDir;
using testsupport::ShellQuote;

class VideoCdSaves : public ::testing::Test {
protected:
  // The disc, and what its MPEG file holds as vcd-info sizes it.
  void SetUp() override {
    for (const char *peer : {"vcdimager", "vcd-info", "ffmpeg"})
      testsupport::RequirePeer(peer);
    disc = testsupport::MakePeerVideoCd(dir.path());
    ASSERT_TRUE(disc.listedSize > 0 && disc.mpegFile.size() == disc.listedSize);
  }

  // Opens image in the window's general view: the first track's session
  // where a sheet offers one, and No to opening it as a Video CD.
  void OpenInGeneralView(const std::string &image) {
    h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); });
    h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
    h.Ui.ModalAnswers.clear();
    h.Ui.MessageBoxes.clear();
    h.Ui.Modals.clear();
  }

  ScratchDir dir;
  testsupport::PeerVideoCd disc;
  MainWindowHarness h;
};

TEST_F(VideoCdSaves, NewLabelAndCtrlSKeepEveryRecordsCdXaField) {
  const std::string bin = dir / "saved.bin", cue = dir / "saved.cue";
  testsupport::WriteWholeFile(bin, testsupport::ReadWholeFile(disc.bin));
  testsupport::WriteCueNaming(disc, cue, bin);
  OpenInGeneralView(bin);
  ASSERT_FALSE(HasFatalFailure());
  h.Form->resize(900, 600);
  h.Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.Form));
  // F2 on the root item opens its editor: the root's name is the label.
  QTreeWidget *tree = h.Form->ISOTreeView;
  QTreeWidgetItem *root = tree->topLevelItem(0);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
  QTest::keyClick(tree, Qt::Key_F2);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_TRUE(editor && tree->isAncestorOf(editor))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  editor->selectAll();
  QTest::keyClicks(editor, "NEWLABEL");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_STREQ(h.Form->ImageControl->Label, "NEWLABEL");
  const std::vector<std::string> before = testsupport::VcdInfoRecords(disc.cue);
  h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  h.Ui.MessageBoxAnswers = {vcl::IDCANCEL}; // the saved image is opened again, in the general view
  QTest::keyClick(h.Form, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOSaveForm");
  EXPECT_TRUE(h.Ui.FileDialogs.empty()); // in place
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_TRUE(h.Ui.MessageBoxes[0].Text.contains("is a Video-CD image file"));
  EXPECT_EQ(testsupport::VcdInfoRecords(cue), before);
  EXPECT_NE(RunPeer("vcd-info --no-banner --cue-file " + ShellQuote(cue) + " 2>&1").find("volume id: `NEWLABEL'"),
            std::string::npos);
  EXPECT_EQ(testsupport::ChangedForm2Sectors(disc.bin, bin), std::vector<size_t>{});
}

TEST_F(VideoCdSaves, SaveAsIsoFileHoldsTheMpegFileWhole) {
  for (const char *peer : {"isoinfo", "xorriso", "7z"})
    testsupport::RequirePeer(peer);
  OpenInGeneralView(disc.cue);
  ASSERT_FALSE(HasFatalFailure());
  const std::string iso = dir / "saved.iso";
  h.Ui.FileAnswers = {QString::fromStdString(iso)};
  h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  h.Form->SaveAs1->trigger();
  ASSERT_EQ(h.Ui.FileDialogs.size(), 1u);
  EXPECT_EQ(h.Ui.FileDialogs[0].Title, "Save ISO File");
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOSaveForm");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // The record's size is the payloads', and every peer reads them whole.
  const std::string listing = RunPeer("isoinfo -l -i " + ShellQuote(iso));
  EXPECT_NE(listing.find(std::to_string(disc.listedSize)), std::string::npos) << listing;
  const std::string x = dir / "x";
  RunPeer("mkdir -p " + ShellQuote(x) + " && isoinfo -i " + ShellQuote(iso) + " -x '/MPEGAV/AVSEQ01.DAT;1' > " +
          ShellQuote(x + "/isoinfo.dat") + " && xorriso -osirrox on -indev " + ShellQuote(iso) +
          " -extract /MPEGAV/AVSEQ01.DAT " + ShellQuote(x + "/xorriso.dat") + " 2>/dev/null && 7z x -y -o" +
          ShellQuote(x + "/7z") + " " + ShellQuote(iso) + " >/dev/null");
  for (const std::string &extracted : {x + "/isoinfo.dat", x + "/xorriso.dat", x + "/7z/MPEGAV/AVSEQ01.DAT"}) {
    SCOPED_TRACE(extracted);
    EXPECT_TRUE(testsupport::ReadWholeFile(extracted) == disc.mpegFile);
  }
  // The window has the new ISO open; its MPEG file is a plain Form 1 file there.
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + iso));
  OrvekISONodeObject *folder = h.Form->ImageControl->Root->FindChild("MPEGAV");
  ASSERT_TRUE(folder && folder->IsFolder());
  const OrvekISONodeObject *mpeg = static_cast<OrvekISONodeTree *>(folder)->FindChild("AVSEQ01.DAT");
  ASSERT_NE(mpeg, nullptr);
  EXPECT_EQ(mpeg->Size, disc.listedSize);
  EXPECT_EQ(mpeg->RecordXaForm, 1);
}

} // namespace
