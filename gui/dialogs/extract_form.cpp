/*
 * Builds the "Extract to ..." dialog and keeps its OK button tied to the folder chosen in a
 * file-system tree. The constructor lays out the widgets over a QFileSystemModel that lists only
 * directories and drives. It also wires the tree's current-index change to ExtractShellTreeChange,
 * which refreshes the path label and enables OK only for a non-empty directory path from
 * SelectedPathName. FormCreate relies on the layout the constructor built: it opens the root, adds
 * the MP3 box in audio CD mode and sets the Files choice from the main window's selection.
 * SpeedButton1Click creates a folder with a free name through the model and starts its rename.
 */
#include "gui/dialogs/extract_form.h"

#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/vcl/main_window_link.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

TISOExtractForm::TISOExtractForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOExtractForm");
  setWindowTitle("Extract to ...");
  Label1 = vcl::Named<QLabel>("Label1", "Extract to :");
  PathLabel = vcl::Named<QLabel>("PathLabel");
  // Plain text, so a folder name with markup-like characters is shown as it is.
  PathLabel->setTextFormat(Qt::PlainText);
  PathLabel->setMinimumWidth(200);
  // The Ignored horizontal policy lets a long path be clipped instead of widening the dialog; the
  // 200-pixel minimum keeps it readable.
  PathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  SpeedButton1 = vcl::Named<QToolButton>("SpeedButton1");
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  SpeedButton1->setToolTip("New folder");

  ShellFolders = new QFileSystemModel(this);
  // Only directories and drives are listed, without the "." and ".." entries, so no file can ever
  // become the current index.
  ShellFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The model must be writable so that mkdir in SpeedButton1Click and the in-place rename can
  // change the disk.
  ShellFolders->setReadOnly(false);
  // An empty root path makes the model list from the top of the file system, drives included.
  ShellFolders->setRootPath(QString());
  ExtractShellTree = vcl::Named<QTreeView>("ExtractShellTree");
  ExtractShellTree->setModel(ShellFolders);
  // Columns 1 and up (size, type, date) are hidden, so only the names show.
  for (int column = 1; column < ShellFolders->columnCount(); ++column)
    ExtractShellTree->hideColumn(column);
  ExtractShellTree->setHeaderHidden(true);
  // A rename starts only from the edit key or from the explicit edit() call in SpeedButton1Click,
  // never from a click.
  ExtractShellTree->setEditTriggers(QAbstractItemView::EditKeyPressed);

  GroupBox1 = vcl::Named<QGroupBox>("GroupBox1", "Files");
  SelRadioButton = vcl::Named<QRadioButton>("SelRadioButton", "&Selected files");
  AllRadioButton = vcl::Named<QRadioButton>("AllRadioButton", "&All files");
  SelRadioButton->setChecked(true);
  auto *choice = new QHBoxLayout(GroupBox1);
  choice->addWidget(SelRadioButton);
  choice->addWidget(AllRadioButton);
  choice->addStretch();
  FolderCheckBox = vcl::Named<QCheckBox>("FolderCheckBox", "&Open the folder after extract");
  FolderCheckBox->setChecked(true);
  OWCheckBox = vcl::Named<QCheckBox>("OWCheckBox", "Overwrite &exist files");
  OkBitBtn = vcl::Named<QPushButton>("OkBitBtn", "OK");
  // OK stays off until ExtractShellTreeChange sees a folder path.
  OkBitBtn->setEnabled(false);
  OkBitBtn->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");

  auto *head = new QHBoxLayout;
  head->addWidget(Label1);
  head->addWidget(PathLabel, 1);
  head->addWidget(SpeedButton1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBitBtn);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(ExtractShellTree, 1);
  layout->addWidget(GroupBox1);
  layout->addWidget(FolderCheckBox);
  layout->addWidget(OWCheckBox);
  layout->addLayout(buttons);
  // Taller than the classic 305 pixels, so the folder tree shows more than
  // a handful of rows.
  resize(380, 440);
  setMinimumSize(349, 305);

  // currentChanged covers keyboard moves and SelectPathName as well as clicks, so the label and OK
  // always follow the current folder.
  connect(ExtractShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ExtractShellTreeChange(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(OkBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISOExtractForm::FormCreate() {
  vcl::ApplyToForm(this);
  // The computer's top folder, opened one level.
  const QModelIndex top = ShellFolders->index(QDir::rootPath());
  if (top.isValid())
    ExtractShellTree->expand(top);

  vcl::MainWindowLink *main = vcl::MainWindow();
  // Without a main window this falls back to data-image mode with no selection, which checks "All
  // files".
  const int mode = main ? main->GetImageMode() : vcl::kDataImageMode;
  const bool selection = main && main->HasSelectedItems();
  if (mode == vcl::kAudioCDMode) {
    // The MP3 choice sits one row below the overwrite box.
    MP3CheckBox = vcl::Named<QCheckBox>("MP3CheckBox", "Using MP3 encoder");
    MP3CheckBox->setParent(this);
    // The constructor's layout is a QVBoxLayout, so the cast holds; index + 1 places the box right
    // after the overwrite box.
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(OWCheckBox) + 1, MP3CheckBox);
  }
  // With nothing selected in the main window, "Selected files" is disabled and "All files" is
  // checked instead.
  SelRadioButton->setEnabled(selection);
  SelRadioButton->setChecked(selection);
  AllRadioButton->setChecked(!selection);
  // Called once by hand, so the label and OK match the current index before the user moves.
  ExtractShellTreeChange();
}

QString TISOExtractForm::SelectedPathName() const {
  const QModelIndex current = ExtractShellTree->currentIndex();
  if (!current.isValid())
    return {};
  const QString path = ShellFolders->filePath(current);
  // A current item that is not a directory gives an empty string, just as having no current item
  // does.
  return ShellFolders->isDir(current) ? path : QString();
}

bool TISOExtractForm::SelectPathName(const QString &path) {
  // absolutePath resolves a relative path against the working directory; the model gives an
  // invalid index for a path it cannot find.
  const QModelIndex index = ShellFolders->index(QDir(path).absolutePath());
  if (!index.isValid() || !ShellFolders->isDir(index))
    return false;
  // This fires currentChanged, so the label and OK update just as they would on a click.
  ExtractShellTree->setCurrentIndex(index);
  ExtractShellTree->scrollTo(index);
  return true;
}

void TISOExtractForm::ExtractShellTreeChange() {
  const QString path = SelectedPathName();
  PathLabel->setText(path);
  PathLabel->setToolTip(path);
  OkBitBtn->setEnabled(!path.isEmpty());
}

void TISOExtractForm::SpeedButton1Click() {
  const QModelIndex parent = ExtractShellTree->currentIndex();
  // Needs both a current item and a directory path for it; otherwise the button does nothing.
  if (!parent.isValid() || SelectedPathName().isEmpty())
    return;
  const QDir folder(SelectedPathName());
  QString name = "New Folder";
  // Tries "New Folder", then "New Folder (2)", "New Folder (3)" and so on, until a name does not
  // yet exist in the folder.
  for (int n = 2; folder.exists(name); ++n)
    name = QString("New Folder (%1)").arg(n);
  // Going through the model makes the new row appear in the tree; an invalid index means creation
  // failed, and nothing changes.
  const QModelIndex made = ShellFolders->mkdir(parent, name);
  if (!made.isValid())
    return;
  ExtractShellTree->expand(parent);
  ExtractShellTree->setCurrentIndex(made);
  ExtractShellTree->edit(made);
}
