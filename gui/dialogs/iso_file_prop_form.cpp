/*
 * Builds and fills a one-page Properties dialog for a selection that is either data-image nodes or
 * disk-image objects. Each constructor copies the selection's pointers into one of two arrays,
 * records which kind it holds in ForImageNodes, and lays out the controls. FormCreate first
 * translates the form, then calls the matching FillFrom method. That method reduces the first item
 * to a FirstItem, counts hidden entries, and passes both to Fill together with the totals Walk
 * gathers over the whole subtree. OkBtnClick writes the Hide box back to both arrays; the array of
 * the other kind is empty, so its loop does nothing.
 */
#include "gui/dialogs/iso_file_prop_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"
#include "platform/sector_geometry.h"

namespace {

// Rounds size up to a multiple of unit. The mask acts as a remainder test when unit is a power of
// two: with unit 2048, 3000 becomes 2048 + 2048 = 4096, while 4096 and 0 stay as they are. A unit
// of 0 gives a mask of 0, so the size is returned unchanged.
uint64_t RoundUp(uint64_t size, uint64_t unit) {
  const uint64_t mask = unit ? unit - 1 : 0;
  return (size & mask) ? (size & ~mask) + unit : size;
}

// Walks every item and, through folders, everything below them, without
// recursion (an image's tree may be deep).
template <class Item, class Children>
SelectionTotals Walk(const _Array<Item *> &items, uint64_t unit, Children children) {
  SelectionTotals totals;
  // Used as a stack: the last item pushed is taken next, so the order of the walk does not affect
  // the totals.
  std::vector<const Item *> pending(items.begin(), items.end());
  while (!pending.empty()) {
    const Item *item = pending.back();
    pending.pop_back();
    // Null entries, whether in the selection or among a folder's children, are skipped and counted
    // nowhere.
    if (item == nullptr)
      continue;
    if (item->IsFolder()) {
      ++totals.Folders;
      children(item, pending);
    } else {
      ++totals.Files;
    }
    // Folders add their own Size too, not only files.
    totals.Size += item->Size;
    totals.SizeOnDisk += RoundUp(item->Size, unit);
  }
  return totals;
}

// The counts into a "%d ... %d ..." text: files first, then folders.
QString CountsText(const QString &format, int files, int folders) {
  QString text = format;
  // Fills the first "%d" with files and the next with folders, so "%d Files, %d folders" with 3
  // and 1 gives "3 Files, 1 folders". A format with fewer markers simply drops the remaining
  // counts.
  for (int count : {files, folders}) {
    const qsizetype at = text.indexOf("%d");
    if (at >= 0)
      text.replace(at, 2, QString::number(count));
  }
  return text;
}

// A label that only carries a text the language files translate.
QLabel *TextHolder(QWidget *form, const char *name, const char *text) {
  auto *label = vcl::Named<QLabel>(name, text, form);
  // Never shown; only its text is read by Fill after the form has been translated.
  label->setVisible(false);
  return label;
}

QLabel *Caption(const char *name, const char *text) {
  auto *label = vcl::Named<QLabel>(name, text);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QLabel *Value(const char *name, const char *text = "") {
  auto *label = vcl::Named<QLabel>(name, text);
  // Plain text, so a file name containing markup characters is shown exactly as it is.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QFrame *Rule() {
  auto *line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

} // namespace

SelectionTotals TotalsOf(const _Array<OrvekISONodeObject *> &nodes) {
  // The rounding unit comes from the first node's image sector size, falling back to kSectorBytes
  // when the selection is empty or the first node has no image.
  const uint64_t unit = nodes.GetCount() && nodes[0] && nodes[0]->Image ? nodes[0]->Image->SectorSize : kSectorBytes;
  return Walk(nodes, unit, [](const OrvekISONodeObject *node, std::vector<const OrvekISONodeObject *> &pending) {
    // Only folders reach this callback, so the cast to the tree type is limited to nodes for which
    // IsFolder holds.
    for (const OrvekISONodeObject *child : static_cast<const OrvekISONodeTree *>(node)->Children)
      pending.push_back(child);
  });
}

SelectionTotals TotalsOf(const _Array<OrvekDIObject *> &objects) {
  // Disk-image objects round to their control's UnitSize, or to 512 when the first object has
  // none.
  const uint64_t unit =
      objects.GetCount() && objects[0] && objects[0]->Control ? uint64_t(objects[0]->Control->UnitSize) : 512;
  return Walk(objects, unit, [](const OrvekDIObject *object, std::vector<const OrvekDIObject *> &pending) {
    for (const OrvekDIObject *child : object->Children)
      pending.push_back(child);
  });
}

// Worked example: 500 gives "500 bytes (500 bytes)"; 1048576 is not below 1048576, so it gives
// "1.0 MB (…)".
QString DescribeSize(uint64_t size, const QString &bytes) {
  QString text;
  if (size < 1024)
    text = QString("%1 %2 ").arg(size).arg(bytes);
  else if (size < 1048576)
    text = QString("%1 KB ").arg(double(size) / 1024, 0, 'f', 1);
  else if (size < 1073741824)
    text = QString("%1 MB ").arg(double(size) / 1048576, 0, 'f', 1);
  else
    text = QString("%1 GB ").arg(double(size) / 1073741824, 0, 'f', 1);
  // The trailing space left in each branch separates the short form from the exact count in
  // parentheses.
  return text + QString("(%1 %2)").arg(FormatThousands(int64_t(size)), bytes);
}

TISOFilePropForm::TISOFilePropForm(QWidget *owner, const _Array<OrvekISONodeObject *> &nodes) : vcl::TForm(owner) {
  for (OrvekISONodeObject *node : nodes)
    Nodes.Add(node);
  // Selects FillFromNodes in FormCreate; Objects stays empty for this kind of form.
  ForImageNodes = 1;
  BuildControls();
}

TISOFilePropForm::TISOFilePropForm(QWidget *owner, const _Array<OrvekDIObject *> &objects) : vcl::TForm(owner) {
  for (OrvekDIObject *object : objects)
    Objects.Add(object);
  // Selects FillFromObjects; Nodes stays empty, so OkBtnClick changes only objects.
  ForImageNodes = 0;
  BuildControls();
}

void TISOFilePropForm::BuildControls() {
  setObjectName("ISOFilePropForm");
  setWindowTitle("Properties");
  PageControl1 = vcl::Named<QTabWidget>("PageControl1");
  TabSheet1 = vcl::Named<QWidget>("TabSheet1");
  ObjImage = vcl::Named<QLabel>("ObjImage");
  ObjImage->setFixedSize(36, 36);
  NameLabel = Value("NameLabel");
  TypefcLabel = Value("TypefcLabel");
  LocationLabel = Value("LocationLabel");
  // A long path is cut by the window; its hint shows it whole.
  LocationLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  SizeLabel = Value("SizeLabel");
  SizeOnLabel = Value("SizeOnLabel");
  ContainsLabel = Value("ContainsLabel");
  CreatedLabel = Value("CreatedLabel");
  ModifiedLablel = Value("ModifiedLablel");
  AccessLabel = Value("AccessLabel");
  TypeCaption = Caption("TypeCaption", "Type:");
  LocationCaption = Caption("LocationCaption", "Location:");
  SizeCaption = Caption("SizeCaption", "Size:");
  SizeOnCaption = Caption("SizeOnCaption", "Size on disk:");
  ContainsCaption = Caption("ContainsCaption", "Contains:");
  CreatedCaption = Caption("CreatedCaption", "Created:");
  ModifiedCaption = Caption("ModifiedCaption", "Modified:");
  AccessCaption = Caption("AccessCaption", "Accessed:");
  AttributeCaption = Caption("AttributeCaption", "Attribute:");
  HideCheckBox = vcl::Named<QCheckBox>("HideCheckBox", "Hide");
  FolderText = TextHolder(this, "FolderText", "Folder");
  CountsFormatText = TextHolder(this, "CountsFormatText", "%d Files, %d folders");
  BytesText = TextHolder(this, "BytesText", "bytes");

  auto *grid = new QGridLayout(TabSheet1);
  grid->setColumnMinimumWidth(0, 90);
  grid->setColumnStretch(1, 1);
  grid->setVerticalSpacing(6);
  int row = 0;
  grid->addWidget(ObjImage, row, 0);
  grid->addWidget(NameLabel, row++, 1);
  grid->addWidget(Rule(), row++, 0, 1, 2);
  // A {nullptr, nullptr} entry stands for a separator line across both columns instead of a
  // caption and value pair.
  const std::pair<QLabel *, QWidget *> rows[] = {
      {TypeCaption, TypefcLabel},
      {LocationCaption, LocationLabel},
      {nullptr, nullptr},
      {SizeCaption, SizeLabel},
      {SizeOnCaption, SizeOnLabel},
      {ContainsCaption, ContainsLabel},
      {nullptr, nullptr},
      {CreatedCaption, CreatedLabel},
      {ModifiedCaption, ModifiedLablel},
      {AccessCaption, AccessLabel},
      {nullptr, nullptr},
      {AttributeCaption, HideCheckBox},
  };
  for (const auto &[caption, value] : rows) {
    if (caption == nullptr) {
      grid->addWidget(Rule(), row++, 0, 1, 2);
      continue;
    }
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row++, 1);
  }
  // The stretch below the last row keeps all rows packed at the top when the dialog grows taller.
  grid->setRowStretch(row, 1);
  PageControl1->addTab(TabSheet1, "General");

  OkBtn = vcl::Named<QPushButton>("OkBtn", "OK");
  OkBtn->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
  resize(360, 420);

  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISOFilePropForm::FormCreate() {
  // Translation must come before filling, because Fill reads the translated texts of the hidden
  // holder labels.
  vcl::ApplyToForm(this);
  if (ForImageNodes)
    FillFromNodes();
  else
    FillFromObjects();
}

void TISOFilePropForm::FillFromNodes() {
  // An empty selection leaves every field blank.
  if (Nodes.GetCount() == 0)
    return;
  int hidden = 0;
  for (const OrvekISONodeObject *node : Nodes)
    hidden += (node->Attributes & NODE_ATTR_HIDDEN) ? 1 : 0;
  const OrvekISONodeObject *first = Nodes[0];
  const OrvekISONodeTree *parent = first->GetParent();
  FirstItem item;
  item.Name = QString::fromUtf8(first->Name.GetData() ? first->Name.GetData() : "");
  item.Folder = first->IsFolder();
  // Only a node added to the image has a local source path; its type is then looked up from that
  // file rather than from its name.
  if (first->State & NODE_STATE_NEW)
    item.LocalPath = QString::fromUtf8(first->SourcePath.GetData() ? first->SourcePath.GetData() : "");
  // A node without a parent is the root, and its location is shown as a single backslash.
  item.Location = parent ? QString::fromStdString(GetNodePath(parent, false)) : QString("\\");
  item.AtRoot = parent == nullptr;
  item.Date = QString::fromUtf8(FormatNodeDate(first).GetData());
  Fill(item, Nodes.GetCount(), hidden, TotalsOf(Nodes));
}

void TISOFilePropForm::FillFromObjects() {
  if (Objects.GetCount() == 0)
    return;
  int hidden = 0;
  for (const OrvekDIObject *object : Objects)
    hidden += (object->Flags & DI_HIDDEN) ? 1 : 0;
  const OrvekDIObject *first = Objects[0];
  FirstItem item;
  item.Name = QString::fromUtf8(first->LongName.GetData() ? first->LongName.GetData() : "");
  item.Folder = first->IsFolder();
  if (first->Flags & DI_NEW)
    item.LocalPath = QString::fromUtf8(first->SourcePath.GetData() ? first->SourcePath.GetData() : "");
  item.Location = "\\";
  if (first->Parent) {
    // GetFullPath writes into this zeroed buffer, so the text is terminated even when the call
    // writes nothing.
    char path[1024] = {};
    first->Parent->GetFullPath(path, sizeof path, 0);
    item.Location = QString::fromUtf8(path);
  }
  item.AtRoot = first->Parent == nullptr;
  // DateText is a fixed array; strnlen stops at its size when no terminator is present.
  item.Date = QString::fromUtf8(first->DateText, int(strnlen(first->DateText, sizeof first->DateText)));
  Fill(item, Objects.GetCount(), hidden, TotalsOf(Objects));
}

void TISOFilePropForm::Fill(const FirstItem &first, int count, int hiddenCount, const SelectionTotals &totals) {
  // Only a single item shows its name, picture and type; for several items NameLabel shows the
  // counts instead and the type stays blank.
  if (count == 1) {
    NameLabel->setText(first.Name);
    QIcon icon;
    QString type;
    if (first.Folder) {
      icon = vcl::MainWindow() ? vcl::MainWindow()->ImageTreeIcons().Folder : QIcon();
      type = FolderText->text();
    } else if (!first.LocalPath.isEmpty()) {
      icon = GetTypeInfoByPath(first.LocalPath, type);
    } else {
      icon = GetTypeInfoByName(first.Name, type);
    }
    TypefcLabel->setText(type);
    if (!icon.isNull())
      ObjImage->setPixmap(icon.pixmap(32, 32));
  }
  // The third, grayed state can be reached only when the selection is mixed. Example: with 2 of 5
  // hidden, the box is tristate and partially checked, and OK then leaves every attribute
  // untouched.
  HideCheckBox->setTristate(hiddenCount != 0 && hiddenCount != count);
  HideCheckBox->setCheckState(hiddenCount == 0       ? Qt::Unchecked
                              : hiddenCount == count ? Qt::Checked
                                                     : Qt::PartiallyChecked);
  // The folder whose properties these are is not part of what it contains.
  const int folders = count == 1 && first.Folder ? totals.Folders - 1 : totals.Folders;
  if (count > 1)
    NameLabel->setText(CountsText(CountsFormatText->text(), totals.Files, folders));
  LocationLabel->setText(first.Location);
  LocationLabel->setToolTip(first.Location);
  if (first.AtRoot)
    HideCheckBox->setEnabled(false);
  SizeLabel->setText(DescribeSize(totals.Size, BytesText->text()));
  SizeOnLabel->setText(DescribeSize(totals.SizeOnDisk, BytesText->text()));
  ContainsLabel->setText(CountsText(CountsFormatText->text(), totals.Files, folders));
  CreatedLabel->setText(first.Date);
  // The same first-item date fills all three date fields.
  ModifiedLablel->setText(first.Date);
  AccessLabel->setText(first.Date);
}

void TISOFilePropForm::OkBtnClick() {
  const Qt::CheckState state = HideCheckBox->checkState();
  // A partial state means the user left a mixed selection alone, so nothing is written.
  if (state != Qt::PartiallyChecked) {
    const bool hide = state == Qt::Checked;
    bool changed = false;
    for (OrvekISONodeObject *node : Nodes) {
      const uint32_t before = node->Attributes;
      node->Attributes = hide ? before | NODE_ATTR_HIDDEN : before & ~uint32_t(NODE_ATTR_HIDDEN);
      // changed records whether any attribute actually flipped, so that an unchanged selection
      // does not mark the image as modified.
      changed |= node->Attributes != before;
    }
    // The first node's image is marked modified, which assumes all the nodes belong to that one
    // image.
    if (changed && Nodes.GetCount() && Nodes[0]->Image)
      Nodes[0]->Image->SetModified(1);
    // Reset so that the object loop reports only its own changes.
    changed = false;
    for (OrvekDIObject *object : Objects) {
      const uint32_t before = object->Flags;
      object->Flags = hide ? before | DI_HIDDEN : before & ~uint32_t(DI_HIDDEN);
      changed |= object->Flags != before;
    }
    if (changed && Objects.GetCount() && Objects[0]->Control)
      Objects[0]->Control->SetModified(1);
  }
  SetModalResult(vcl::mrOk);
}
