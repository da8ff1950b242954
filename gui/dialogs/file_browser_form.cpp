/*
 * Shows the open image as a folder tree beside a sortable file list and lets the user pick one
 * file. FormCreate fills the tree from the main window's open image. Selecting a tree item leads
 * to ShowFolder, which copies that folder's children into Items, sorts them and resets
 * BrowserListModel to that row count. The model holds no data of its own: each cell is asked of
 * ISOListViewData, which also caches each file's type name and icon in types_. Header clicks
 * change SortColumn and SortAscending and reorder Items in place. ISOListViewChange sets
 * SelectedNode and OK only when the current or first selected row is a file.
 */
#include "gui/dialogs/file_browser_form.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

// The file list: row i is Items[i] of the form, every cell asked of the form.
class BrowserListModel : public QAbstractTableModel {
public:
  // The form is the model's QObject parent, so the model is destroyed with it.
  explicit BrowserListModel(TISOFileBrowserForm *form) : QAbstractTableModel(form), form_(form) {}
  // Row counts change only between beginResetModel and endResetModel, so the view drops all of its
  // old indexes.
  void Reset(int rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
  }
  // After an in-place reorder the row count stays the same, so one dataChanged over all cells is
  // enough; with zero rows there is no valid range to signal.
  void RedrawAll() {
    if (rows_ > 0)
      emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1));
  }
  // A flat table: no valid index has children.
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
  QVariant data(const QModelIndex &index, int role) const override {
    TISOFileBrowserForm::Row row;
    // Every call rebuilds the row from the form; the result is empty when no folder is shown or
    // the row is out of range.
    if (!index.isValid() || !form_->ISOListViewData(index.row(), row))
      return {};
    if (role == Qt::DisplayRole) {
      const QString texts[ColumnCount] = {row.Caption, row.Size, row.Type, row.Time};
      // The order Name, Size, Type, Time matches captions_ and the column widths set in the form's
      // constructor.
      return texts[index.column()];
    }
    if (role == Qt::DecorationRole && index.column() == 0)
      return row.Picture;
    if (role == Qt::TextAlignmentRole && index.column() == 1)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
      return {};
    if (role == Qt::DisplayRole)
      return captions_[section];
    if (role == Qt::TextAlignmentRole && section == 1)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // Only EditRole on a horizontal section in range is accepted; headerDataChanged makes the header
  // repaint the new caption.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount || role != Qt::EditRole)
      return false;
    captions_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
  }
  static constexpr int ColumnCount = 4;

private:
  TISOFileBrowserForm *form_;
  int rows_ = 0;
  QString captions_[ColumnCount] = {"Name", "Size", "Type", "Time"};
};

namespace {

QString NameOf(const OrvekISONodeObject *node) {
  // A null name becomes an empty string.
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}

QString DateOf(const OrvekISONodeObject *node) {
  _bufferPtr<char> text = FormatNodeDate(node);
  return QString::fromUtf8(text.GetData() ? text.GetData() : "");
}

} // namespace

