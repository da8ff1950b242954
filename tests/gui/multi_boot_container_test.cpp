// The multi-boot editor's container, reached as a person reaches it (Tools >
// Make Multi-Boot Image): a save never destroys an item's boot image (the
// one the wizard exported from a bootable CD image into the temp folder, in
// particular), and a text longer than the boot screen shows is refused
// where it is typed or loaded, while the preview shows what that screen
// holds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/dialogs/preview_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;
using EditorSteps = std::function<void(TISOMultiBootForm &)>;
using WizardSteps = std::function<void(TISOBootWizardForm &)>;

// Opens the editor from the Tools menu; steps act on it, then it is closed.
void WithEditor(testsupport::MainWindowHarness &h, EditorSteps steps) {
  h.Ui.ModalAnswers.push_back([&h, steps](QDialog *dialog) {
    auto &editor = *static_cast<TISOMultiBootForm *>(dialog);
    steps(editor);
    editor.CloseBtn->click();
    return int(vcl::mrNone);
  });
  h.Form->MultiBootItem->trigger();
  ASSERT_FALSE(h.Ui.Modals.empty());
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOMultiBootForm");
}

// Adds an item through the wizard, whose pages steps go through.
void AddItem(testsupport::MainWindowHarness &h, TISOMultiBootForm &editor, WizardSteps steps) {
  h.Ui.ModalAnswers.push_back([steps](QDialog *dialog) {
    steps(*static_cast<TISOBootWizardForm *>(dialog));
    return int(vcl::mrNone);
  });
  editor.AddBitBtn->click();
}

void Describe(TISOBootWizardForm &w, const char *title, int key) {
  w.BootDescEdit->setText(title);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w.BootHotKey, &press);
  w.FinishBtn->click();
}

WizardSteps Reboot(const char *title, int key) {
  return [=](TISOBootWizardForm &w) {
    w.RebootRadioBtn->click();
    w.NextBtn->click();
    Describe(w, title, key);
  };
}

// The first image of the container at path; empty when there is none.
std::string ContainerImage(const std::string &path) {
  OrvekMultiBootImage menu;
  _bufferPtr<char> bytes(0);
  uint32_t length = 0;
  if (menu.Load(path.c_str()) != 0 || menu.ReadItemImage(0, bytes, length) != 0)
    return "";
  return std::string(bytes.GetData(), length);
}

QString TextOf(uint32_t code) { return QString::fromUtf8(GetDiskImageErrorText(code)); }

// A CD image that boots a 1.44 MB floppy image (El Torito floppy
// emulation), made by the engine.
void MakeBootableCd(const std::string &floppy, const std::string &iso) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  ASSERT_EQ(image.SetBootImage(floppy.c_str(), 2, 0, 1), 0);
  ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;
}

// The wizard exports the boot image of "baseboot.iso" as "baseboot.bif" in
// the temp folder. A container saved as "baseboot.bif" elsewhere holds that
// image whole; saved over the exported file itself it is refused with a
// message, and the file stays; saved again over itself it keeps the image
// it reads from itself; a save that fails leaves the container as it was.
TEST(MultiBootContainerSave, NeverDestroysTheFileAnItemReads) {
  ScratchDir dir;
  std::string floppy(1474560, 'f');
  std::memcpy(floppy.data(), "BOOT FLOPPY", 11);
  WriteWholeFile(dir / "floppy.img", floppy);
  const std::string iso = dir / "baseboot.iso";
  MakeBootableCd(dir / "floppy.img", iso);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  std::filesystem::create_directory(dir / "menus");
  const std::string saved = dir / "menus/baseboot.bif";

  testsupport::MainWindowHarness h;
  WithEditor(h, [&](TISOMultiBootForm &editor) {
    AddItem(h, editor, [&](TISOBootWizardForm &w) {
      w.BBRadioBtn->click();
      w.NextBtn->click();
      w.FromImageRadioBtn->click();
      h.Ui.FileAnswers.push_back(QString::fromStdString(iso));
      w.FromImageFileBrwBtn->click();
      w.NextBtn->click();
      Describe(w, "Floppy of the base CD", Qt::Key_F);
    });
    ASSERT_EQ(editor.Image.Items.GetCount(), 1);
    const std::string exported = editor.Image.Items[0]->SourcePath.GetData();
    EXPECT_EQ(QFileInfo(QString::fromStdString(exported)).fileName(), "baseboot.bif");
    ASSERT_TRUE(ReadWholeFile(exported) == floppy);

    h.Ui.FileAnswers.push_back(QString::fromStdString(exported));
    editor.SaveAsBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, TextOf(DI_ERR_SAVE_OVER_ITEM_SOURCE));
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-multi-boot-save-over-item.png");
    EXPECT_TRUE(ReadWholeFile(exported) == floppy);
    EXPECT_EQ(editor.windowTitle(), "Multi-Boot Image Editor - new image file*");

    h.Ui.FileAnswers.push_back(QString::fromStdString(saved));
    editor.SaveAsBtn->click();
    EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(editor.windowTitle(), QString::fromStdString("Multi-Boot Image Editor - " + saved));
    EXPECT_TRUE(ContainerImage(saved) == floppy);
    EXPECT_TRUE(ReadWholeFile(exported) == floppy);

    // The item now reads its image from the container, which Save replaces.
    editor.SaveBtn->click();
    EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_TRUE(ContainerImage(saved) == floppy);

    // An item whose file is gone: the save fails and the container stays.
    const std::string before = ReadWholeFile(saved);
    WriteWholeFile(dir / "gone.img", "gone");
    AddItem(h, editor, [&](TISOBootWizardForm &w) {
      w.NextBtn->click();
      w.FromCompRadioBtn->click();
      h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "gone.img"));
      w.FromCompBrwBtn->click();
      w.NextBtn->click();
      Describe(w, "Gone", Qt::Key_G);
    });
    std::filesystem::remove(dir / "gone.img");
    editor.SaveBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
    EXPECT_TRUE(ReadWholeFile(saved) == before);
    EXPECT_EQ(testsupport::NamesIn(dir / "menus"), (std::set<std::string>{"baseboot.bif"}));
  });
}

