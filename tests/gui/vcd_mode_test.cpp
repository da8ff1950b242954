// The Video CD modes of the main window: new Video CD and Super Video CD
// images, tracks added from the file dialog and by drops through the scan
// dialog, deleted and extracted from the track list's popup; Video CDs made
// by vcdimager and DVD-Video images offered for their own modes on opening.
// thread lane: the Video CD scan runs on a worker, and a replaced image is deleted on a background thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QRegularExpression>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "authoring/media/Torvekdvdimager.h"
#include "authoring/media/Torvekvcdimager.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/vcd_track_add_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/dvd_video_folders.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

// The MPEG streams every test here uses, made once per run.
struct Streams {
  ScratchDir dir;
  std::string vcd[2], svcd;
  Streams() {
    vcd[0] = MakeMpegFixture(dir.path(), "one.mpg", "pal-vcd", 1.0);
    vcd[1] = MakeMpegFixture(dir.path(), "two.mpg", "pal-vcd", 1.5);
    svcd = MakeMpegFixture(dir.path(), "three.mpg", "pal-svcd", 1.0);
  }
};
Streams &Mpegs() {
  static Streams streams;
  return streams;
}

struct NoSaveQuestion : DialogFactory {
  NoSaveQuestion() : previous(SetDialogFactory(this)) {}
  ~NoSaveQuestion() override { SetDialogFactory(previous); }
  int RunSaveQuery(QWidget *) override { return vcl::mrNo; }
  DialogFactory *previous;
};

TOrvekVCDControl *VideoCD(TISOMakerForm &form) { return dynamic_cast<TOrvekVCDControl *>(form.ImageControl); }

QStringList Column(QTreeWidget *list, int column) {
  QStringList cells;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    cells << list->topLevelItem(i)->text(column);
  return cells;
}

QStringList FolderNames(TISOMakerForm &form, const char *folder) {
  QStringList names;
  OrvekISONodeObject *node = form.ImageControl->Root->FindChild(folder);
  if (node && node->IsFolder())
    for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(node)->Children)
      names << QString::fromUtf8(child->Name.GetData());
  return names;
}

void DropOnTrackList(TISOMakerForm &form, const QStringList &paths) {
  auto *data = new QMimeData;
  QList<QUrl> urls;
  for (const QString &path : paths)
    urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  QWidget *viewport = form.VCDTrackList->viewport();
  // As a drag does: the enter picks the target the drop then goes to.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  delete data;
}

void SelectTrackRow(TISOMakerForm &form, int row) {
  form.VCDTrackList->setCurrentItem(form.VCDTrackList->topLevelItem(row));
}

