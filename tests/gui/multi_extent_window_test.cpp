// A file that the image stores in several extents is one row of the image
// list, with its whole size, and the window's Extract writes it whole.
// thread lane: the extraction runs on a worker thread.
#include <QToolButton>
#include <QAbstractItemModel>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>

#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/format_thousands.h"
#include "support/multi_extent_iso.h"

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

} // namespace
