// Reads that fail part-way (a failing disk, a pulled USB stick, a network
// share that drops) of the files the window's other makers read: a
// multi-boot menu's boot images, a floppy image and the files added to it,
// a DVD-Video folder's IFO and VOB files, as they are saved, extracted or
// burnt onto the emulated recorder. Each read of the file fails in turn
// with EIO (strace, attached to this process, injects it); each run either
// shows an error that names the file, leaving what it writes absent (or
// whole), or leaves what the run without the failure leaves. mtools and
// fsck.fat read the floppies back, xorriso the images and discs, and
// ffmpeg and dvdauthor make the DVD-Video.
// thread lane: saves, extractions and burns run on worker threads.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "support/dvd_video_folders.h"
#include "support/failing_reads.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MainWindowHarness;
using testsupport::PatternBytes;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;
using Left = std::map<std::string, std::string>;

// What a run of a road showed under "ERROR" and left behind.
struct Outcome {
  Outcome(const std::vector<vcl::MessageBoxCall> &shown, Left outputs) : left(std::move(outputs)) {
    for (const vcl::MessageBoxCall &box : shown)
      if (box.Caption == "ERROR")
        boxes.push_back(box);
  }
  std::vector<vcl::MessageBoxCall> boxes;
  Left left; // each output by its name, with its bytes or files; absent when not there
};

// One road: the file whose reads fail, and a run of it with the failAt-th
// read of that file failing (0: none) that counts the reads it saw.
struct Road {
  const char *name;
  std::string broken;
  std::function<Outcome(unsigned failAt, size_t &reads)> run;
  // The peers' check of what the run without a failure left; none when null.
  std::function<void()> readBack = nullptr;
};

// The files of the ISO image at path, each by its path; nothing when there is no image.
Left IsoFiles(const std::string &path) {
  Left left;
  OrvekISOControl saved;
  if (platform::FileExists(path) && saved.OpenImage(path.c_str(), 0, nullptr, nullptr) == 0)
    for (const auto &[name, bytes] : testsupport::ReadImageFiles(saved))
      left[path + ":" + name] = bytes;
  return left;
}

// The file at path in the ISO image iso, as xorriso extracts it.
std::string PeerExtract(const std::string &iso, const std::string &path) {
  const std::string out = iso + ".extracted";
  fs::remove(out);
  testsupport::RunPeer("xorriso -osirrox on -indev " + ShellQuote(iso) + " -extract " + ShellQuote(path) + " " +
                       ShellQuote(out) + " >/dev/null 2>&1");
  return ReadWholeFile(out);
}

// The bytes of each file below root, by its path there.
Left FilesBelow(const std::string &root) {
  Left left;
  if (fs::exists(root))
    for (const auto &entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file())
        left[fs::relative(entry.path(), root).string()] = ReadWholeFile(entry.path());
  return left;
}

Left BytesOf(const std::string &path) {
  return platform::FileExists(path) ? Left{{path, ReadWholeFile(path)}} : Left{};
}

// The multi-boot editor from Tools; steps act on it, then it is closed.
void WithEditor(MainWindowHarness &h, std::function<void(TISOMultiBootForm &)> steps) {
  h.Ui.ModalAnswers.push_back([steps](QDialog *dialog) {
    auto &editor = *static_cast<TISOMultiBootForm *>(dialog);
    steps(editor);
    editor.CloseBtn->click();
    return int(vcl::mrNone);
  });
  h.Form->MultiBootItem->trigger();
}

// Adds an item whose boot image is the disk file image, through the wizard.
void AddFloppyItem(MainWindowHarness &h, TISOMultiBootForm &editor, const std::string &image) {
  h.Ui.ModalAnswers.push_back([&h, image](QDialog *dialog) {
    auto &w = *static_cast<TISOBootWizardForm *>(dialog);
    w.NextBtn->click();
    w.FromCompRadioBtn->click();
    h.Ui.FileAnswers.push_back(QString::fromStdString(image));
    w.FromCompBrwBtn->click();
    w.NextBtn->click();
    w.BootDescEdit->setText("Floppy");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    QApplication::sendEvent(w.BootHotKey, &press);
    w.FinishBtn->click();
    return int(vcl::mrNone);
  });
  editor.AddBitBtn->click();
}

