/*
 * Edits a boot menu held in Image and shows it in the form's controls. LoadControls copies the
 * container into the controls, and StoreControls is the only path that moves the memo texts, the
 * help flag and the wait and timeout settings back into it. Each list action changes Image.Items
 * first and then redraws rows through RefreshList or ShowItem, so tree row i shows Image.Items[i].
 * Save, Save As and Apply first refuse repeated hot keys and then store the controls. A save loads
 * the file it wrote back into the form. UpdateCaption keeps the title and Modified in step.
 */
#include "gui/dialogs/multi_boot_form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/diskimage/multiboot_keys.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/preview_form.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// Each stored line is read as UTF-8 into a new QString; the array keeps ownership of its buffers.
QStringList LinesOf(const _Array<char *> &lines) {
  QStringList result;
  for (const char *line : lines)
    result << QString::fromUtf8(line);
  return result;
}

// Every line is released with delete[] and the array is emptied, so it can be refilled without
// holding freed pointers.
void DeleteLines(_Array<char *> &lines) {
  for (char *line : lines)
    delete[] line;
  lines.Clear();
}

// The lines of a memo's text, but no more than one past what a boot screen
// holds: that is enough for the text to be refused, and a pasted text of a
// million lines is refused without a line made for each.
void ScreenLines(_Array<char *> &lines, const QString &text) {
  // Old lines go first, so the array ends up holding only this text's lines.
  DeleteLines(lines);
  // An empty memo gives no lines at all, not one empty line.
  if (text.isEmpty())
    return;
  // The test runs before each line is added, so the loop stops after kScreenRows + 1 lines. Worked
  // example: "a\nb" gives "a" (indexOf finds 1, from becomes 2), then "b" (indexOf gives -1, mid
  // takes to the end, break). A trailing newline in "a\n" adds a final empty line.
  for (qsizetype from = 0; uint32_t(lines.GetCount()) <= OrvekMultiBootImage::kScreenRows;) {
    const qsizetype end = text.indexOf('\n', from);
    const QByteArray bytes = QStringView(text).mid(from, (end < 0 ? text.size() : end) - from).toUtf8();
    // The byte count is passed with the data, so the copy is sized from the UTF-8 length rather
    // than the QString length.
    lines.Add(CopyMenuLine(bytes.constData(), uint32_t(bytes.size())));
    if (end < 0)
      break;
    from = end + 1;
  }
}

// A fixed font with no wrapping and both scroll bars on lets one memo line match one screen line,
// with its characters in columns.
QPlainTextEdit *Memo(const char *name) {
  auto *memo = vcl::Named<QPlainTextEdit>(name);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

} // namespace

// ImageIndex -1 shows the item's own source path; any other index gives the generic text.
QString DescribeBootItem(const _ORVEK_BOOT_ITEM &item) {
  switch (item.Kind) {
  case BOOT_ITEM_IMAGE:
    if (item.ImageIndex == -1)
      return QString("Boot from %1").arg(QString::fromUtf8(item.SourcePath.GetData()));
    return "Boot from image file";
  case BOOT_ITEM_DRIVE:
    // These are BIOS drive numbers. Past 0x82 the ordinal is BiosDrive - 127, so 0x83 (131) gives
    // "4th". Numbers from 2 to 0x7F give an empty text.
    switch (item.BiosDrive) {
    case 0: return "Boot from A: floppy driver";
    case 1: return "Boot from B: floppy driver";
    case 0x80: return "Boot from 1st hard disk";
    case 0x81: return "Boot from 2nd hard disk";
    case 0x82: return "Boot from 3rd hard disk";
    default:
      return item.BiosDrive > 0x82 ? QString("Boot from %1th hard disk").arg(int(item.BiosDrive) - 127) : QString();
    }
  case BOOT_ITEM_REBOOT: return "Reboot";
  default: return QString();
  }
}

