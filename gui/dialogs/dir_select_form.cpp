/*
 * Fills a tree with the folders of the main window's open image and lets the user pick one. Each
 * item keeps its OrvekISONodeTree pointer under Qt::UserRole as a void pointer, and ItemFolder
 * reads it back. The items therefore point into the image and stay valid only while it lives.
 * FormCreate adds the root item and then the sub-folders recursively, and selects and expands the
 * root. The selection handler shows the path and keeps OK enabled only while a folder item is
 * selected. OK copies that folder into SelectedFolder.
 */
#include "gui/dialogs/dir_select_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

namespace {
constexpr int kFolderRole = Qt::UserRole;

QString NameOf(const OrvekISONodeObject *node) {
  // A node without name data shows as empty text.
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}

// Merges two icons into one: the closed picture for the Off state, and the open picture for the On
// state and for a selected item.
QIcon TwoState(const QIcon &closed, const QIcon &open) {
  QIcon icon;
  for (const QSize &size : closed.availableSizes())
    icon.addPixmap(closed.pixmap(size), QIcon::Normal, QIcon::Off);
  for (const QSize &size : open.availableSizes()) {
    icon.addPixmap(open.pixmap(size), QIcon::Normal, QIcon::On);
    icon.addPixmap(open.pixmap(size), QIcon::Selected, QIcon::Off);
  }
  // When neither source lists any sizes, the merged icon is empty, so the closed icon is returned
  // unchanged.
  return icon.isNull() ? closed : icon;
}
} // namespace

OrvekISONodeTree *ItemFolder(const QTreeWidgetItem *item) {
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kFolderRole).value<void *>()) : nullptr;
}

void AddImageFolderItems(QTreeWidgetItem *item, OrvekISONodeTree *folder, const QIcon &closed, const QIcon &open) {
  const QIcon icon = TwoState(closed, open);
  for (OrvekISONodeObject *child : folder->Children) {
    // Files are skipped; only folders become items.
    if (!child->IsFolder())
      continue;
    // The cast relies on IsFolder meaning that the child is an OrvekISONodeTree.
    auto *sub = static_cast<OrvekISONodeTree *>(child);
    auto *row = new QTreeWidgetItem(item, {NameOf(sub)});
    row->setIcon(0, icon);
    row->setData(0, kFolderRole, QVariant::fromValue<void *>(sub));
    AddImageFolderItems(row, sub, closed, open);
  }
}

QTreeWidgetItem *AddImageRootItem(QTreeWidget *tree, OrvekISOControl *image, const QIcon &disc) {
  if (image == nullptr || image->Root == nullptr)
    return nullptr;
  // Trailing blanks are cut from the root's name, so "DISC   " shows as "DISC".
  auto *top = new QTreeWidgetItem(tree, {NameOf(image->Root).remove(QRegularExpression(" +$"))});
  top->setIcon(0, disc);
  top->setData(0, kFolderRole, QVariant::fromValue<void *>(image->Root));
  return top;
}

TISODirSelectForm::TISODirSelectForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISODirSelectForm");
  setWindowTitle("Choose directory from cd image file");
  fcLabel1 = vcl::Named<QLabel>("fcLabel1", "Choose directory");
  QFont bold = fcLabel1->font();
  bold.setBold(true);
  fcLabel1->setFont(bold);
  DirLabel = vcl::Named<QLabel>("DirLabel");
  DirLabel->setTextFormat(Qt::PlainText);
  DirLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ISODirTreeView = vcl::Named<QTreeWidget>("ISODirTreeView");
  ISODirTreeView->setHeaderHidden(true);
  ISODirTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  OkBitBtn = vcl::Named<QPushButton>("OkBitBtn", "OK");
  OkBitBtn->setEnabled(false);
  OkBitBtn->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBitBtn);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(fcLabel1);
  layout->addWidget(DirLabel);
  layout->addWidget(ISODirTreeView, 1);
  layout->addLayout(buttons);
  resize(320, 380);

  connect(ISODirTreeView, &QTreeWidget::itemSelectionChanged, this, [this] { ISODirTreeViewChange(); });
  connect(OkBitBtn, &QPushButton::clicked, this, [this] { OkBitBtnClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISODirSelectForm::FormCreate() {
  vcl::ApplyToForm(this);
  vcl::MainWindowLink *main = vcl::MainWindow();
  ImageControl = main ? main->OpenImage() : nullptr;
  const vcl::MainWindowLink::TreeIcons icons = main ? main->ImageTreeIcons() : vcl::MainWindowLink::TreeIcons{};
  // With no main window or no image root, the tree stays empty and OK stays disabled.
  QTreeWidgetItem *top = main ? AddImageRootItem(ISODirTreeView, ImageControl, icons.Disc) : nullptr;
  if (top) {
    OkBitBtn->setEnabled(true);
    AddImageFolderItems(top, ImageControl->Root, icons.Folder, icons.OpenFolder);
    ISODirTreeView->setCurrentItem(top);
    top->setExpanded(true);
  }
  // Called even for an empty tree, so the label and the OK button always match the current
  // selection.
  ISODirTreeViewChange();
}

void TISODirSelectForm::ISODirTreeViewChange() {
  const QList<QTreeWidgetItem *> selected = ISODirTreeView->selectedItems();
  OrvekISONodeTree *folder = selected.isEmpty() ? nullptr : ItemFolder(selected.first());
  OkBitBtn->setEnabled(folder != nullptr);
  QString path = folder ? QString::fromStdString(GetNodePath(folder, false)) : QString();
  // The root's path, a single backslash, is shown as an empty label.
  if (path == "\\")
    path.clear();
  DirLabel->setText(path);
}

void TISODirSelectForm::OkBitBtnClick() {
  const QList<QTreeWidgetItem *> selected = ISODirTreeView->selectedItems();
  // The folder is read from the selection at click time rather than kept from the last change.
  SelectedFolder = selected.isEmpty() ? nullptr : ItemFolder(selected.first());
  SetModalResult(vcl::mrOk);
}
