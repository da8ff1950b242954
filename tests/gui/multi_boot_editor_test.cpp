// The multi-boot editor and its wizard through their widgets: items added,
// edited, moved, deleted and made the default; captions and the modified
// mark; the help and time-out options; Save As, Save and Open of a
// container; the preview's text; and the wizard's pages, key field and
// refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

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

using testsupport::ScratchDir;
using Steps = std::function<void(TISOBootWizardForm &)>;

void PressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
}

// The wizard's answer: steps act on it; its own result stands.
void AnswerWizard(testsupport::ScriptedUi &ui, Steps steps) {
  ui.ModalAnswers.push_back([steps](QDialog *dialog) {
    steps(*static_cast<TISOBootWizardForm *>(dialog));
    return int(vcl::mrNone);
  });
}

Steps Describe(const char *title, int key) {
  return [title, key](TISOBootWizardForm &w) {
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.DescTabSheet);
    w.BootDescEdit->setText(title);
    PressKey(w.BootHotKey, key);
    w.FinishBtn->click();
  };
}

Steps Reboot(const char *title, int key) {
  return [=](TISOBootWizardForm &w) {
    w.RebootRadioBtn->click();
    w.NextBtn->click();
    Describe(title, key)(w);
  };
}

QStringList Row(TISOMultiBootForm &f, int index) {
  QTreeWidgetItem *row = f.BootListView->topLevelItem(index);
  return row ? QStringList{row->text(0), row->text(1), row->text(2)} : QStringList{};
}

struct Editor {
  testsupport::MainWindowHarness h;
  std::unique_ptr<TISOMultiBootForm> form{vcl::CreateForm<TISOMultiBootForm>(h.Form)};
  TISOMultiBootForm &f = *form;
  void Add(Steps steps) {
    AnswerWizard(h.Ui, steps);
    f.AddBitBtn->click();
  }
  void Select(int index) { f.BootListView->setCurrentItem(f.BootListView->topLevelItem(index)); }
};

TEST(MultiBootEditor, OpensFromToolsAndButton) {
  testsupport::MainWindowHarness h;
  h.Ui.ModalAnswers.push_back([](QDialog *dialog) {
    auto *f = static_cast<TISOMultiBootForm *>(dialog);
    EXPECT_EQ(f->windowTitle(), "Multi-Boot Image Editor - new image file");
    EXPECT_EQ(f->InfoMemo->toPlainText(), QString(78, '-') + "\n Multi-boot CD Main Menu\n" + QString(78, '-'));
    EXPECT_EQ(f->BootListView->topLevelItemCount(), 0);
    for (QPushButton *b : {f->DeleteBtn, f->ModifyBtn, f->MoveUpBtn, f->MoveDownBtn, f->DefaultBtn})
      EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(f->WaitForCheckBox->isChecked());
    EXPECT_EQ(f->TimeoutSpinEdit->value(), 20);
    EXPECT_FALSE(f->HelpMemo->isEnabled());
    return int(vcl::mrCancel);
  });
  h.Form->MultiBootItem->trigger();
  h.Form->MultiBootBtn->click();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  EXPECT_EQ(h.Ui.Modals[1].Name, "ISOMultiBootForm");
  EXPECT_TRUE(h.Form->ToolsMenu->actions().contains(h.Form->MultiBootItem));
}

