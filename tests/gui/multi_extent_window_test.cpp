// A file that the image stores in several extents is one row of the image
// list, with its whole size, and the window's Extract writes it whole. A
// file past 4 GiB goes whole onto a disc burned without saving and into an
// image saved as ISO 9660:1999; below that level the burn is refused,
// naming the file.
// thread lane: the extraction, the burn and the save run on worker threads.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/orvek_property_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/format_thousands.h"
#include "platform/file.h"
#include "support/huge_file_images.h"
#include "support/multi_extent_iso.h"
#include "support/peer_tools.h"

namespace {

TEST(MultiExtentWindow, ListShowsOneRowOfTheWholeSizeAndExtractWritesItWhole) {
  testsupport::ScratchDir dir;
  testsupport::MainWindowHarness h;
  const std::string image = dir / "m.iso";
  testsupport::MakeMultiExtentIso().Save(image);
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));

  QAbstractItemModel *model = h.Form->ISOListView->model();
  int rows = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, 0).data().toString() != "b.bin")
      continue;
    ++rows;
    EXPECT_EQ(model->index(row, 1).data().toString(), FormatThousands(10240));
  }
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(model->rowCount(), 2);

  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    form->SelectPathName(QString::fromStdString(out));
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  h.Form->ToolButton11->click();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_TRUE(testsupport::ReadWholeFile(out + "/b.bin") == testsupport::MultiExtentFileBytes());
  EXPECT_EQ(testsupport::ReadWholeFile(out + "/a.txt"), "text");
}

class HugeFileWindow : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "7z", "bsdtar"})
      testsupport::RequirePeer(peer);
    ASSERT_TRUE(testsupport::MakeHugeMultiExtentIso(image));
    medium = rig.NewMedium("dvd-r");
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  }

  // The ISO level chosen in the Properties dialog through its radio button.
  void ChooseLevel(QRadioButton *TOrvekPropertyForm::*level) {
    h.Ui.ModalAnswers.push_back([level](QDialog *dialog) {
      auto *properties = dynamic_cast<TOrvekPropertyForm *>(dialog);
      EXPECT_NE(properties, nullptr);
      if (properties == nullptr)
        return int(vcl::mrCancel);
      properties->show();
      QApplication::processEvents();
      (properties->*level)->click();
      properties->BitBtn1->click();
      return int(vcl::mrNone);
    });
    h.Form->Properties2->trigger();
  }

  // "Burn the current image without saving" onto the DVD-R; the run's result.
  int BurnWithoutSaving() { return testsupport::BurnWithoutSaving(*h.Form, h.Ui); }

  testsupport::BurnRig rig;
  testsupport::MainWindowHarness h;
  std::string image = rig.dir / "huge.iso", medium;
};

TEST_F(HugeFileWindow, BurnWithoutSavingAndSaveAsIso9660_1999WriteTheWholeFile) {
  ChooseLevel(&TOrvekPropertyForm::V2RadioButton);
  ASSERT_EQ(h.Form->ImageControl->IsoLevel, 2);
  ASSERT_TRUE(h.Form->ImageControl->Modified);

  ASSERT_EQ(BurnWithoutSaving(), 0);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  const std::string disc = medium + "/sectors.bin";
  EXPECT_LT(testsupport::DiskBlocks(disc), 100000u) << "the disc is not sparse";
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(disc, rig.dir.path()), "");

  const std::string copy = rig.dir / "copy.iso";
  h.Ui.FileAnswers = {QString::fromStdString(copy)};
  h.Ui.ModalAnswers.push_back(testsupport::RunSaveToEnd);
  h.Form->SaveAs1->trigger();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_FALSE(h.Form->ImageControl->Modified);
  EXPECT_GT(platform::FileSize(copy), int64_t(testsupport::kHugeFileBytes));
  EXPECT_LT(testsupport::DiskBlocks(copy), 100000u) << "the copy is not sparse";
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(copy, rig.dir.path()), "");
}

// At ISO level 1 the file cannot be named: the burn fails before anything
// is written, and says which file and why, as the console does.
TEST_F(HugeFileWindow, BurnBelowIso9660_1999NamesTheFileTooLarge) {
  ChooseLevel(&TOrvekPropertyForm::ISOLeve1RadioButton);
  ASSERT_EQ(h.Form->ImageControl->IsoLevel, 0);
  EXPECT_NE(BurnWithoutSaving(), 0);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  const QString text = h.Ui.MessageBoxes[0].Text;
  EXPECT_TRUE(text.startsWith("Added file is too large\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\\HUGE.BIN' is 4 GiB or larger: only an ISO 9660:1999 image (-l3) can hold it"))
      << text.toStdString();
  EXPECT_LE(platform::FileSize(medium + "/sectors.bin"), 0) << "something was written";
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-burn-file-too-large.png");
}

} // namespace