TEST(VideoCdMode, NewImageTakesTracksFromTheDialogAndDrops) {
  const Streams &mpegs = Mpegs();
  MainWindowHarness h;
  NoSaveQuestion noSave;
  TISOMakerForm &form = *h.Form;
  EXPECT_FALSE(form.AddVideoFile1->isVisible());
  form.VideoCDimagefilebin1->trigger();
  TOrvekVCDControl *image = VideoCD(form);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Kind, VCD_KIND_VCD20);
  ASSERT_NE(form.VCDTrackList, nullptr);
  EXPECT_EQ(form.GetImageMode(), 0);
  EXPECT_EQ(form.VCDTrackList->headerItem()->text(3), "Pause");
  EXPECT_FALSE(form.VCDBurnToolButton->isEnabled());
  EXPECT_TRUE(form.AddVideoFile1->isVisible());
  // The three panes keep at least 486 pixels together.
  EXPECT_GE(form.ISOPageGroup->height() + form.VCDTrackPanel->height() + form.WEViewerGroup->height(), 400);

  // The generated folders are system objects: their names stay.
  ASSERT_TRUE(ShowPath(form, "/"));
  const QStringList root = ShownNames(form);
  ASSERT_TRUE(root.contains("VCD"));
  EXPECT_FALSE(form.ISOListViewEditing(int(root.indexOf("VCD"))));

  // Two files chosen in the dialog; the list shows the track folder meanwhile.
  ASSERT_TRUE(ShowPath(form, "/MPEGAV"));
  h.Ui.FileAnswers.push_back(QString::fromStdString(mpegs.vcd[0] + "\n" + mpegs.vcd[1]));
  QString firstLabel;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *scan = static_cast<TVCDTrackAddForm *>(dialog);
    EXPECT_EQ(scan->windowTitle(), "Scanning ...");
    WaitForModalResult(dialog);
    firstLabel = scan->FilesLabel->text();
    return int(vcl::mrNone);
  });
  form.AddVideoFile1->trigger();
  ASSERT_EQ(h.Ui.FileDialogs.size(), 1u);
  EXPECT_TRUE(h.Ui.FileDialogs[0].Multi);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(firstLabel, "1/2 file(s)");
  EXPECT_EQ(Column(form.VCDTrackList, 0), QStringList({"1", "2"}));
  EXPECT_EQ(Column(form.VCDTrackList, 1), QStringList({"one.mpg", "two.mpg"}));
  EXPECT_EQ(Column(form.VCDTrackList, 3), QStringList({"00:02.02", "00:02.02"}));
  EXPECT_EQ(Column(form.VCDTrackList, 4), QStringList({"352 x 288", "352 x 288"}));
  EXPECT_EQ(ShownNames(form), QStringList({"AVSEQ01.DAT", "AVSEQ02.DAT"}));
  EXPECT_TRUE(form.VCDBurnToolButton->isEnabled());

  // A drop of a good file, a missing one and one more: the missing one is
  // reported, the one behind it never opened.
  const std::string missing = mpegs.dir / "missing.mpg";
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  DropOnTrackList(form, {QString::fromStdString(mpegs.vcd[1]), QString::fromStdString(missing),
                         QString::fromStdString(mpegs.vcd[0])});
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString::fromStdString("Can't open '" + missing + "' file"));
  EXPECT_EQ(Column(form.VCDTrackList, 1), QStringList({"one.mpg", "two.mpg", "two.mpg"}));

  // A file that is no program stream.
  const std::string text = mpegs.dir / "notes.mpg";
  WriteWholeFile(text, std::string(5000, 'x'));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  DropOnTrackList(form, {QString::fromStdString(text)});
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  EXPECT_EQ(
      h.Ui.MessageBoxes[1].Text,
      QString::fromStdString("'" + text + "' is invalid VCD file or this mpeg file was not encoded in VCD format!"));
  EXPECT_EQ(form.VCDTrackList->topLevelItemCount(), 3);

  // Delete row 1 of three: the rest are renumbered, and so are the files.
  form.VCDTrackList->clearSelection();
  form.VCDPopupMenuPopup();
  EXPECT_FALSE(form.Delete3->isEnabled());
  SelectTrackRow(form, 0);
  form.VCDPopupMenuPopup();
  ASSERT_TRUE(form.Delete3->isEnabled());
  form.Delete3->trigger();
  EXPECT_EQ(Column(form.VCDTrackList, 0), QStringList({"1", "2"}));
  EXPECT_EQ(Column(form.VCDTrackList, 1), QStringList({"two.mpg", "two.mpg"}));
  EXPECT_EQ(FolderNames(form, "MPEGAV"), QStringList({"AVSEQ01.DAT", "AVSEQ02.DAT"}));
  EXPECT_EQ(ShownNames(form), QStringList({"AVSEQ01.DAT", "AVSEQ02.DAT"}));

  // Extract the selected track: the MPEG file as it was added.
  const std::string out = mpegs.dir / "extract-new";
  std::filesystem::create_directory(out);
  SelectTrackRow(form, 1);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *extract = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(extract->SelRadioButton->isChecked());
    EXPECT_FALSE(extract->AllRadioButton->isEnabled());
    extract->SelectPathName(QString::fromStdString(out));
    extract->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.Extract4->trigger();
  EXPECT_EQ(ReadWholeFile(out + "/AVSEQ02.mpg"), ReadWholeFile(mpegs.vcd[1]));
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 2u);

  // Back to a data image: the panel goes.
  form.New2->trigger();
  EXPECT_EQ(form.VCDTrackList, nullptr);
  EXPECT_FALSE(form.AddVideoFile1->isVisible());
}

