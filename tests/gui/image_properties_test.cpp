// The image properties dialog: its file-system and serial rules driven
// through the real check boxes, the identifier texts of both descriptors,
// OK and Cancel; and from the main window the label it gives the image,
// read back by isoinfo from a saved image with the file systems chosen.
// thread lane: the save runs on a worker thread.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/property_options.h"
#include "gui/dialogs/orvek_property_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Brings the button's page to the front, as a person would, and clicks it.
void Click(QAbstractButton *button) {
  // Walks up from the button; a QTabWidget page's parent is the tab widget's inner stack, so the
  // page is the widget whose grandparent is the tab widget, and indexOf confirms it is a real
  // page. Each level of nested tabs is brought forward on the way up.
  for (QWidget *page = button; page && page->parentWidget(); page = page->parentWidget())
    if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()); tabs && tabs->indexOf(page) >= 0)
      tabs->setCurrentWidget(page);
  // The click below lands at a fixed point inside the button, so its geometry must be settled
  // first.
  QApplication::processEvents(); // the page is laid out once shown
  // On the box or the circle itself: a wide button takes clicks on its
  // picture and text only.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// The dialog over the harness's image, shown so that clicks reach it.
std::unique_ptr<TOrvekPropertyForm> MakeForm(MainWindowHarness &h) {
  // The dialog works on the harness's own image control, so OK writes straight into the image the
  // test later reads. The unique_ptr destroys the dialog when the test or block ends.
  std::unique_ptr<TOrvekPropertyForm> form(vcl::CreateForm<TOrvekPropertyForm>(h.Form, h.Form->ImageControl));
  form->show();
  QApplication::processEvents();
  return form;
}

// One flag per file-system check box, read together so each step compares the whole set at once.
struct Boxes {
  bool Iso, Joliet, RockRidge, Udf, Xbox;
};

Boxes Checked(const TOrvekPropertyForm &form) {
  return {form.ISOCheckBox->isChecked(), form.JolietCheckBox->isChecked(), form.RRCheckBox->isChecked(),
          form.UDFCheckBox->isChecked(), form.XBDVDCheckBox->isChecked()};
}

// SCOPED_TRACE tags each failure with the step text, so a failure inside the table loop names the
// click that caused it.
void ExpectBoxes(const TOrvekPropertyForm &form, Boxes want, const char *step) {
  SCOPED_TRACE(step);
  const Boxes got = Checked(form);
  EXPECT_EQ(got.Iso, want.Iso);
  EXPECT_EQ(got.Joliet, want.Joliet);
  EXPECT_EQ(got.RockRidge, want.RockRidge);
  EXPECT_EQ(got.Udf, want.Udf);
  EXPECT_EQ(got.Xbox, want.Xbox);
}

} // namespace