// Builds the four tabs and the button rows, then connects each control to its handler; Close ends
// the form with mrCancel.
TISOMultiBootForm::TISOMultiBootForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOMultiBootForm");
  setWindowTitle("Multi-Boot Image Editor");

  PageControl1 = vcl::Named<QTabWidget>("PageControl1");
  TabSheet1 = vcl::Named<QWidget>("TabSheet1");
  TabSheet2 = vcl::Named<QWidget>("TabSheet2");
  TabSheet3 = vcl::Named<QWidget>("TabSheet3");
  TabSheet4 = vcl::Named<QWidget>("TabSheet4");
  PageControl1->addTab(TabSheet1, "Boot Items");
  PageControl1->addTab(TabSheet2, "Information");
  PageControl1->addTab(TabSheet3, "Help");
  PageControl1->addTab(TabSheet4, "Option");

  // Boot Items.
  BootListView = vcl::Named<QTreeWidget>("BootListView");
  BootListView->setHeaderLabels({"Description", "Key", "Command"});
  BootListView->setRootIsDecorated(false);
  BootListView->setSelectionMode(QAbstractItemView::SingleSelection);
  BootListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  BootListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BootListView->header()->resizeSection(0, 150);
  BootListView->header()->resizeSection(1, 50);
  BootListView->header()->resizeSection(2, 150);
  AddBitBtn = vcl::Named<QPushButton>("AddBitBtn", "Add ...");
  DeleteBtn = vcl::Named<QPushButton>("DeleteBtn", "Delete");
  ModifyBtn = vcl::Named<QPushButton>("ModifyBtn", "Edit ...");
  MoveUpBtn = vcl::Named<QPushButton>("MoveUpBtn", "Move Up");
  MoveDownBtn = vcl::Named<QPushButton>("MoveDownBtn", "Move Down");
  DefaultBtn = vcl::Named<QPushButton>("DefaultBtn", "Set Default");
  auto *itemButtons = new QVBoxLayout;
  for (QPushButton *button : {AddBitBtn, DeleteBtn, ModifyBtn, MoveUpBtn, MoveDownBtn, DefaultBtn})
    itemButtons->addWidget(button);
  itemButtons->addStretch();
  auto *itemsPage = new QHBoxLayout(TabSheet1);
  itemsPage->addWidget(BootListView, 1);
  itemsPage->addLayout(itemButtons);

  // Information.
  Label1 = vcl::Named<QLabel>("Label1", "Information");
  InfoMemo = Memo("InfoMemo");
  auto *infoPage = new QVBoxLayout(TabSheet2);
  infoPage->addWidget(Label1);
  infoPage->addWidget(InfoMemo, 1);

  // Help.
  HelpCheckBox = vcl::Named<QCheckBox>("HelpCheckBox", "Enable help");
  HelpMemo = Memo("HelpMemo");
  HelpMemo->setEnabled(false);
  auto *helpPage = new QVBoxLayout(TabSheet3);
  helpPage->addWidget(HelpCheckBox);
  helpPage->addWidget(HelpMemo, 1);

  // Option.
  WaitForCheckBox = vcl::Named<QCheckBox>("WaitForCheckBox", "Wait for ");
  WaitForCheckBox->setChecked(true);
  TimeoutSpinEdit = vcl::Named<QSpinBox>("TimeoutSpinEdit");
  // These are only defaults: FormCreate's NewBtnClick reloads the spin box from the new container.
  TimeoutSpinEdit->setRange(0, 9999);
  TimeoutSpinEdit->setValue(20);
  Label2 = vcl::Named<QLabel>("Label2", "Seconds");
  auto *waitRow = new QHBoxLayout;
  waitRow->addWidget(WaitForCheckBox);
  waitRow->addWidget(TimeoutSpinEdit);
  waitRow->addWidget(Label2);
  waitRow->addStretch();
  auto *optionPage = new QVBoxLayout(TabSheet4);
  optionPage->addLayout(waitRow);
  optionPage->addStretch();

  PrevBtn = vcl::Named<QPushButton>("PrevBtn", "Preview");
  NewBtn = vcl::Named<QPushButton>("NewBtn", "New");
  OpenBtn = vcl::Named<QPushButton>("OpenBtn", "Open");
  SaveBtn = vcl::Named<QPushButton>("SaveBtn", "Save");
  SaveAsBtn = vcl::Named<QPushButton>("SaveAsBtn", "Save As");
  ApplyBtn = vcl::Named<QPushButton>("ApplyBtn", "&Apply");
  ApplyBtn->setToolTip("Apply the Multi-Boot Image into the current opened image.");
  ApplyBtn->setStatusTip(ApplyBtn->toolTip());
  CloseBtn = vcl::Named<QPushButton>("CloseBtn", "Close");
  auto *buttons = new QHBoxLayout;
  for (QPushButton *button : {PrevBtn, NewBtn, OpenBtn, SaveBtn, SaveAsBtn, ApplyBtn})
    buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(CloseBtn);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
  resize(620, 380);

  // Each filter is a list of "label|pattern" pairs.
  BootOpenDialog.Filter = "Multi-Boot image(*.mbi)|*.mbi|All files(*.*)|*.*";
  BootSaveDialog.DefaultExt = "mbi";
  BootSaveDialog.Filter = "Multi-Boot Image File(*.mbi)|*.mbi|All Files(*.*)|*.*";

  // A selection change re-enables the item buttons, and a double-click edits the row it hits.
  connect(BootListView, &QTreeWidget::itemSelectionChanged, this, [this] { BootListViewChange(); });
  connect(BootListView, &QTreeWidget::itemDoubleClicked, this, [this] { ModifyBtnClick(); });
  connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
  connect(ModifyBtn, &QPushButton::clicked, this, [this] { ModifyBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
  connect(MoveUpBtn, &QPushButton::clicked, this, [this] { MoveUpBtnClick(); });
  connect(MoveDownBtn, &QPushButton::clicked, this, [this] { MoveDownBtnClick(); });
  connect(HelpCheckBox, &QCheckBox::toggled, this, [this] { HelpCheckBoxClick(); });
  connect(WaitForCheckBox, &QCheckBox::toggled, this, [this] { WaitForCheckBoxClick(); });
  connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(SaveAsBtn, &QPushButton::clicked, this, [this] { SaveAsBtnClick(); });
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

// FormCreate starts from an empty container, so the caption, controls and list all reflect the new
// image.
void TISOMultiBootForm::FormCreate() {
  vcl::ApplyToForm(this);
  NewBtnClick();
  BootListViewChange();
}

// The two click handlers are called directly because setChecked emits toggled only when the state
// changes. Without these calls, the memo and spin box enabling could stay stale. Clearing the tree
// makes RefreshList rebuild every row, which also drops the old selection.
void TISOMultiBootForm::LoadControls() {
  HelpCheckBox->setChecked(Image.HasHelp != 0);
  InfoMemo->setPlainText(LinesOf(Image.InfoLines).join('\n'));
  HelpMemo->setPlainText(LinesOf(Image.HelpLines).join('\n'));
  WaitForCheckBox->setChecked(Image.WaitForKey != 0);
  TimeoutSpinEdit->setValue(Image.Timeout);
  HelpCheckBoxClick();
  WaitForCheckBoxClick();
  BootListView->clear();
  RefreshList();
}

bool TISOMultiBootForm::StoreControls() {
  // The texts are split into local arrays, so a refusal below leaves Image as it was.
  _Array<char *> info, help;
  ScreenLines(info, InfoMemo->toPlainText());
  // With help off, help stays empty, and the container's help lines are then replaced by none.
  if (HelpCheckBox->isChecked())
    ScreenLines(help, HelpMemo->toPlainText());
  // A text the boot screen cannot show whole is refused where it was
  // typed, with the limit it has: the information text shares the screen
  // with the menu below it, the help text has a screen of its own.
  const uint32_t infoRows = Image.InfoRowsBesideMenu();
  const QString infoLimit = vcl::MessageText(245, "The information text is longer than the boot screen shows above the "
                                                  "menu: at most %d lines of 79 characters.")
                                .replace("%d", QString::number(infoRows));
  const QString helpLimit =
      vcl::MessageText(246, "The help text is longer than the boot screen shows: at most 24 lines of 79 characters.");
  // The information text is checked first, so its error wins when both are too long. On a refusal
  // both locals are freed, since they own their lines.
  for (const auto &[lines, rows, page, memo, limit] :
       {std::tuple{&info, infoRows, TabSheet2, InfoMemo, infoLimit},
        std::tuple{&help, OrvekMultiBootImage::kShownRows, TabSheet3, HelpMemo, helpLimit}}) {
    if (!OrvekMultiBootImage::ShownWhole(*lines, rows)) {
      DeleteLines(info);
      DeleteLines(help);
      PageControl1->setCurrentWidget(page);
      memo->setFocus();
      vcl::MessageBox(this, limit, vcl::MessageText(2, "ERROR"));
      return false;
    }
  }
  // The container's old lines are freed before the moves replace them; otherwise their buffers
  // would be lost.
  DeleteLines(Image.InfoLines);
  DeleteLines(Image.HelpLines);
  Image.InfoLines = std::move(info);
  Image.HelpLines = std::move(help);
  Image.HasHelp = HelpCheckBox->isChecked() ? 1 : 0;
  Image.WaitForKey = WaitForCheckBox->isChecked() ? 1 : 0;
  // With waiting off, Image.Timeout keeps its earlier value.
  if (Image.WaitForKey)
    Image.Timeout = TimeoutSpinEdit->value();
  return true;
}

void TISOMultiBootForm::ShowItem(QTreeWidgetItem *row, const _ORVEK_BOOT_ITEM &item) {
  // The default item is found by pointer identity with DefaultItem. Two spaces keep unmarked
  // titles aligned with marked ones.
  const QString mark = &item == Image.DefaultItem ? "* " : "  ";
  row->setText(0, mark + QString::fromUtf8(item.Title.GetData()));
  _bufferPtr<char> name(0);
  // A key without a name (only in containers written elsewhere) shows as
  // its number.
  row->setText(1, GetKeyName(item.HotKey, name) ? QString::fromUtf8(name.GetData())
                                                : QString("0x%1").arg(item.HotKey, 0, 16));
  row->setText(2, DescribeBootItem(item));
}

void TISOMultiBootForm::RefreshList() {
  // Rows are rebuilt only when the count differs. A swap or a default change keeps the existing
  // rows and their selection, and every row is then redrawn.
  const int count = Image.Items.GetCount();
  if (BootListView->topLevelItemCount() != count) {
    BootListView->clear();
    for (int i = 0; i < count; ++i)
      BootListView->addTopLevelItem(new QTreeWidgetItem);
  }
  for (int i = 0; i < count; ++i)
    ShowItem(BootListView->topLevelItem(i), *Image.Items[i]);
  BootListViewChange();
}

void TISOMultiBootForm::UpdateCaption(bool modified) {
  QString caption = "Multi-Boot Image Editor - ";
  caption += FilePath.isEmpty() ? QString("new image file") : FilePath;
  if (modified)
    caption += "*";
  setWindowTitle(caption);
  // Modified follows the caption's "*" mark.
  Modified = modified;
}

int TISOMultiBootForm::SelectedIndex() const {
  const QList<QTreeWidgetItem *> selected = BootListView->selectedItems();
  // With single selection, the first selected item is the only one.
  return selected.isEmpty() ? -1 : BootListView->indexOfTopLevelItem(selected.first());
}

void TISOMultiBootForm::SelectRow(int index) {
  // topLevelItem gives null outside the list, so an out-of-range index selects nothing.
  if (QTreeWidgetItem *row = BootListView->topLevelItem(index)) {
    BootListView->setCurrentItem(row);
    row->setSelected(true);
  }
}

void TISOMultiBootForm::BootListViewChange() {
  const bool selected = SelectedIndex() >= 0;
  for (QPushButton *button : {DeleteBtn, ModifyBtn, MoveUpBtn, MoveDownBtn, DefaultBtn})
    button->setEnabled(selected);
}

// The wizard gets these keys to compare against. Leaving out the edited item's own key lets that
// item keep it.
std::vector<uint32_t> TISOMultiBootForm::KeysBesides(int index) const {
  std::vector<uint32_t> keys;
  for (int i = 0; i < Image.Items.GetCount(); ++i)
    if (i != index)
      keys.push_back(Image.Items[i]->HotKey);
  return keys;
}

bool TISOMultiBootForm::KeysAreDistinct() {
  // A menu starts only the first item of a key: a container made elsewhere
  // may repeat one, and it is not written or applied so.
  const std::vector<uint32_t> keys = KeysBesides(-1);
  // Each key is searched for among the keys before it, so the first repeat in list order is
  // reported. Worked example: keys {F1, F2, F1} report F1 at i = 2.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (std::find(keys.begin(), keys.begin() + i, keys[i]) != keys.begin() + i) {
      vcl::MessageBox(this, HotKeyInUseText(keys[i]), vcl::MessageText(2, "ERROR"));
      return false;
    }
  }
  return true;
}