// The whole image extracted through Extract, into folder.
void ExtractAllInto(MainWindowHarness &h, const std::string &folder) {
  h.Ui.ModalAnswers.push_back([folder](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    form->AllRadioButton->setChecked(true);
    form->SelectPathName(QString::fromStdString(folder));
    form->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  h.Form->DIExtractBtn->click();
}

// A floppy made by the peers with a label, a file of several clusters and
// a folder of more entries than one cluster holds.
std::string MakeFloppy(const ScratchDir &dir) {
  const std::string files = dir / "floppyfiles";
  fs::create_directories(files + "/Many");
  WriteWholeFile(files + "/large.bin", PatternBytes(20000, 7));
  for (int i = 0; i < 30; ++i)
    WriteWholeFile(files + "/Many/file number " + std::to_string(i) + ".txt", PatternBytes(100 + i, uint32_t(i + 10)));
  const std::string image = dir / "floppy.ima";
  testsupport::RunPeer("mkfs.fat -C -n FLOPPYDISK " + ShellQuote(image) + " 1440 >/dev/null");
  testsupport::RunPeer("cd " + ShellQuote(files) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + ShellQuote(image) +
                       " large.bin Many ::/");
  return image;
}

// Burns the window's open image onto a blank DVD-R through Burn without
// saving, with the failAt-th read of broken failing; the burnt disc's
// files, read from its sectors dumped as the image disc, when it succeeded.
Outcome BurnWithoutSaving(MainWindowHarness &h, testsupport::BurnRig &rig, const std::string &broken, unsigned failAt,
                          size_t &reads, const std::string &disc) {
  fs::remove(disc);
  rig.StopLayer();
  fs::remove_all(rig.dir / "m-dvd-r");
  const std::string medium = rig.NewMedium("dvd-r");
  int result = -1;
  h.Ui.ModalAnswers.push_back(testsupport::BurnDialogAnswer(result));
  {
    testsupport::FailingReadsHere failing(broken, failAt);
    h.Form->BurnCurrentButton->click();
    reads = failing.End();
  }
  if (result == 0)
    WriteWholeFile(disc, rig.Dump(medium));
  return Outcome{h.Ui.MessageBoxes, IsoFiles(disc)};
}

// Walks one road: the run without a failure shows nothing and leaves its
// outputs; each run with a failed read shows an error naming the broken
// file and leaves each output absent or whole, or shows nothing and leaves
// what the run without the failure leaves. Of the failed reads it walks
// every of-th from the part-th (counting from 0), so that the parts of a
// long road run side by side as ctest cases. The first error shown is
// pictured as shot unless one is pictured already.
void WalkRoad(const Road &road, size_t part, size_t of, const char *shot, bool &pictured) {
  SCOPED_TRACE(road.name);
  size_t reads = 0;
  const Outcome reference = road.run(0, reads);
  for (const vcl::MessageBoxCall &box : reference.boxes)
    ADD_FAILURE() << box.Text.toStdString();
  ASSERT_FALSE(reference.left.empty());
  ASSERT_GT(reads, 0u);
  if (road.readBack)
    road.readBack();
  const QString named = QFileInfo(QString::fromStdString(road.broken)).fileName();
  const std::vector<unsigned> failing = testsupport::ReadsToFail(reads);
  for (size_t k = part; k < failing.size(); k += of) {
    const unsigned n = failing[k];
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    size_t seen = 0;
    const Outcome got = road.run(n, seen);
    if (got.boxes.empty()) {
      EXPECT_TRUE(got.left == reference.left) << "an output that differs passes for whole";
      continue;
    }
    bool shown = false;
    for (const vcl::MessageBoxCall &box : got.boxes)
      shown |= box.Text.contains(named);
    EXPECT_TRUE(shown) << got.boxes[0].Text.toStdString();
    if (shown && !pictured) {
      testsupport::ShootMessageBox(got.boxes[0], shot);
      pictured = true;
    }
    for (const auto &[name, bytes] : got.left)
      EXPECT_TRUE(reference.left.count(name) && reference.left.at(name) == bytes) << name << " is left cut";
  }
}

// The share of a walk one ctest case takes: a road, and the part of its
// failed reads, one of `of`.
struct Share {
  size_t road, part, of;
};

void PrintTo(const Share &share, std::ostream *out) {
  *out << "road " << share.road + 1 << ", part " << share.part + 1 << " of " << share.of;
}

// Every share of a walk whose roads go in parts[road] parts each.
std::vector<Share> Shares(const std::vector<size_t> &parts) {
  std::vector<Share> shares;
  for (size_t road = 0; road < parts.size(); ++road)
    for (size_t part = 0; part < parts[road]; ++part)
      shares.push_back({road, part, parts[road]});
  return shares;
}

std::string ShareName(const ::testing::TestParamInfo<Share> &info) {
  return "Road" + std::to_string(info.param.road + 1) + "Part" + std::to_string(info.param.part + 1) + "Of" +
         std::to_string(info.param.of);
}

// Walks the case's share of roads, which go in `parts` parts as shared
// out; the first part of the first road pictures the first error shown as
// shot.
void WalkShare(const std::vector<Road> &roads, const std::vector<size_t> &parts, const Share &share, const char *shot) {
  ASSERT_EQ(roads.size(), parts.size()) << "a road is not shared out";
  bool pictured = share.road != 0 || share.part != 0;
  WalkRoad(roads[share.road], share.part, share.of, shot, pictured);
}

// Each road of the multi-boot walk is a ctest case of its own.
const std::vector<size_t> kMultiBootParts = {1, 1, 1, 1};

class MultiBootMenuItemsFailing : public ::testing::TestWithParam<Share> {};

TEST_P(MultiBootMenuItemsFailing, ShowTheirFileAndLeaveNothingCut) {
  testsupport::RequirePeer("strace");
  testsupport::RequirePeer("xorriso");
  ScratchDir dir;
  const std::string floppy = dir / "item.img";
  WriteWholeFile(floppy, PatternBytes(1474560, 1));
  // A menu saved earlier, whose item's image it holds itself.
  const std::string loaded = dir / "loaded.mbi";
  {
    OrvekMultiBootImage menu;
    menu.NewImage();
    auto *item = new _ORVEK_BOOT_ITEM;
    item->Title.Assign("Floppy");
    item->SourcePath.Assign(floppy.c_str());
    item->SourceKind = 1;
    menu.Items.Add(item);
    ASSERT_EQ(menu.Save(loaded.c_str()), 0);
  }
  const std::string menu = dir / "menu.mbi", disc = dir / "disc.iso";
  testsupport::BurnRig rig;
  // Saves the editor's menu as menu.mbi once prepare has made it, with the
  // failAt-th read of broken failing.
  auto saveMenu = [&](const std::string &broken,
                      std::function<void(MainWindowHarness &, TISOMultiBootForm &)> prepare) {
    return [&, broken, prepare](unsigned failAt, size_t &reads) {
      fs::remove(menu);
      MainWindowHarness h;
      WithEditor(h, [&](TISOMultiBootForm &editor) {
        prepare(h, editor);
        h.Ui.FileAnswers.push_back(QString::fromStdString(menu));
        testsupport::FailingReadsHere failing(broken, failAt);
        editor.SaveAsBtn->click();
        reads = failing.End();
      });
      return Outcome{h.Ui.MessageBoxes, BytesOf(menu)};
    };
  };
  const std::vector<Road> roads = {
      {"menu saved with an item from a disk file", floppy,
       saveMenu(floppy, [&](MainWindowHarness &h, TISOMultiBootForm &editor) { AddFloppyItem(h, editor, floppy); })},
      {"menu loaded and saved as another", loaded,
       saveMenu(loaded,
                [&](MainWindowHarness &h, TISOMultiBootForm &editor) {
                  h.Ui.FileAnswers.push_back(QString::fromStdString(loaded));
                  editor.OpenBtn->click();
                })},
      {"menu applied and the disc saved", floppy,
       [&](unsigned failAt, size_t &reads) {
         fs::remove(disc);
         MainWindowHarness h;
         WithEditor(h, [&](TISOMultiBootForm &editor) {
           AddFloppyItem(h, editor, floppy);
           editor.ApplyBtn->click();
         });
         h.Ui.FileAnswers.push_back(QString::fromStdString(disc));
         h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
         testsupport::FailingReadsHere failing(floppy, failAt);
         h.Form->SaveAs1->trigger();
         reads = failing.End();
         return Outcome{h.Ui.MessageBoxes, IsoFiles(disc)};
       },
       [&] { EXPECT_TRUE(PeerExtract(disc, "/mboot/0.bin") == ReadWholeFile(floppy)); }},
      {"menu applied and the disc burnt", floppy,
       [&](unsigned failAt, size_t &reads) {
         MainWindowHarness h;
         WithEditor(h, [&](TISOMultiBootForm &editor) {
           AddFloppyItem(h, editor, floppy);
           editor.ApplyBtn->click();
         });
         return BurnWithoutSaving(h, rig, floppy, failAt, reads, disc);
       },
       [&] { EXPECT_TRUE(PeerExtract(disc, "/mboot/0.bin") == ReadWholeFile(floppy)); }},
  };
  WalkShare(roads, kMultiBootParts, GetParam(), "gui-failed-item-read-multi-boot.png");
}

INSTANTIATE_TEST_SUITE_P(FailedItemReads, MultiBootMenuItemsFailing, ::testing::ValuesIn(Shares(kMultiBootParts)),
                         ShareName);

// The floppy's walk, the longest, is shared out among ctest cases: the
// parts of each of its roads.
const std::vector<size_t> kFloppyParts = {8, 4, 2};

class FloppyImageAndAddedFilesFailing : public ::testing::TestWithParam<Share> {};

TEST_P(FloppyImageAndAddedFilesFailing, ShowTheirFileAndLeaveNothingCut) {
  testsupport::RequirePeer("strace");
  for (const char *peer : {"mkfs.fat", "mcopy", "mdir", "fsck.fat"})
    testsupport::RequirePeer(peer);
  ScratchDir dir;
  const std::string image = MakeFloppy(dir);
  const std::string original = ReadWholeFile(image);
  const std::string added = dir / "added.bin";
  WriteWholeFile(added, PatternBytes(9000, 3));
  const std::string out = dir / "out", saved = dir / "saved.ima";
  // Opens the floppy through File > Open and adds added.bin to its root.
  auto openAndAdd = [&](MainWindowHarness &h) {
    h.Ui.FileAnswers.push_back(QString::fromStdString(image));
    h.Form->Open1->trigger();
    h.Ui.FileAnswers.push_back(QString::fromStdString(added));
    h.Form->DIAddFilesItem->trigger();
  };
  const std::vector<Road> roads = {
      {"floppy opened and extracted", image,
       [&](unsigned failAt, size_t &reads) {
         fs::remove_all(out);
         fs::create_directory(out);
         MainWindowHarness h;
         testsupport::FailingReadsHere failing(image, failAt);
         h.Ui.FileAnswers.push_back(QString::fromStdString(image));
         h.Form->Open1->trigger();
         if (h.Form->DiskImageControl)
           ExtractAllInto(h, out);
         reads = failing.End();
         return Outcome{h.Ui.MessageBoxes, FilesBelow(out)};
       }},
      {"floppy opened, a file added, saved as another", image,
       [&](unsigned failAt, size_t &reads) {
         fs::remove(saved);
         MainWindowHarness h;
         testsupport::FailingReadsHere failing(image, failAt);
         openAndAdd(h);
         if (h.Form->DiskImageControl) {
           h.Ui.FileAnswers.push_back(QString::fromStdString(saved));
           h.Ui.ModalAnswers.push_back(testsupport::RunSaveToEnd);
           h.Form->SaveAs1->trigger();
         }
         reads = failing.End();
         return Outcome{h.Ui.MessageBoxes, BytesOf(saved)};
       },
       [&] {
         EXPECT_TRUE(testsupport::FatFsckClean(saved));
         EXPECT_EQ(testsupport::Mtools("mcopy", saved, "::/added.bin -"), ReadWholeFile(added));
         EXPECT_EQ(testsupport::Mtools("mcopy", saved, "'::/Many/file number 29.txt' -"), PatternBytes(129, 39));
       }},
      {"file added to the floppy, saved in place", added,
       [&](unsigned failAt, size_t &reads) {
         WriteWholeFile(image, original);
         MainWindowHarness h;
         openAndAdd(h);
         h.Ui.ModalAnswers.push_back(testsupport::RunSaveToEnd);
         testsupport::FailingReadsHere failing(added, failAt);
         h.Form->Save1->trigger();
         reads = failing.End();
         // The floppy as it was counts as no output.
         const std::string now = ReadWholeFile(image);
         return Outcome{h.Ui.MessageBoxes, now == original ? Left{} : Left{{image, now}}};
       }},
  };
  WalkShare(roads, kFloppyParts, GetParam(), "gui-failed-item-read-floppy.png");
}

INSTANTIATE_TEST_SUITE_P(FailedItemReads, FloppyImageAndAddedFilesFailing, ::testing::ValuesIn(Shares(kFloppyParts)),
                         ShareName);

// Each road of the DVD-Video walk is a ctest case of its own.
const std::vector<size_t> kDvdVideoParts = {1, 1, 1, 1, 1, 1};

class DvdVideoFilesFailing : public ::testing::TestWithParam<Share> {};

TEST_P(DvdVideoFilesFailing, ShowTheirFileAndLeaveNoImageOrDisc) {
  testsupport::RequirePeer("strace");
  testsupport::RequirePeer("ffmpeg");
  testsupport::RequirePeer("dvdauthor");
  testsupport::RequirePeer("xorriso");
  ScratchDir dir;
  const std::string videoTs = testsupport::AuthorVideoTs(dir / "dvd", 1, true);
  const std::string iso = dir / "dvd.iso";
  auto save = [&](const std::string &broken) {
    return [&, broken](unsigned failAt, size_t &reads) {
      fs::remove(iso);
      MainWindowHarness h;
      h.Ui.FileAnswers.push_back(QString::fromStdString(videoTs + "/VIDEO_TS.IFO"));
      h.Form->DVDVideoimage1->trigger();
      h.Ui.FileAnswers.push_back(QString::fromStdString(iso));
      h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
      // Not to open the saved image again as DVD-Video.
      h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
      testsupport::FailingReadsHere failing(broken, failAt);
      h.Form->SaveAs1->trigger();
      reads = failing.End();
      return Outcome{h.Ui.MessageBoxes, IsoFiles(iso)};
    };
  };
  const std::string vob = videoTs + "/VTS_01_1.VOB";
  // The image or disc without a failure holds the title whole, for the peer.
  auto readBack = [&](const std::string &image) {
    return [&, image] { EXPECT_TRUE(PeerExtract(image, "/VIDEO_TS/VTS_01_1.VOB") == ReadWholeFile(vob)); };
  };
  // Burns the image onto a blank DVD-R through Burn without saving; the
  // disc's files when the burn succeeded.
  testsupport::BurnRig rig;
  const std::string burnt = dir / "burnt.iso";
  auto burn = [&](const std::string &broken) {
    return [&, broken](unsigned failAt, size_t &reads) {
      MainWindowHarness h;
      h.Ui.FileAnswers.push_back(QString::fromStdString(videoTs + "/VIDEO_TS.IFO"));
      h.Form->DVDVideoimage1->trigger();
      return BurnWithoutSaving(h, rig, broken, failAt, reads, burnt);
    };
  };
  WalkShare({{"title VOB saved", vob, save(vob), readBack(iso)},
             {"title set IFO saved", videoTs + "/VTS_01_0.IFO", save(videoTs + "/VTS_01_0.IFO")},
             {"video manager IFO saved", videoTs + "/VIDEO_TS.IFO", save(videoTs + "/VIDEO_TS.IFO")},
             {"title VOB burnt", vob, burn(vob), readBack(burnt)},
             {"title set IFO burnt", videoTs + "/VTS_01_0.IFO", burn(videoTs + "/VTS_01_0.IFO")},
             {"video manager IFO burnt", videoTs + "/VIDEO_TS.IFO", burn(videoTs + "/VIDEO_TS.IFO")}},
            kDvdVideoParts, GetParam(), "gui-failed-item-read-dvd-video.png");
}

INSTANTIATE_TEST_SUITE_P(FailedItemReads, DvdVideoFilesFailing, ::testing::ValuesIn(Shares(kDvdVideoParts)), ShareName);

} // namespace