TEST(MultiBootEditor, ItemsDefaultMovesCaptionsAndContainerRoundTrip) {
  ScratchDir dir;
  testsupport::WriteWholeFile(dir / "boot.bin", std::string(2048, 'b'));
  Editor e;
  TISOMultiBootForm &f = e.f;
  e.Add(Reboot("Restart", Qt::Key_R));
  // A hard disk: B: chosen, with a detour Back through the pages.
  e.Add([](TISOBootWizardForm &w) {
    w.BHRadioBtn->click();
    w.NextBtn->click();
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.BootDiskTabSheet);
    EXPECT_EQ(w.BootFromComboBox->currentText(), "1st hard disk");
    w.BootFromComboBox->setCurrentIndex(1);
    w.NextBtn->click();
    w.BackBtn->click();
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.BootDiskTabSheet);
    w.BackBtn->click();
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.BootTypeTabSheet);
    EXPECT_FALSE(w.BackBtn->isEnabled());
    w.NextBtn->click();
    w.NextBtn->click();
    Describe("Drive B", Qt::Key_F5)(w);
  });
  // An image from the local computer; Ctrl+A is taken as A.
  e.Add([&](TISOBootWizardForm &w) {
    EXPECT_TRUE(w.BBRadioBtn->isChecked());
    w.NextBtn->click();
    w.FromCompRadioBtn->click();
    EXPECT_TRUE(w.FromCompEdit->isEnabled() && !w.ImageFileEdit->isEnabled());
    e.h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "boot.bin"));
    w.FromCompBrwBtn->click();
    w.NextBtn->click();
    w.BootDescEdit->setText("Program");
    PressKey(w.BootHotKey, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.BootHotKey->HotKey(), 0x41u);
    w.FinishBtn->click();
  });
  ASSERT_EQ(f.BootListView->topLevelItemCount(), 3);
  EXPECT_EQ(Row(f, 0), (QStringList{"  Restart", "r", "Reboot"}));
  EXPECT_EQ(Row(f, 1), (QStringList{"  Drive B", "f5", "Boot from B: floppy driver"}));
  EXPECT_EQ(Row(f, 2), (QStringList{"  Program", "a", QString::fromStdString("Boot from " + dir / "boot.bin")}));
  EXPECT_EQ(f.windowTitle(), "Multi-Boot Image Editor - new image file*");

  e.Select(1);
  EXPECT_TRUE(f.DefaultBtn->isEnabled());
  f.DefaultBtn->click();
  EXPECT_TRUE(Row(f, 1)[0].startsWith("* "));
  EXPECT_TRUE(Row(f, 0)[0].startsWith("  ") && Row(f, 2)[0].startsWith("  "));
  // Move Up: the selection stays on the same row position.
  e.Select(2);
  f.MoveUpBtn->click();
  EXPECT_EQ(Row(f, 1)[0], "  Program");
  EXPECT_EQ(f.BootListView->currentItem(), f.BootListView->topLevelItem(2));

  // Help typed, then switched off: not stored. No waiting: the time stays.
  f.HelpCheckBox->click();
  EXPECT_TRUE(f.HelpMemo->isEnabled());
  f.HelpMemo->setPlainText("help text");
  f.HelpCheckBox->click();
  f.TimeoutSpinEdit->setValue(7);
  f.WaitForCheckBox->click();
  EXPECT_FALSE(f.TimeoutSpinEdit->isEnabled());
  const std::string mbi = dir / "menu.mbi";
  e.h.Ui.FileAnswers.push_back(QString::fromStdString(mbi));
  f.SaveBtn->click(); // no file yet: Save As
  EXPECT_EQ(e.h.Ui.FileDialogs.back().Mode, vcl::FileDialogCall::Save);
  EXPECT_EQ(f.windowTitle(), QString::fromStdString("Multi-Boot Image Editor - " + mbi));
  EXPECT_TRUE(e.h.Ui.MessageBoxes.empty());
  OrvekMultiBootImage saved;
  ASSERT_EQ(saved.Load(mbi.c_str()), 0);
  EXPECT_EQ(saved.HelpLines.GetCount(), 0);
  EXPECT_EQ(saved.HasHelp, 0);
  EXPECT_EQ(saved.WaitForKey, 0);
  EXPECT_EQ(saved.Timeout, 20);
  ASSERT_EQ(saved.Items.GetCount(), 3);
  EXPECT_EQ(saved.DefaultItem, saved.Items[2]);
  // The image item now comes from the container.
  EXPECT_EQ(Row(f, 1)[2], "Boot from image file");

  // Move Down on the last row changes nothing and marks nothing.
  e.Select(2);
  f.MoveDownBtn->click();
  EXPECT_EQ(Row(f, 2)[0], "* Drive B");
  EXPECT_FALSE(f.windowTitle().endsWith("*"));

  // Editing the container's image item starts at "Don't change" and keeps it.
  AnswerWizard(e.h.Ui, [](TISOBootWizardForm &w) {
    w.NextBtn->click();
    EXPECT_TRUE(w.NoChangeRadioBtn->isEnabled() && w.NoChangeRadioBtn->isChecked());
    w.NextBtn->click();
    w.BootDescEdit->setText("Program 2");
    w.FinishBtn->click();
  });
  e.Select(1);
  f.ModifyBtn->click();
  EXPECT_EQ(Row(f, 1), (QStringList{"  Program 2", "a", "Boot from image file"}));
  EXPECT_TRUE(f.windowTitle().endsWith("*"));
  // Cancel in the wizard changes nothing.
  AnswerWizard(e.h.Ui, [](TISOBootWizardForm &w) {
    w.BootDescEdit->setText("changed");
    w.CancelBtn->click();
  });
  f.ModifyBtn->click();
  EXPECT_EQ(Row(f, 1)[0], "  Program 2");

  // Save over the loaded container keeps its image; Open shows it again.
  f.SaveBtn->click();
  EXPECT_TRUE(e.h.Ui.MessageBoxes.empty());
  f.NewBtnClick();
  EXPECT_EQ(f.BootListView->topLevelItemCount(), 0);
  e.h.Ui.FileAnswers.push_back(QString::fromStdString(mbi));
  f.OpenBtn->click();
  ASSERT_EQ(f.BootListView->topLevelItemCount(), 3);
  EXPECT_EQ(Row(f, 1)[0], "  Program 2");
  OrvekMultiBootImage reread;
  ASSERT_EQ(reread.Load(mbi.c_str()), 0);
  _bufferPtr<char> bytes(0);
  uint32_t length = 0;
  ASSERT_EQ(reread.ReadItemImage(0, bytes, length), 0);
  EXPECT_EQ(std::string(bytes.GetData(), length), std::string(2048, 'b'));

  // Deleting the default item leaves no default.
  e.Select(2);
  f.DeleteBtn->click();
  EXPECT_EQ(f.BootListView->topLevelItemCount(), 2);
  EXPECT_EQ(f.Image.DefaultItem, nullptr);
  EXPECT_FALSE(f.DeleteBtn->isEnabled());

  // A file that is no container: its error, the controls as they were.
  testsupport::WriteWholeFile(dir / "bad.mbi", "nonsense");
  e.h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "bad.mbi"));
  f.OpenBtn->click();
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(f.BootListView->topLevelItemCount(), 2);
}