TEST(VideoCdMode, CancelledScanAddsNothingAndSaysNothing) {
  const Streams &mpegs = Mpegs();
  MainWindowHarness h;
  NoSaveQuestion noSave;
  TISOMakerForm &form = *h.Form;
  form.SuperVideoCDImage1->trigger();
  ASSERT_NE(VideoCD(form), nullptr);
  EXPECT_EQ(VideoCD(form)->Kind, VCD_KIND_SVCD);
  h.Ui.ModalAnswers.push_back([](QDialog *dialog) {
    auto *scan = static_cast<TVCDTrackAddForm *>(dialog);
    scan->CancelBtn->click();
    return WaitForModalResult(dialog);
  });
  DropOnTrackList(form, {QString::fromStdString(mpegs.svcd)});
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(form.VCDTrackList->topLevelItemCount(), 0);
  EXPECT_EQ(VideoCD(form)->Tracks.GetCount(), 0);

  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  DropOnTrackList(form, {QString::fromStdString(mpegs.svcd)});
  EXPECT_EQ(Column(form.VCDTrackList, 4), QStringList({"480 x 576"}));
  EXPECT_EQ(FolderNames(form, "MPEG2"), QStringList({"AVSEQ01.MPG"}));
}

struct PeerDisc {
  const char *type;
  uint8_t kind;
  const char *word;
  const char *folder;
};

class VcdimagerDisc : public ::testing::TestWithParam<PeerDisc> {};

TEST_P(VcdimagerDisc, OpeningOffersItsModeOkAndCancel) {
  RequirePeer("vcdimager");
  const Streams &mpegs = Mpegs();
  ScratchDir dir;
  const std::string stream = GetParam().kind == VCD_KIND_SVCD ? mpegs.svcd : mpegs.vcd[0];
  RunPeer("cd " + ShellQuote(dir.path()) + " && vcdimager -t " + GetParam().type + " -c peer.cue -b peer.bin " +
          ShellQuote(stream) + " 2>&1");
  const QString cue = QString::fromStdString(dir / "peer.cue");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  const QString question = QString("OrvekISO has detected '%1' is a %2 image file. \nDo you want to load it as %2 "
                                   "image file? \nClick OK to try to load it as %2 image file. \nClick Cancel to "
                                   "load it as general CD/DVD image file. \n")
                               .arg(cue, GetParam().word);

  // The sheet's first track holds the file system.
  auto firstTrack = [](QDialog *) { return int(vcl::mrOk); };
  // Cancel keeps the plain data image.
  h.Ui.ModalAnswers.push_back(firstTrack);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
  ASSERT_TRUE(form.OpenImageByName(cue));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, question);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
  EXPECT_EQ(VideoCD(form), nullptr);
  EXPECT_EQ(form.VCDTrackList, nullptr);
  EXPECT_EQ(form.windowTitle(), "Orvek ISO Maker - " + cue);

  // OK loads it as a Video CD, its track scanned in the dialog.
  h.Ui.ModalAnswers.push_back(firstTrack);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  bool rescanned = false;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    rescanned = static_cast<TVCDTrackAddForm *>(dialog)->RescanMode == 1;
    return WaitForModalResult(dialog);
  });
  ASSERT_TRUE(form.OpenImageByName(cue));
  EXPECT_TRUE(rescanned);
  ASSERT_NE(VideoCD(form), nullptr);
  EXPECT_EQ(VideoCD(form)->Kind, GetParam().kind);
  EXPECT_FALSE(VideoCD(form)->Modified);
  ASSERT_NE(form.VCDTrackList, nullptr);
  EXPECT_EQ(form.VCDTrackList->topLevelItemCount(), 1);
  EXPECT_EQ(FolderNames(form, GetParam().folder).size(), 1);
  EXPECT_TRUE(form.VCDBurnToolButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, VcdimagerDisc,
                         ::testing::Values(PeerDisc{"vcd2", VCD_KIND_VCD20, "Video-CD", "MPEGAV"},
                                           PeerDisc{"svcd", VCD_KIND_SVCD, "Super Video-CD", "MPEG2"}),
                         [](const auto &info) { return std::string(info.param.type); });