TEST(ImageProperties, FileSystemRulesFollowEachClick) {
  MainWindowHarness h;
  OrvekISOControl &image = *h.Form->ImageControl;
  // Start with ISO 9660 and Joliet only, so the first Xbox click has boxes to clear.
  image.Iso9660 = 1;
  image.Joliet = 1;
  image.RockRidge = 0;
  image.Udf = 0;
  image.Xbox = 0;
  auto form = MakeForm(h);
  ExpectBoxes(*form, {true, true, false, false, false}, "as the image has them");
  EXPECT_TRUE(form->ISOModeComboBox->isEnabled());

  // Each step: the box clicked and every box afterwards.
  const struct {
    // A pointer to member lets one table name the box on the form built below.
    QCheckBox *TOrvekPropertyForm::*Box;
    Boxes After;
    const char *Step;
  } steps[] = {
      {&TOrvekPropertyForm::XBDVDCheckBox, {false, false, false, false, true}, "Xbox clears ISO, UDF, Joliet, RR"},
      {&TOrvekPropertyForm::RRCheckBox, {true, false, true, false, false}, "Rock Ridge brings ISO back, clears Xbox"},
      {&TOrvekPropertyForm::UDFCheckBox, {true, false, true, true, false}, "UDF alongside"},
      {&TOrvekPropertyForm::JolietCheckBox, {true, true, true, true, false}, "Joliet"},
      {&TOrvekPropertyForm::ISOCheckBox, {false, false, false, true, false}, "ISO off takes Joliet and RR"},
      {&TOrvekPropertyForm::JolietCheckBox, {true, true, false, true, false}, "Joliet forces ISO on"},
      {&TOrvekPropertyForm::XBDVDCheckBox, {false, false, false, false, true}, "Xbox again"},
      {&TOrvekPropertyForm::UDFCheckBox, {false, false, false, true, false}, "UDF clears Xbox"},
  };
  // The steps run in order, and each starts from the boxes the one before left. For example, step
  // five clicks ISO off from {ISO, Joliet, RR, UDF}, which leaves UDF alone.
  for (const auto &step : steps) {
    Click((*form).*step.Box);
    ExpectBoxes(*form, step.After, step.Step);
  }
  // Without Joliet its texts and serial cannot be edited.
  EXPECT_FALSE(form->ISOModeComboBox->isEnabled());
  EXPECT_FALSE(form->SameCheckBox->isEnabled());
  EXPECT_FALSE(form->SNSVDCheckBox->isEnabled());
  EXPECT_FALSE(form->SNPriCheckBox->isEnabled());
}

TEST(ImageProperties, SerialControlsFollowTheirBoxAndRadioButtons) {
  MainWindowHarness h;
  h.Form->ImageControl->Iso9660 = 1;
  h.Form->ImageControl->Joliet = 1;
  // The serials appear in the radio texts in decimal, as set here: 305419896 for the primary, 7
  // for Joliet.
  h.Form->ImageControl->PrimarySerial = 305419896;
  h.Form->ImageControl->JolietSerial = 7;
  auto form = MakeForm(h);
  EXPECT_EQ(form->KeepPriRadioButton->text(), "Keep serial number with original value.SN: 305419896");
  EXPECT_EQ(form->KeepSVDRadioButton->text(), "Keep serial number with original value.SN: 7");
  const struct {
    QCheckBox *TOrvekPropertyForm::*Box;
    QRadioButton *TOrvekPropertyForm::*Keep, *TOrvekPropertyForm::*Number;
    QDoubleSpinBox *TOrvekPropertyForm::*Value;
  } sides[] = {
      {&TOrvekPropertyForm::SNPriCheckBox, &TOrvekPropertyForm::KeepPriRadioButton,
       &TOrvekPropertyForm::KeepPriNumRadioButton, &TOrvekPropertyForm::SNPriValueSpinEdit},
      {&TOrvekPropertyForm::SNSVDCheckBox, &TOrvekPropertyForm::KeepSVDRadioButton,
       &TOrvekPropertyForm::KeepSVDNumRadioButton, &TOrvekPropertyForm::SNSVDValueSpinEdit},
  };
  // The primary and Joliet serial controls follow the same rules, so one loop checks both through
  // the member pointers.
  for (const auto &side : sides) {
    QCheckBox *box = (*form).*side.Box;
    QRadioButton *keep = (*form).*side.Keep, *number = (*form).*side.Number;
    QDoubleSpinBox *value = (*form).*side.Value;
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(keep->isEnabled());
    EXPECT_FALSE(value->isEnabled());
    // Ticking the box enables both radio buttons and selects keep. The spin box stays disabled
    // until the number button is chosen.
    Click(box);
    EXPECT_TRUE(keep->isEnabled());
    EXPECT_TRUE(number->isEnabled());
    EXPECT_TRUE(keep->isChecked());
    EXPECT_FALSE(value->isEnabled());
    Click(number);
    EXPECT_TRUE(value->isEnabled());
    Click(keep);
    EXPECT_FALSE(value->isEnabled());
    // The number button is left chosen before the box is unticked, so the check shows that
    // unticking disables the spin box even then.
    Click(number);
    Click(box);
    EXPECT_FALSE(keep->isEnabled());
    EXPECT_FALSE(number->isEnabled());
    EXPECT_FALSE(value->isEnabled());
  }
}