void TISOMultiBootForm::AddBitBtnClick() {
  // A null item asks the wizard for a new one. The unique_ptr deletes the wizard on every return.
  std::unique_ptr<TISOBootWizardForm> wizard(vcl::CreateForm<TISOBootWizardForm>(this, nullptr, KeysBesides(-1)));
  if (wizard->ShowModal() != vcl::mrOk)
    return;
  // The new item is owned through Image.Items and deleted in DeleteBtnClick.
  auto *item = new _ORVEK_BOOT_ITEM;
  item->CopyFrom(wizard->BootItem);
  Image.Items.Add(item);
  RefreshList();
  UpdateCaption(true);
}

void TISOMultiBootForm::ModifyBtnClick() {
  const int index = SelectedIndex();
  // This guard also covers a selection left over from a list that has since shrunk.
  if (index < 0 || index >= Image.Items.GetCount())
    return;
  std::unique_ptr<TISOBootWizardForm> wizard(
      vcl::CreateForm<TISOBootWizardForm>(this, Image.Items[index], KeysBesides(index)));
  if (wizard->ShowModal() != vcl::mrOk)
    return;
  // Copying into the existing item keeps its address, so DefaultItem still points at it after the
  // edit.
  Image.Items[index]->CopyFrom(wizard->BootItem);
  ShowItem(BootListView->topLevelItem(index), *Image.Items[index]);
  UpdateCaption(true);
}