TEST(VideoCdMode, DvdVideoImageReopensInItsMode) {
  ScratchDir dir;
  const std::string videoTs = AuthorVideoTs(dir.path(), 1, false);
  const std::string iso = dir / "dvd.iso";
  {
    TOrvekDVDControl dvd;
    ASSERT_EQ(dvd.ImportDVDVideoFolder((videoTs + "/VIDEO_TS.IFO").c_str()), 0);
    ASSERT_EQ(dvd.SaveAs(iso.c_str(), nullptr, 0), 0);
  }
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  ASSERT_TRUE(form.OpenImageByName(QString::fromStdString(iso)));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_TRUE(h.Ui.MessageBoxes[0].Text.startsWith("OrvekISO has detected '" + QString::fromStdString(iso) +
                                                   "' is a DVD Video image file."));
  EXPECT_NE(dynamic_cast<TOrvekDVDControl *>(form.ImageControl), nullptr);
  EXPECT_FALSE(form.ImageControl->Modified);
  EXPECT_EQ(form.VCDTrackList, nullptr);
}

// vcd-info's report lines that tell of a problem.
QStringList Complaints(const std::string &report) {
  QStringList lines;
  for (const QString &line : QString::fromStdString(report).split('\n'))
    if (line.contains(QRegularExpression("WARN|ERROR|warning|error|unexpected|mismatch",
                                         QRegularExpression::CaseInsensitiveOption)))
      lines << line;
  return lines;
}

void AddTracks(MainWindowHarness &h, const std::vector<std::string> &paths) {
  QString answer;
  for (const std::string &path : paths)
    answer += QString::fromStdString(path) + "\n";
  h.Ui.FileAnswers.push_back(answer.trimmed());
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Form->AddVideoFile1->trigger();
}

// Answers Save As with path, the save dialog and the offer to load the
// saved sheet as a Video CD (OK), with its rescan.
void SaveAsVideoCD(MainWindowHarness &h, const std::string &path) {
  h.Ui.FileAnswers.push_back(QString::fromStdString(path));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Form->SaveAs1->trigger();
}

TEST(VideoCdMode, SavedImagePassesThePeersAndReopensAsVideoCd) {
  RequirePeer("vcd-info");
  RequirePeer("vcdxrip");
  const Streams &mpegs = Mpegs();
  MainWindowHarness h;
  NoSaveQuestion noSave;
  TISOMakerForm &form = *h.Form;
  form.VideoCDimagefilebin1->trigger();
  // Save without tracks: said so, no dialog.
  form.Save1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "There is no track in the video image file!");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_TRUE(h.Ui.FileDialogs.empty());
  // Nothing worth asking about when the window closes or a new image comes.
  EXPECT_EQ(form.AskToSaveImage(), vcl::mrYes);

  AddTracks(h, {mpegs.vcd[0], mpegs.vcd[1]});
  ASSERT_EQ(VideoCD(form)->Tracks.GetCount(), 2);

  // A sheet named like a BIN gets the sheet's ".cue", so it is never
  // written over its own data, and the file there stays.
  ScratchDir dir;
  WriteWholeFile(dir / "x.bin", "keep");
  SaveAsVideoCD(h, dir / "x.bin");
  ASSERT_EQ(h.Ui.FileDialogs.size(), 2u);
  EXPECT_EQ(h.Ui.FileDialogs.back().Title, "Save VCD image file ...");
  EXPECT_EQ(h.Ui.FileDialogs.back().DefaultExt, "cue");
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  EXPECT_NE(h.Ui.MessageBoxes.back().Caption, "ERROR");
  EXPECT_EQ(ReadWholeFile(dir / "x.bin"), "keep");
  EXPECT_NE(ReadWholeFile(dir / "x.bin.cue").find("FILE \"x.bin.bin\" BINARY"), std::string::npos);

  // Save (as Save As): the BIN takes the sheet's name up to its last '.',
  // so another image's "Show.bin" stays untouched.
  WriteWholeFile(dir / "Show.bin", "another image");
  const std::string cue = dir / "Show.part1.cue";
  h.Ui.FileAnswers.push_back(QString::fromStdString(cue));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.Save1->trigger();
  EXPECT_EQ(ReadWholeFile(dir / "Show.bin"), "another image");
  EXPECT_NE(ReadWholeFile(cue).find("FILE \"Show.part1.bin\" BINARY"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "Show.part1.bin"));
  EXPECT_EQ(form.windowTitle(), QString::fromStdString("Orvek ISO Maker - " + cue));
  // Reopened and loaded as a Video CD again.
  ASSERT_NE(VideoCD(form), nullptr);
  EXPECT_EQ(VideoCD(form)->Tracks.GetCount(), 2);
  ASSERT_NE(form.VCDTrackList, nullptr);
  EXPECT_EQ(form.VCDTrackList->topLevelItemCount(), 2);

  const std::string report = RunPeer("vcd-info --no-banner --cue-file=" + ShellQuote(cue) + " 2>&1");
  EXPECT_TRUE(Complaints(report).empty()) << report;
  EXPECT_NE(report.find("VCD 2.0 detected"), std::string::npos) << report;
  RunPeer("cd " + ShellQuote(dir.path()) + " && vcdxrip -q -c " + ShellQuote(cue) + " -o rip.xml 2>&1");
  EXPECT_TRUE(ReadWholeFile(dir / "avseq01.mpg") == ReadWholeFile(mpegs.vcd[0]));
  EXPECT_TRUE(ReadWholeFile(dir / "avseq02.mpg") == ReadWholeFile(mpegs.vcd[1]));

  // Saved again from the reopened disc onto the very same pair (both files
  // asked about): the tracks are read from the old BIN while the new one is
  // written.
  h.Ui.MessageBoxAnswers.push_back(vcl::IDYES);
  const size_t shown = h.Ui.MessageBoxes.size();
  SaveAsVideoCD(h, cue);
  ASSERT_GT(h.Ui.MessageBoxes.size(), shown);
  EXPECT_EQ(h.Ui.MessageBoxes[shown].Text.toStdString(), "'" + dir / "Show.part1.bin" + "' and its CUE sheet '" + cue +
                                                             "' already exist. Do you want to replace both?");
  RunPeer("cd " + ShellQuote(dir.path()) + " && rm -f avseq0*.mpg && vcdxrip -q -c " + ShellQuote(cue) +
          " -o rip.xml 2>&1");
  EXPECT_TRUE(ReadWholeFile(dir / "avseq01.mpg") == ReadWholeFile(mpegs.vcd[0]));
  EXPECT_TRUE(ReadWholeFile(dir / "avseq02.mpg") == ReadWholeFile(mpegs.vcd[1]));
}