TEST(ImageProperties, JolietTextsFollowTheSameTextBox) {
  MainWindowHarness h;
  OrvekISOControl &image = *h.Form->ImageControl;
  image.Joliet = 1;
  image.Iso9660 = 1;
  // A primary volume identifier of 32 characters, as an image may carry.
  const char *longId = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  // Exactly 32 bytes are copied with no terminator, filling the identifier as a full-length one
  // would.
  std::memcpy(image.Identifiers[0].VolumeId, longId, 32);
  // The publisher field is blank-padded to 128 bytes, so the dialog must trim the trailing blanks
  // to show "PUBLISHER".
  std::memset(image.Identifiers[0].PublisherId, ' ', 128);
  std::memcpy(image.Identifiers[0].PublisherId, "PUBLISHER", 9);
  PropertyOptions.SameTextForJoliet = true;
  auto form = MakeForm(h);
  EXPECT_EQ(form->VolEdit->text(), longId);
  EXPECT_EQ(form->PubEdit->text(), "PUBLISHER"); // trailing blanks trimmed

  // Index 1 is the Joliet mode and index 0 the ISO 9660 mode, the same indices the last test uses.
  form->ISOModeComboBox->setCurrentIndex(1);
  EXPECT_FALSE(form->VolEdit->isEnabled()); // the primary texts serve Joliet
  Click(form->SameCheckBox);
  EXPECT_TRUE(form->VolEdit->isEnabled());
  Click(form->SameCheckBox);
  EXPECT_FALSE(form->VolEdit->isEnabled());
  // Back in the ISO 9660 mode the field is editable again, and the 32-character text is still
  // whole.
  form->ISOModeComboBox->setCurrentIndex(0);
  EXPECT_TRUE(form->VolEdit->isEnabled());
  EXPECT_EQ(form->VolEdit->text(), longId);

  // Typing stops at 16 characters.
  form->SysIdEdit->clear();
  // Of the 26 characters typed, only the first 16 are kept.
  QTest::keyClicks(form->SysIdEdit, "SYSTEM-IDENTIFIER-TOO-LONG");
  EXPECT_EQ(form->SysIdEdit->text(), "SYSTEM-IDENTIFIE");

  Click(form->BitBtn1);
  EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
  // Kept whole in the primary block, cut to 16 characters (32 bytes) as
  // UCS-2 in the Joliet block.
  EXPECT_EQ(std::string(image.Identifiers[0].VolumeId, 32), longId);
  // The Joliet field holds UCS-2 with the high byte first. 'A' is stored as the bytes 0 and 'A',
  // so even offsets must be zero and odd offsets hold the letters. Sixteen characters fill its 32
  // bytes.
  std::string joliet;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(image.Identifiers[1].VolumeId[2 * i], 0);
    joliet += image.Identifiers[1].VolumeId[2 * i + 1];
  }
  EXPECT_EQ(joliet, std::string(longId, 16));
  EXPECT_EQ(std::string(image.Identifiers[0].SystemId), "SYSTEM-IDENTIFIE");
  // The system identifier is bytes in both blocks.
  EXPECT_EQ(std::string(image.Identifiers[1].SystemId), "SYSTEM-IDENTIFIE");
}