void TISOMultiBootForm::DeleteBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || index >= Image.Items.GetCount())
    return;
  _ORVEK_BOOT_ITEM *item = Image.Items[index];
  // DefaultItem is cleared before the item is deleted, so it never points at freed memory.
  if (Image.DefaultItem == item)
    Image.DefaultItem = nullptr;
  Image.Items.RemoveAt(index);
  delete item;
  // The row goes too, so the view's count matches Image.Items and RefreshList only redraws.
  delete BootListView->takeTopLevelItem(index);
  // No row is selected after a delete (the view would pick a neighbour).
  BootListView->setCurrentItem(nullptr);
  BootListView->clearSelection();
  RefreshList();
  UpdateCaption(true);
}

void TISOMultiBootForm::DefaultBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || index >= Image.Items.GetCount())
    return;
  Image.DefaultItem = Image.Items[index];
  RefreshList();
  UpdateCaption(true);
}

void TISOMultiBootForm::SwapItems(int a, int b) {
  // Pointers are swapped, so DefaultItem follows its item to the new position.
  std::swap(Image.Items[a], Image.Items[b]);
  RefreshList();
  UpdateCaption(true);
}

void TISOMultiBootForm::MoveUpBtnClick() {
  const int index = SelectedIndex();
  // Row 0 cannot move up; an index at or past the end means the selection is stale.
  if (index <= 0 || index >= Image.Items.GetCount())
    return;
  SwapItems(index, index - 1);
  SelectRow(index);
}