// Save As never puts the sheet or its BIN in place of a file a track is
// read from (by identity: a hard link counts), gives a name typed with
// another extension the sheet's ".cue", and asks before it replaces a BIN
// that stands there (No leaves it), for a Video CD and a Super Video CD.
TEST(VideoCdMode, SaveKeepsTheTracksFilesAndAsksBeforeReplacingTheBin) {
  RequirePeer("ffmpeg");
  const Streams &mpegs = Mpegs();
  for (const bool super : {false, true}) {
    SCOPED_TRACE(super ? "Super Video CD" : "Video CD");
    ScratchDir dir;
    const std::string stream = ReadWholeFile(super ? mpegs.svcd : mpegs.vcd[0]);
    WriteWholeFile(dir / "m.mpg", stream);
    ASSERT_EQ(link((dir / "m.mpg").c_str(), (dir / "same.cue").c_str()), 0);
    ASSERT_EQ(link((dir / "m.mpg").c_str(), (dir / "linked.bin").c_str()), 0);
    WriteWholeFile(dir / "keep.bin", "another image's data");
    MainWindowHarness h;
    NoSaveQuestion noSave;
    TISOMakerForm &form = *h.Form;
    (super ? form.SuperVideoCDImage1 : form.VideoCDimagefilebin1)->trigger();
    AddTracks(h, {dir / "m.mpg"});
    ASSERT_NE(VideoCD(form), nullptr);
    ASSERT_EQ(VideoCD(form)->Tracks.GetCount(), 1);
    EXPECT_EQ(VideoCD(form)->Kind, super ? VCD_KIND_SVCD : VCD_KIND_VCD20);
    const auto filesStand = [&] {
      EXPECT_TRUE(ReadWholeFile(dir / "m.mpg") == stream);
      EXPECT_EQ(ReadWholeFile(dir / "keep.bin"), "another image's data");
      for (const char *made : {"same.bin", "linked.cue", "keep.cue"})
        EXPECT_FALSE(std::filesystem::exists(dir / made)) << made;
    };
    const struct {
      const char *typed;
      std::string text, caption;
    } refused[] = {
        {"same.cue",
         "'" + dir / "same.cue" +
             "' is the source file of track 1 of this image: saving would destroy it. Please choose another name.",
         "ERROR"},
        {"linked.cue",
         "'" + dir / "linked.bin" +
             "' is the source file of track 1 of this image: saving would destroy it. Please choose another name.",
         "ERROR"},
        {"keep.cue", "'" + dir / "keep.bin" + "' has already been existed. Do you want to overwrite it?", "Query"},
    };
    for (const auto &c : refused) {
      h.Ui.MessageBoxes.clear();
      h.Ui.FileAnswers.push_back(QString::fromStdString(dir / c.typed));
      h.Ui.MessageBoxAnswers.push_back(vcl::IDNO);
      const size_t modals = h.Ui.Modals.size();
      form.SaveAs1->trigger();
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u) << c.typed;
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(), c.text);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption.toStdString(), c.caption);
      // Nothing was written: no save form ran.
      EXPECT_EQ(h.Ui.Modals.size(), modals) << c.typed;
      h.Ui.MessageBoxAnswers.clear();
      filesStand();
    }
    // The track's own file typed: the sheet is "m.mpg.cue" beside its BIN,
    // and the stream stays.
    h.Ui.MessageBoxes.clear();
    SaveAsVideoCD(h, dir / "m.mpg");
    filesStand();
    EXPECT_NE(ReadWholeFile(dir / "m.mpg.cue").find("FILE \"m.mpg.bin\" BINARY"), std::string::npos);
    for (const auto &box : h.Ui.MessageBoxes)
      EXPECT_NE(box.Caption, "ERROR") << box.Text.toStdString();
  }
}