TEST(ImageProperties, OkNeedsAFileSystemAndCancelChangesNothing) {
  MainWindowHarness h;
  OrvekISOControl &image = *h.Form->ImageControl;
  image.Iso9660 = 1;
  image.Joliet = 0;
  image.Udf = 0;
  image.Xbox = 0;
  // A stored IsoLevel of 1 shows the level 2 button, and clicking V2 stores 2. NameCase 0 shows
  // capitals, and the K button stores 1.
  image.IsoLevel = 1;
  image.NameCase = 0;
  {
    auto form = MakeForm(h);
    EXPECT_TRUE(form->ISOLevel2RadioButton->isChecked());
    EXPECT_TRUE(form->CapitalRadioButton->isChecked());
    // Unticking ISO, the only file system on, leaves none chosen.
    Click(form->ISOCheckBox);
    Click(form->BitBtn1);
    // OK is refused through a recorded message box. The modal result stays mrNone, so the dialog
    // is still open for the clicks below.
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "At least one cd files system must be selected.");
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "error");
    EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
    Click(form->V2RadioButton);
    Click(form->LCRadioButton);
    // BitBtn2 cancels, so the level and case clicks above must not reach the image.
    Click(form->BitBtn2);
    EXPECT_EQ(form->GetModalResult(), vcl::mrCancel);
  }
  EXPECT_EQ(image.Iso9660, 1);
  EXPECT_EQ(image.IsoLevel, 1);
  EXPECT_EQ(image.NameCase, 0);
  {
    auto form = MakeForm(h);
    Click(form->UDFCheckBox);
    Click(form->V2RadioButton);
    Click(form->KRadioButton);
    // The once-alloc box is what sets ShareSameFiles.
    Click(form->OnceAllocCheckBox);
    Click(form->BitBtn1);
    EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
  }
  EXPECT_EQ(image.Udf, 1);
  EXPECT_EQ(image.IsoLevel, 2);
  EXPECT_EQ(image.NameCase, 1);
  EXPECT_EQ(image.ShareSameFiles, 1);
}

// The label through the window's two ways to set it, in the saved image as
// isoinfo reads it, with Rock Ridge chosen in the dialog.
TEST(ImageProperties, LabelFromTheDialogAndFromTreeRenameReachesTheSavedImage) {
  // RequirePeer raises a fatal failure when isoinfo is missing, and the ASSERT stops the test
  // there.
  testsupport::RequirePeer("isoinfo");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  // The long name is there to be read back whole through the Rock Ridge listing.
  testsupport::WriteWholeFile(dir / "a-rather-long-file-name.txt", "hello\n");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  form.AddPathsToListedFolder({QString::fromStdString(dir / "a-rather-long-file-name.txt")});
  form.ImageControl->Joliet = 1;

  // The answer stands in for the person at the dialog: it types the texts, presses OK, and ticks
  // Rock Ridge only if unticked, since a click on a ticked box would clear it.
  h.Ui.ModalAnswers = {[](QDialog *dialog) {
    auto *properties = dynamic_cast<TOrvekPropertyForm *>(dialog);
    EXPECT_NE(properties, nullptr);
    if (properties == nullptr)
      return int(vcl::mrCancel);
    properties->show();
    properties->VolEdit->setText("DIALOG_LABEL");
    properties->PubEdit->setText("ORVEK TESTS");
    if (!properties->RRCheckBox->isChecked())
      Click(properties->RRCheckBox);
    Click(properties->BitBtn1);
    return int(vcl::mrNone);
  }};
  // The toolbar button opens the properties dialog. The harness records each modal by name, so
  // exactly one must have run.
  form.ToolButton35->click();
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "OrvekPropertyForm");
  EXPECT_STREQ(form.ImageControl->Label, "DIALOG_LABEL");
  EXPECT_EQ(form.ISOTreeView->topLevelItem(0)->text(0), "DIALOG_LABEL");
  EXPECT_EQ(form.ImageControl->RockRidge, 1);

  const std::string first = dir / "first.iso";
  // SaveAs returns 0 on success, and isoinfo then reads the file it wrote.
  ASSERT_EQ(form.ImageControl->SaveAs(first.c_str(), nullptr, 0), 0);
  // isoinfo -d prints the volume descriptor fields and reports the Rock Ridge signatures when it
  // finds them.
  const std::string info = RunPeer("isoinfo -d -i " + ShellQuote(first));
  EXPECT_NE(info.find("Volume id: DIALOG_LABEL"), std::string::npos) << info;
  EXPECT_NE(info.find("Publisher id: ORVEK TESTS"), std::string::npos) << info;
  EXPECT_NE(info.find("Rock Ridge signatures"), std::string::npos) << info;
  // With -R, isoinfo lists Rock Ridge names, so the long file name must appear unshortened.
  EXPECT_NE(RunPeer("isoinfo -R -f -i " + ShellQuote(first)).find("/a-rather-long-file-name.txt"), std::string::npos);

  // Rename on the root's tree item, a new name typed, Enter.
  form.ISOTreeView->setCurrentItem(form.ISOTreeView->topLevelItem(0));
  form.show();
  form.Rename2->trigger();
  QApplication::processEvents();
  // The in-place editor is a QLineEdit child of the tree's viewport.
  auto *line = form.ISOTreeView->viewport()->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  // Selecting all makes the typed name replace the old label rather than append to it.
  line->selectAll();
  QTest::keyClicks(line, "TREE_LABEL");
  QTest::keyClick(line, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_STREQ(form.ImageControl->Label, "TREE_LABEL");
  const std::string second = dir / "second.iso";
  ASSERT_EQ(form.ImageControl->SaveAs(second.c_str(), nullptr, 0), 0);
  EXPECT_NE(RunPeer("isoinfo -d -i " + ShellQuote(second)).find("Volume id: TREE_LABEL"), std::string::npos);
}