// A boot menu starts only the first item of a hot key: a new item is
// offered the first key no other item has, and a key another item has is
// refused, in the wizard and (for a container made elsewhere) in the editor.
TEST(MultiBootEditor, NewItemsGetAFreeHotKeyAndATakenOneIsRefused) {
  Editor e;
  TISOMultiBootForm &f = e.f;
  QStringList offered;
  const auto offeredThenDescribed = [&](const char *title) {
    return [&offered, title](TISOBootWizardForm &w) {
      w.RebootRadioBtn->click();
      w.NextBtn->click();
      offered << w.BootHotKey->text();
      w.BootDescEdit->setText(title);
      w.FinishBtn->click();
    };
  };
  e.Add(offeredThenDescribed("One"));
  e.Add(offeredThenDescribed("Two"));
  e.Add([&](TISOBootWizardForm &w) {
    w.RebootRadioBtn->click();
    w.NextBtn->click();
    offered << w.BootHotKey->text();
    w.BootDescEdit->setText("Three");
    PressKey(w.BootHotKey, Qt::Key_A);
    w.FinishBtn->click();
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.DescTabSheet); // refused, still open
    PressKey(w.BootHotKey, Qt::Key_F5);
    w.FinishBtn->click();
  });
  EXPECT_EQ(offered, QStringList({"A", "B", "C"}));
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text,
            "The hot key A is already used by another item, please choose another hot key!");
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
  testsupport::ShootMessageBox(e.h.Ui.MessageBoxes[0], "gui-hot-key-taken.png");
  e.h.Form->LoadLanguage("German");
  testsupport::ShootMessageBox({HotKeyInUseText('A'), "FEHLER"}, "gui-hot-key-taken-german.png");
  e.h.Form->LoadLanguage("English");
  ASSERT_EQ(f.BootListView->topLevelItemCount(), 3);
  EXPECT_EQ(Row(f, 0)[1] + Row(f, 1)[1] + Row(f, 2)[1], "abf5");
  // An item keeps its own key when edited.
  e.Select(1);
  AnswerWizard(e.h.Ui, [](TISOBootWizardForm &w) {
    w.NextBtn->click();
    w.FinishBtn->click();
  });
  f.ModifyBtn->click();
  EXPECT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(Row(f, 1)[1], "b");

  // A container made elsewhere that repeats a key is neither written nor
  // applied.
  f.Image.Items[2]->HotKey = 'A';
  f.SaveAsBtn->click();
  f.ApplyBtn->click();
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 3u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[2].Text, e.h.Ui.MessageBoxes[0].Text);
  EXPECT_TRUE(e.h.Ui.FileDialogs.empty());
}