void TISOMultiBootForm::MoveDownBtnClick() {
  const int index = SelectedIndex();
  // The last row cannot move down.
  if (index < 0 || index + 1 >= Image.Items.GetCount())
    return;
  SwapItems(index, index + 1);
  SelectRow(index);
}

void TISOMultiBootForm::HelpCheckBoxClick() { HelpMemo->setEnabled(HelpCheckBox->isChecked()); }

void TISOMultiBootForm::WaitForCheckBoxClick() { TimeoutSpinEdit->setEnabled(WaitForCheckBox->isChecked()); }

void TISOMultiBootForm::NewBtnClick() {
  // An empty path makes the caption read "new image file" and sends Save to Save As.
  FilePath.clear();
  Image.NewImage();
  LoadControls();
  UpdateCaption(false);
}

void TISOMultiBootForm::ShowCode(int code) { vcl::MessageBox(this, GetErrorMessage(uint32_t(code)), "ERROR"); }

void TISOMultiBootForm::OpenBtnClick() {
  if (!BootOpenDialog.Execute(this))
    return;
  // FilePath and the controls change only after a successful load.
  if (const int code = Image.Load(BootOpenDialog.FileName.toUtf8().constData()); code != 0) {
    ShowCode(code);
    return;
  }
  FilePath = BootOpenDialog.FileName;
  UpdateCaption(false);
  LoadControls();
}