// A container crafted with a million empty information lines (4 MB).
void WriteMillionLineContainer(const std::string &path) {
  OrvekMultiBootImage menu;
  ASSERT_EQ(menu.Save(path.c_str()), 0);
  std::string bytes = ReadWholeFile(path);
  const uint32_t at = uint32_t(bytes.size()), count = 1000000;
  for (int i = 0; i < 4; ++i)
    bytes[36 + i] = char(at >> (8 * i));
  for (int i = 0; i < 4; ++i)
    bytes.push_back(char(count >> (8 * i)));
  bytes.append(size_t(count) * 4, '\0');
  WriteWholeFile(path, bytes);
}

// Information and help texts are refused where they come in, with the
// limit named: a container loaded by Open, and a text typed into either
// memo (the page showing it comes up, nothing is written or applied).
TEST(MultiBootContainerText, LongerThanTheBootScreenIsRefused) {
  ScratchDir dir;
  const std::string crafted = dir / "million.mbi";
  WriteMillionLineContainer(crafted);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const QString limit = TextOf(DI_ERR_TEXT_TOO_LONG);
  EXPECT_TRUE(limit.contains("25 lines of 80 characters")) << limit.toStdString();

  testsupport::MainWindowHarness h;
  WithEditor(h, [&](TISOMultiBootForm &editor) {
    const QString shown = editor.InfoMemo->toPlainText();
    h.Ui.FileAnswers.push_back(QString::fromStdString(crafted));
    editor.OpenBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, limit);
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-multi-boot-text-too-long.png");
    EXPECT_EQ(editor.InfoMemo->toPlainText(), shown);
    EXPECT_EQ(editor.windowTitle(), "Multi-Boot Image Editor - new image file");

    QString rows;
    for (int i = 0; i < 25; ++i)
      rows += QString(80, QChar('a' + i % 26)) + (i < 24 ? "\n" : "");
    struct Case {
      const char *name;
      QString info, help;
      QWidget *page; // the page shown after the refusal; null: saved
    };
    const Case cases[] = {
        {"information of a row too many", rows + "\nz", "", editor.TabSheet2},
        {"information of a column too many", QString(81, 'w'), "", editor.TabSheet2},
        {"help of a row too many", "info", rows + "\n", editor.TabSheet3},
        {"help of a column too many", "info", "h\n" + QString(81, 'h'), editor.TabSheet3},
        {"both of a screen", rows, rows, nullptr},
    };
    size_t boxes = h.Ui.MessageBoxes.size();
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      editor.PageControl1->setCurrentWidget(editor.TabSheet4);
      editor.InfoMemo->setPlainText(c.info);
      editor.HelpCheckBox->setChecked(!c.help.isEmpty());
      editor.HelpMemo->setPlainText(c.help);
      const std::string target = dir / "typed.mbi";
      h.Ui.FileAnswers.push_back(QString::fromStdString(target));
      editor.SaveAsBtn->click();
      if (!c.page) {
        EXPECT_EQ(h.Ui.MessageBoxes.size(), boxes);
        OrvekMultiBootImage menu;
        ASSERT_EQ(menu.Load(target.c_str()), 0);
        EXPECT_EQ(menu.InfoLines.GetCount(), 25);
        EXPECT_EQ(menu.HelpLines.GetCount(), 25);
        continue;
      }
      ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, limit);
      EXPECT_EQ(editor.PageControl1->currentWidget(), c.page);
      EXPECT_FALSE(std::filesystem::exists(target));
      editor.ApplyBtn->click();
      ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, limit);
      EXPECT_FALSE(h.Form->ImageControl->HasBootImage());
    }
  });
}

// The preview shows what the boot screen holds when the menu has been
// printed: the menu's last 24 rows above the cursor's row, since the
// screen scrolls up as the menu goes past its 25 rows.
TEST(MultiBootContainerText, PreviewShowsWhatTheBootScreenHolds) {
  ScratchDir dir;
  testsupport::MainWindowHarness h;
  WithEditor(h, [&](TISOMultiBootForm &editor) {
    QStringList info;
    for (int i = 1; i <= 25; ++i)
      info << QString("line %1").arg(i);
    editor.InfoMemo->setPlainText(info.join('\n'));
    AddItem(h, editor, Reboot("Restart", Qt::Key_R));
    AddItem(h, editor, Reboot("Power off", Qt::Key_P));
    // The texts stored by a save are the ones previewed.
    h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "menu.mbi"));
    editor.SaveAsBtn->click();
    ASSERT_TRUE(h.Ui.MessageBoxes.empty());
    QString shown;
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      shown = static_cast<TISOPreviewForm *>(dialog)->PrevMemo->toPlainText();
      return int(vcl::mrOk);
    });
    editor.PrevBtn->click();
    const QStringList printed =
        info +
        QStringList{
            "", "", "", QString(20, ' ') + "Restart", QString(20, ' ') + "Power off", "", "Hit the key of choice:",
            "", ""};
    EXPECT_EQ(shown.split('\n'), printed.mid(printed.size() - 24));
  });
}

} // namespace