TEST(MultiBootEditor, PreviewShowsTheStoredTextOnly) {
  Editor e;
  TISOMultiBootForm &f = e.f;
  e.Add(Reboot("Restart", Qt::Key_R));
  f.InfoMemo->setPlainText("typed but not stored");
  QString shown;
  e.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *preview = static_cast<TISOPreviewForm *>(dialog);
    EXPECT_EQ(preview->windowTitle(), "Preview");
    shown = preview->PrevMemo->toPlainText();
    return int(vcl::mrOk);
  });
  f.PrevBtn->click();
  const QString rule(78, '-');
  EXPECT_EQ(shown, rule + "\n Multi-boot CD Main Menu\n" + rule + "\n\n\n\n" + QString(20, ' ') +
                       "Restart\n\nHit the key of choice:\n\n");
}

TEST(BootWizard, FinishNeedsADescriptionAndImageSourcesNeedAFile) {
  testsupport::MainWindowHarness h;
  std::unique_ptr<TISOBootWizardForm> wizard(vcl::CreateForm<TISOBootWizardForm>(h.Form, nullptr));
  TISOBootWizardForm &w = *wizard;
  EXPECT_EQ(w.windowTitle(), "Bootable Wizard ");
  EXPECT_FALSE(w.FinishBtn->isEnabled());
  EXPECT_FALSE(w.NoChangeRadioBtn->isEnabled());
  w.NextBtn->click();
  ASSERT_EQ(w.BWPageControl->currentWidget(), w.BITabSheet);
  // Each source with nothing chosen is refused with message 84.
  for (QRadioButton *source : {w.FromFileRadioBtn, w.FromCompRadioBtn, w.FromImageRadioBtn}) {
    source->click();
    w.NextBtn->click();
    EXPECT_EQ(w.BWPageControl->currentWidget(), w.BITabSheet);
  }
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 3u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Please choose bootable image file!");
  // An image that is not bootable: message 85.
  ScratchDir dir;
  OrvekISOControl plain;
  plain.NewImage();
  ASSERT_EQ(plain.SaveAs((dir / "plain.iso").c_str(), nullptr, 0), 0);
  h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "plain.iso"));
  w.FromImageFileBrwBtn->click();
  w.NextBtn->click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 4u);
  EXPECT_EQ(h.Ui.MessageBoxes[3].Text, "The CD/DVD Image file isn't bootable!");

  w.BackBtn->click();
  w.RebootRadioBtn->click();
  w.NextBtn->click();
  ASSERT_EQ(w.BWPageControl->currentWidget(), w.DescTabSheet);
  EXPECT_FALSE(w.NextBtn->isEnabled());
  EXPECT_FALSE(w.FinishBtn->isEnabled());
  w.BootDescEdit->setText("x");
  EXPECT_TRUE(w.FinishBtn->isEnabled());
  w.BootDescEdit->clear();
  EXPECT_FALSE(w.FinishBtn->isEnabled());
  w.BootDescEdit->setText("Restart");
  PressKey(w.BootHotKey, Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_EQ(w.BootHotKey->HotKey(), 0x74u);
  EXPECT_EQ(w.BootHotKey->text(), "F5");
  // A key without a name in the menu is refused.
  PressKey(w.BootHotKey, Qt::Key_Comma);
  EXPECT_EQ(w.BootHotKey->HotKey(), 0x74u);
  w.FinishBtn->click();
  EXPECT_EQ(w.GetModalResult(), vcl::mrOk);
  EXPECT_EQ(w.BootItem.Kind, uint32_t(BOOT_ITEM_REBOOT));
  EXPECT_EQ(w.BootItem.HotKey, 0x74u);
  EXPECT_STREQ(w.BootItem.Title.GetData(), "Restart");
}

TEST(BootWizard, DriveNames) {
  _ORVEK_BOOT_ITEM item;
  item.Kind = BOOT_ITEM_DRIVE;
  const std::pair<uint32_t, const char *> cases[] = {{0, "Boot from A: floppy driver"},
                                                     {1, "Boot from B: floppy driver"},
                                                     {0x80, "Boot from 1st hard disk"},
                                                     {0x82, "Boot from 3rd hard disk"},
                                                     {0x83, "Boot from 4th hard disk"},
                                                     {0x85, "Boot from 6th hard disk"},
                                                     {2, ""}};
  for (const auto &[drive, text] : cases) {
    item.BiosDrive = drive;
    EXPECT_EQ(DescribeBootItem(item), text) << drive;
  }
}

} // namespace