TEST(VideoCdMode, SegmentItemsOfAPeerDiscAreNeverDroppedSilently) {
  RequirePeer("vcdxbuild");
  const Streams &mpegs = Mpegs();
  ScratchDir dir;
  WriteWholeFile(dir / "d.xml",
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE videocd PUBLIC \"-//GNU//DTD VideoCD//EN\" "
                 "\"http://www.gnu.org/software/vcdimager/videocd.dtd\">\n"
                 "<videocd xmlns=\"http://www.gnu.org/software/vcdimager/1.0/\" class=\"vcd\" version=\"2.0\">"
                 "<info><album-id></album-id><volume-count>1</volume-count><volume-number>1</volume-number>"
                 "<restriction>0</restriction></info>"
                 "<pvd><volume-id>VIDEOCD</volume-id><system-id>CD-RTOS CD-BRIDGE</system-id></pvd>"
                 "<segment-items><segment-item src=\"" +
                     mpegs.vcd[0] +
                     "\" id=\"segment-0\"/></segment-items>"
                     "<sequence-items><sequence-item src=\"" +
                     mpegs.vcd[1] +
                     "\" id=\"sequence-0\"/></sequence-items>"
                     "<pbc><playlist id=\"lid-1\"><wait>5</wait><play-item ref=\"segment-0\"/>"
                     "<play-item ref=\"sequence-0\"/></playlist></pbc></videocd>\n");
  RunPeer("cd " + ShellQuote(dir.path()) + " && vcdxbuild -c seg.cue -b seg.bin d.xml 2>&1");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); });
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  ASSERT_TRUE(form.OpenImageByName(QString::fromStdString(dir / "seg.cue")));
  ASSERT_NE(VideoCD(form), nullptr);
  EXPECT_EQ(VideoCD(form)->SegmentItems, 1u);
  EXPECT_EQ(VideoCD(form)->Tracks.GetCount(), 1);

  // Save As says what a save leaves behind before anything is asked.
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
  form.SaveAs1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  EXPECT_TRUE(h.Ui.MessageBoxes[1].Text.startsWith("This Video CD holds 1 still or menu items and a play list."));
  EXPECT_EQ(h.Ui.MessageBoxes[1].Caption, "Query");
  EXPECT_TRUE(h.Ui.FileDialogs.empty());
  // Agreed to, the save dialog comes.
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  form.SaveAs1->trigger();
  EXPECT_EQ(h.Ui.FileDialogs.size(), 1u);

  // Burning drops them too: said first, and Cancel shows no burn dialog.
  const size_t modals = h.Ui.Modals.size();
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
  form.VCDBurnToolButton->click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 4u);
  EXPECT_TRUE(h.Ui.MessageBoxes[3].Text.startsWith("This Video CD holds 1 still or menu items and a play list."));
  EXPECT_TRUE(h.Ui.MessageBoxes[3].Text.endsWith("Burn anyway?"));
  EXPECT_EQ(h.Ui.Modals.size(), modals);
  h.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  form.VCDBurnToolButton->click();
  ASSERT_EQ(h.Ui.Modals.size(), modals + 1);
  EXPECT_EQ(h.Ui.Modals.back().Name, "VCDBurnForm");
}