bool TISOMultiBootForm::SaveTo(const QString &target) {
  if (!StoreControls())
    return false;
  // The wait cursor stays up until SaveTo returns, across both the save and the reload.
  vcl::WaitCursor wait;
  if (const int code = Image.Save(target.toUtf8().constData()); code != 0) {
    vcl::MessageBox(this, EngineFailureText(uint32_t(code), Image.LastErrorText), "ERROR");
    return false;
  }
  // Reloading after the save makes the controls show what the written file holds.
  if (const int code = Image.Load(target.toUtf8().constData()); code != 0) {
    ShowCode(code);
    return false;
  }
  FilePath = target;
  UpdateCaption(false);
  LoadControls();
  return true;
}

void TISOMultiBootForm::SaveBtnClick() {
  if (!KeysAreDistinct())
    return;
  // A container never saved has no path, so Save acts as Save As.
  if (FilePath.isEmpty()) {
    SaveAsBtnClick();
    return;
  }
  SaveTo(FilePath);
}

void TISOMultiBootForm::SaveAsBtnClick() {
  // Hot keys are checked before the file dialog opens, so a refused list never asks for a name.
  if (!KeysAreDistinct() || !BootSaveDialog.Execute(this))
    return;
  SaveTo(BootSaveDialog.FileName);
}

void TISOMultiBootForm::ApplyBtnClick() {
  if (!KeysAreDistinct())
    return;
  vcl::WaitCursor wait;
  // A refused text stops Apply before the main window is reached; the main window is skipped when
  // none is linked.
  if (!StoreControls())
    return;
  if (vcl::MainWindowLink *main = vcl::MainWindow())
    main->ApplyMultiBoot(Image, this);
}

void TISOMultiBootForm::PrevBtnClick() {
  _bufferPtr<char> text(0);
  int length = 0;
  // A nonzero code means no screen was built, and the preview is not shown.
  if (const int code = Image.BuildMenuScreen(text, length); code != 0) {
    vcl::MessageBox(this, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
    return;
  }
  std::unique_ptr<TISOPreviewForm> preview(vcl::CreateForm<TISOPreviewForm>(this));
  // What the boot screen holds once the menu is printed, not the whole text.
  preview->PrevMemo->setPlainText(QString::fromStdString(ScreenShowing(text.GetData(), length)));
  preview->ShowModal();
}