// The root renamed in the tree (F2, a name, Enter) is the label the
// Properties dialog shows, and its OK keeps it: the saved image has it.
TEST(ImageProperties, TreeRenameOfTheRootIsTheLabelPropertiesShowsAndKeeps) {
  testsupport::RequirePeer("isoinfo");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "note.txt", "hello\n");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  form.show();
  // The file chooser returns this path when Add Files asks for one.
  h.Ui.FileAnswers = {QString::fromStdString(dir / "note.txt")};
  form.AddFiles1->trigger();
  form.ISOTreeView->setCurrentItem(form.ISOTreeView->topLevelItem(0));
  form.ISOTreeView->setFocus();
  // F2 opens the in-place editor on the current item, here the root.
  QTest::keyClick(form.ISOTreeView, Qt::Key_F2);
  QApplication::processEvents();
  auto *line = form.ISOTreeView->viewport()->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, "TESTLABEL");
  QTest::keyClick(line, Qt::Key_Return);
  QApplication::processEvents();

  // The dialog is opened twice, once in each mode. Each time it must show the renamed label, and
  // its OK must leave that label in place.
  for (bool joliet : {false, true}) {
    QString shown;
    // The answer captures shown by reference, so the text read inside the dialog survives after it
    // closes.
    h.Ui.ModalAnswers = {[&](QDialog *dialog) {
      auto *properties = dynamic_cast<TOrvekPropertyForm *>(dialog);
      EXPECT_NE(properties, nullptr);
      if (properties == nullptr)
        return int(vcl::mrCancel);
      properties->show();
      properties->ISOModeComboBox->setCurrentIndex(joliet ? 1 : 0);
      QApplication::processEvents();
      shown = properties->VolEdit->text();
      Click(properties->BitBtn1);
      return int(vcl::mrNone);
    }};
    form.Properties2->trigger();
    // Each trigger adds one modal to the record, so the count is 1 on the first pass and 2 on the
    // second.
    ASSERT_EQ(h.Ui.Modals.size(), joliet ? 2u : 1u);
    EXPECT_EQ(shown, "TESTLABEL") << (joliet ? "Joliet" : "ISO 9660");
    EXPECT_EQ(form.ISOTreeView->topLevelItem(0)->text(0), "TESTLABEL");
  }

  const std::string saved = dir / "saved.iso";
  h.Ui.FileAnswers = {QString::fromStdString(saved)};
  // RunSaveToEnd answers the save's progress dialog by letting the worker-thread save finish
  // before the trigger returns.
  h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  form.SaveAs1->trigger();
  const std::string info = RunPeer("isoinfo -d -i " + ShellQuote(saved));
  // The newline rules out a label that only begins with TESTLABEL.
  EXPECT_NE(info.find("Volume id: TESTLABEL\n"), std::string::npos) << info;
  EXPECT_EQ(form.ISOTreeView->topLevelItem(0)->text(0), "TESTLABEL");
}