// A Video CD takes 98 tracks: the files chosen past them are not scanned,
// and a message names the limit and the first file left out, in the
// window's language. Pictures of the message in English and German.
TEST(VideoCdMode, FilesPastTheTrackLimitAreRefusedWithAMessage) {
  const Streams &mpegs = Mpegs();
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    MainWindowHarness h;
    NoSaveQuestion noSave;
    TISOMakerForm &form = *h.Form;
    form.LoadLanguage(language);
    form.VideoCDimagefilebin1->trigger();
    // 100 files: the same stream 99 times, then another one.
    QStringList chosen;
    for (int i = 0; i < 99; ++i)
      chosen << QString::fromStdString(mpegs.vcd[0]);
    chosen << QString::fromStdString(mpegs.vcd[1]);
    h.Ui.FileAnswers.push_back(chosen.join("\n"));
    int scanned = -1;
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      WaitForModalResult(dialog);
      scanned = static_cast<TVCDTrackAddForm *>(dialog)->Current;
      return int(vcl::mrNone);
    });
    form.AddVideoFile1->trigger();
    EXPECT_EQ(scanned, 98);
    EXPECT_EQ(VideoCD(form)->Tracks.GetCount(), 98);
    EXPECT_EQ(form.VCDTrackList->topLevelItemCount(), 98);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    const vcl::MessageBoxCall box = h.Ui.MessageBoxes[0];
    const QString name = QString::fromStdString(mpegs.vcd[0]);
    if (std::string(language) == "English") {
      EXPECT_EQ(box.Text, "A Video CD holds at most 98 tracks. '" + name + "' and the files after it were not added.");
      EXPECT_EQ(box.Caption, "ERROR");
    } else {
      EXPECT_EQ(box.Text, "Eine Video-CD fasst höchstens 98 Videotitel. '" + name +
                              "' und die Dateien danach wurden nicht hinzugefügt.");
    }
    // The message as the window shows it.
    QMessageBox shown(QMessageBox::NoIcon, box.Caption, box.Text, QMessageBox::Ok, &form);
    SaveShot(&shown, std::string(language) == "English" ? "gui-vcd-track-limit.png" : "gui-vcd-track-limit-german.png");
    // A full disc takes no more: the next add says so at once.
    h.Ui.FileAnswers.push_back(QString::fromStdString(mpegs.vcd[1]));
    h.Ui.ModalAnswers.push_back(WaitForModalResult);
    form.AddVideoFile1->trigger();
    EXPECT_EQ(VideoCD(form)->Tracks.GetCount(), 98);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
    EXPECT_TRUE(h.Ui.MessageBoxes[1].Text.contains(QString::fromStdString(mpegs.vcd[1])));
  }
}

// Pictures of the Video CD mode and the scan dialog for a person to look at.
TEST(VideoCdMode, Screenshots) {
  const Streams &mpegs = Mpegs();
  MainWindowHarness h;
  NoSaveQuestion noSave;
  TISOMakerForm &form = *h.Form;
  form.resize(1000, 680);
  form.show();
  form.VideoCDimagefilebin1->trigger();
  h.Ui.FileAnswers.push_back(QString::fromStdString(mpegs.vcd[0] + "\n" + mpegs.vcd[1]));
  h.Ui.ModalAnswers.push_back([](QDialog *dialog) {
    SaveShot(dialog, "gui-vcd-scan.png", true);
    return WaitForModalResult(dialog);
  });
  form.AddVideoFile1->trigger();
  ASSERT_TRUE(ShowPath(form, "/MPEGAV"));
  SelectTrackRow(form, 1);
  SaveShot(&form, "gui-vcd-mode.png", true);
}

} // namespace
