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

// The texts as the boot screen shows them whole: the information text in
// the rows the menu leaves above it, the help text on a screen of its own,
// every line one row (79 characters: one of 80 and its line break take two).
QString InfoLimit(int rows) {
  return QString("The information text is longer than the boot screen shows above the menu: at most %1 lines of 79 "
                 "characters.")
      .arg(rows);
}
const QString kHelpLimit = "The help text is longer than the boot screen shows: at most 24 lines of 79 characters.";

// count lines of width characters, each of a letter of its own.
QString Rows(int count, int width) {
  QStringList rows;
  for (int i = 0; i < count; ++i)
    rows << QString(width, QChar('a' + i % 26));
  return rows.join('\n');
}

// Information and help texts are refused where they come in, with the
// limit named: a container loaded by Open, and a text typed into either
// memo (the page showing it comes up, nothing is written or applied). A
// typed text is held to what the boot screen shows whole: beside the new
// menu's seven rows, 17 lines of the information text.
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

    struct Case {
      const char *name;
      QString info, help;
      QWidget *page; // the page shown after the refusal; null: saved
      QString message;
    };
    const Case cases[] = {
        {"information of a row too many", Rows(18, 79), "", editor.TabSheet2, InfoLimit(17)},
        {"information of a screen's 25 rows", Rows(25, 79), "", editor.TabSheet2, InfoLimit(17)},
        {"information of 80 columns", QString(80, 'w'), "", editor.TabSheet2, InfoLimit(17)},
        {"help of a row too many", "info", Rows(25, 79), editor.TabSheet3, kHelpLimit},
        {"help of 80 columns", "info", "h\n" + QString(80, 'h'), editor.TabSheet3, kHelpLimit},
        {"both at the limit", Rows(17, 79), Rows(24, 79), nullptr, ""},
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
        EXPECT_EQ(menu.InfoLines.GetCount(), 17);
        EXPECT_EQ(menu.HelpLines.GetCount(), 24);
        continue;
      }
      ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, c.message);
      EXPECT_EQ(editor.PageControl1->currentWidget(), c.page);
      EXPECT_FALSE(std::filesystem::exists(target));
      editor.ApplyBtn->click();
      ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, c.message);
      EXPECT_FALSE(h.Form->ImageControl->HasBootImage());
    }

    // The limit as the window's language says it.
    editor.InfoMemo->setPlainText(Rows(18, 79));
    editor.ApplyBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
    testsupport::ShootMessageBox(h.Ui.MessageBoxes.back(), "gui-multi-boot-info-too-long.png");
    h.Form->LoadLanguage("German");
    editor.ApplyBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
    EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "Der Informationstext ist länger, als der Startbildschirm über dem Menü "
                                             "zeigt: höchstens 17 Zeilen zu 79 Zeichen.");
    testsupport::ShootMessageBox(h.Ui.MessageBoxes.back(), "gui-multi-boot-info-too-long-german.png");
    editor.HelpCheckBox->setChecked(true);
    editor.InfoMemo->setPlainText("info");
    editor.HelpMemo->setPlainText(Rows(25, 79));
    editor.ApplyBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), ++boxes);
    testsupport::ShootMessageBox(h.Ui.MessageBoxes.back(), "gui-multi-boot-help-too-long-german.png");
    h.Form->LoadLanguage("English");
  });
}

// The information text shares the boot screen with the menu below it:
// beside a menu of two items, 15 lines. One more is refused with that
// limit; a text at it shows whole, as the preview shows what the boot
// screen holds when the menu has been printed (24 rows above the cursor's).
TEST(MultiBootContainerText, TextAtTheLimitShowsWholeBesideTheMenu) {
  ScratchDir dir;
  testsupport::MainWindowHarness h;
  WithEditor(h, [&](TISOMultiBootForm &editor) {
    AddItem(h, editor, Reboot("Restart", Qt::Key_R));
    AddItem(h, editor, Reboot("Power off", Qt::Key_P));
    QStringList info;
    for (int i = 1; i <= 16; ++i)
      info << QString("line %1").arg(i).leftJustified(79, '.');
    editor.InfoMemo->setPlainText(info.join('\n'));
    h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "menu.mbi"));
    editor.SaveAsBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, InfoLimit(15));
    EXPECT_FALSE(std::filesystem::exists(dir / "menu.mbi"));

    info.removeLast();
    editor.InfoMemo->setPlainText(info.join('\n'));
    // The texts stored by a save are the ones previewed.
    h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "menu.mbi"));
    editor.SaveAsBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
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
    ASSERT_EQ(printed.size(), 24);
    EXPECT_EQ(shown.split('\n'), printed);
  });
}

} // namespace