TISOFileBrowserForm::TISOFileBrowserForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOFileBrowserForm");
  setWindowTitle("ISO Files Browser");
  ToolButton1 = vcl::Named<QToolButton>("ToolButton1");
  ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  ToolButton1->setToolTip("Up one level");
  ToolButton1->setAutoRaise(true);
  ISOTreeView = vcl::Named<QTreeWidget>("ISOTreeView");
  ISOTreeView->setHeaderHidden(true);
  ISOTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ISOListView = vcl::Named<QTreeView>("ISOListView");
  model_ = new BrowserListModel(this);
  ISOListView->setModel(model_);
  ISOListView->setRootIsDecorated(false);
  ISOListView->setUniformRowHeights(true);
  ISOListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ISOListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ISOListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view is not set to sort itself; header clicks go to ISOListViewColumnClick, which reorders
  // Items.
  ISOListView->header()->setSortIndicatorShown(true);
  ISOListView->header()->setSectionsClickable(true);
  ISOListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  // Widths in pixels for the name, size, type and time columns.
  const int widths[] = {145, 115, 135, 150};
  for (int i = 0; i < BrowserListModel::ColumnCount; ++i)
    ISOListView->setColumnWidth(i, widths[i]);
  Splitter1 = vcl::Named<QSplitter>("Splitter1", Qt::Horizontal);
  Splitter1->addWidget(ISOTreeView);
  Splitter1->addWidget(ISOListView);
  // The list takes any extra width when the dialog grows.
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({180, 560});
  Splitter1->setChildrenCollapsible(false);
  OkBitBtn = vcl::Named<QPushButton>("OkBitBtn", "OK");
  OkBitBtn->setEnabled(false);
  OkBitBtn->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");

  auto *bar = new QHBoxLayout;
  bar->addWidget(ToolButton1);
  bar->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBitBtn);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(buttons);
  resize(760, 420);

  connect(ISOTreeView, &QTreeWidget::itemSelectionChanged, this, [this] { ISOTreeViewChange(); });
  // Both signals lead here because ISOListViewChange reads the current index first and the
  // selection second.
  connect(ISOListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ISOListViewChange(); });
  connect(ISOListView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ISOListViewChange(); });
  connect(ISOListView, &QTreeView::doubleClicked, this, [this] { ISOListViewDblClick(); });
  connect(ISOListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { ISOListViewColumnClick(column); });
  connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
  connect(OkBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISOFileBrowserForm::FormCreate() {
  vcl::ApplyToForm(this);
  vcl::MainWindowLink *main = vcl::MainWindow();
  ImageControl = main ? main->OpenImage() : nullptr;
  // Without a main window there is no image or tree, and default icons are used.
  const vcl::MainWindowLink::TreeIcons icons = main ? main->ImageTreeIcons() : vcl::MainWindowLink::TreeIcons{};
  QTreeWidgetItem *top = main ? AddImageRootItem(ISOTreeView, ImageControl, icons.Disc) : nullptr;
  if (top) {
    AddImageFolderItems(top, ImageControl->Root, icons.Folder, icons.OpenFolder);
    // In the tree's default single selection mode, making the root current also selects it, which
    // goes through ISOTreeViewChange.
    ISOTreeView->setCurrentItem(top);
    top->setExpanded(true);
  }
}

void TISOFileBrowserForm::ISOTreeViewChange() {
  const QList<QTreeWidgetItem *> selected = ISOTreeView->selectedItems();
  // Only the first selected item counts; a null from ItemFolder leaves the list as it is.
  if (!selected.isEmpty())
    if (OrvekISONodeTree *folder = ItemFolder(selected.first()))
      ShowFolder(folder);
}

void TISOFileBrowserForm::ShowFolder(OrvekISONodeTree *folder) {
  CurrentFolder = folder;
  Items.Clear();
  for (OrvekISONodeObject *child : folder->Children)
    Items.Add(child);
  // Each newly shown folder starts sorted by name, ascending, whatever column was chosen before.
  SortColumn = 0;
  SortAscending = true;
  ISOListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  // Sorting happens before the reset, so the view's first draw already shows the final order.
  SortItems();
  model_->Reset(Items.GetCount());
  // The reset cleared the list's selection, so this turns OK off and clears SelectedNode.
  ISOListViewChange();
}

void TISOFileBrowserForm::SortItems() {
  if (Items.GetCount() == 0)
    return;
  // stable_sort keeps the children's original order among equal keys, for example two files of the
  // same size.
  std::vector<OrvekISONodeObject *> nodes(Items.begin(), Items.end());
  std::stable_sort(nodes.begin(), nodes.end(),
                   [this](const OrvekISONodeObject *a, const OrvekISONodeObject *b) { return CompareNodes(a, b) < 0; });
  for (size_t i = 0; i < nodes.size(); ++i)
    Items[int(i)] = nodes[i];
}

int TISOFileBrowserForm::CompareNodes(const OrvekISONodeObject *a, const OrvekISONodeObject *b) {
  // Built once and shared by every form; the comparison is case sensitive.
  static QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  int result;
  // Folders come before files whatever the column. Because the result is negated below, a
  // descending sort puts them after the files: a folder against a file gives -1, which becomes 1.
  if (a->IsFolder() != b->IsFolder())
    result = a->IsFolder() ? -1 : 1;
  else if (SortColumn == 0)
    result = collator.compare(NameOf(a), NameOf(b));
  else if (SortColumn == 1)
    result = a->Size < b->Size ? -1 : a->Size > b->Size ? 1 : 0;
  else if (SortColumn == 2)
    result = collator.compare(types_.value(a).Name, types_.value(b).Name);
  else
    result = collator.compare(DateOf(a), DateOf(b));
  return SortAscending ? result : -result;
}

bool TISOFileBrowserForm::ISOListViewData(int row, Row &out) {
  // Also false while the tree has no selection, so the list shows no data then.
  if (CurrentFolder == nullptr || ISOTreeView->selectedItems().isEmpty() || row < 0 || row >= Items.GetCount())
    return false;
  OrvekISONodeObject *node = Items[row];
  out.Caption = NameOf(node);
  vcl::MainWindowLink *main = vcl::MainWindow();
  if (node->IsFolder()) {
    // A folder gets no size text; its type is message 5, falling back to "Directory".
    out.Picture = main ? main->ImageTreeIcons().Folder : QIcon();
    out.Type = vcl::MessageText(5, "Directory");
  } else {
    auto found = types_.find(node);
    // The type is looked up once per node pointer and kept for later rows and sorts.
    if (found == types_.end()) {
      TypeInfo info;
      const char *source = node->SourcePath.GetData();
      // A newly added node with a source path gets its type from that file on disk; any other node
      // gets its type from its name.
      info.Picture = (node->State & NODE_STATE_NEW) && source && source[0]
                         ? GetTypeInfoByPath(QString::fromUtf8(source), info.Name)
                         : GetTypeInfoByName(out.Caption, info.Name);
      found = types_.insert(node, info);
    }
    out.Picture = found->Picture;
    out.Type = found->Name;
    out.Size = FormatThousands(node->Size);
  }
  out.Time = DateOf(node);
  return true;
}

void TISOFileBrowserForm::ISOListViewChange() {
  OkBitBtn->setEnabled(false);
  SelectedNode = nullptr;
  QItemSelectionModel *selection = ISOListView->selectionModel();
  QModelIndex row = ISOListView->currentIndex();
  // The current row is used when it is selected; otherwise the first selected row is used, for
  // example after Ctrl-click deselects the current row.
  if (!row.isValid() || !selection->isRowSelected(row.row(), {})) {
    const QModelIndexList rows = selection->selectedRows();
    row = rows.isEmpty() ? QModelIndex() : rows.first();
  }
  if (!row.isValid() || CurrentFolder == nullptr || row.row() >= Items.GetCount())
    return;
  OrvekISONodeObject *node = Items[row.row()];
  // A folder never enables OK, so SelectedNode stays null for it.
  if (node->IsFolder())
    return;
  OkBitBtn->setEnabled(true);
  SelectedNode = node;
}

void TISOFileBrowserForm::SelectFolderItem(OrvekISONodeTree *folder) {
  // Walks every tree item and takes the first match; with no match nothing changes.
  for (QTreeWidgetItemIterator it(ISOTreeView); *it; ++it)
    if (ItemFolder(*it) == folder) {
      // Becoming current selects the item, which runs ISOTreeViewChange and shows that folder.
      ISOTreeView->setCurrentItem(*it);
      return;
    }
}

void TISOFileBrowserForm::ISOListViewDblClick() {
  const QModelIndex row = ISOListView->currentIndex();
  // Only a folder row opens; a double-click on a file does nothing here.
  if (!row.isValid() || row.row() >= Items.GetCount() || !Items[row.row()]->IsFolder())
    return;
  // The cast relies on IsFolder marking nodes that are OrvekISONodeTree objects.
  SelectFolderItem(static_cast<OrvekISONodeTree *>(Items[row.row()]));
}

void TISOFileBrowserForm::ISOListViewColumnClick(int column) {
  // Clicking the same column flips the direction; a new column starts ascending.
  if (column == SortColumn)
    SortAscending = !SortAscending;
  else {
    SortColumn = column;
    SortAscending = true;
  }
  ISOListView->header()->setSortIndicator(SortColumn, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (CurrentFolder && Items.GetCount() > 0) {
    // The type names are fetched for every row first, so the sort sees them.
    Row row;
    // Called only to fill types_; the row output is thrown away.
    for (int i = 0; i < Items.GetCount(); ++i)
      ISOListViewData(i, row);
    SortItems();
    // The row count is unchanged, so a redraw is enough. The selection stays on the same row
    // numbers, which may now hold other nodes, so ISOListViewChange reads them again.
    model_->RedrawAll();
    ISOListViewChange();
  }
}

void TISOFileBrowserForm::ToolButton1Click() {
  // At the root GetParent gives null, and nothing happens.
  if (OrvekISONodeTree *parent = CurrentFolder ? CurrentFolder->GetParent() : nullptr)
    SelectFolderItem(parent);
}
