// Extract: the chosen items of the data image (the list's selected rows,
// the tree's selected folder, or the whole image) are written into a local
// folder through the extract-to dialog and the extraction progress dialog.
#include <QAction>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QCheckBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/left_out_message.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"

// Extract1 and the toolbar button both run the list's extraction, and Extract2 runs the tree's;
// all three share the save icon.
void TISOMakerForm::BuildExtractCommands() {
  const QIcon icon = style()->standardIcon(QStyle::SP_DialogSaveButton);
  Extract1 = vcl::Named<QAction>("Extract1", icon, "Extract ...", this);
  Extract2 = vcl::Named<QAction>("Extract2", icon, "Extract ...", this);
  ToolButton11 = vcl::Named<QToolButton>("ToolButton11");
  ToolButton11->setIcon(icon);
  ToolButton11->setToolTip("Extract ...");
  ToolBar2->addWidget(ToolButton11);
  ToolBar2->show();
  connect(Extract1, &QAction::triggered, this, [this] { ToolButton11Click(); });
  connect(ToolButton11, &QToolButton::clicked, this, [this] { ToolButton11Click(); });
  connect(Extract2, &QAction::triggered, this, [this] { Extract2Click(); });
}

// The list's extraction; Extract2Click is the tree's.
void TISOMakerForm::ToolButton11Click() { RunExtract(false); }

void TISOMakerForm::Extract2Click() { RunExtract(true); }

void TISOMakerForm::RunExtract(bool fromTree) {
  // The dialog is owned here and freed on every return, including a cancel.
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(this));
  if (fromTree) {
    // The tree's choice means the selected folder.
    form->SelRadioButton->setEnabled(true);
    // From the tree, the Selected choice is enabled and preselected; otherwise the form's own
    // default state stands.
    form->SelRadioButton->setChecked(true);
  }
  if (form->ShowModal() != vcl::mrOk)
    return;
  _Array<OrvekISONodeObject *> nodes{512};
  // All takes only the image's root node, and nothing when no image is loaded.
  if (form->AllRadioButton->isChecked()) {
    if (ImageControl && ImageControl->Root)
      nodes.Add(ImageControl->Root);
  } else if (fromTree) {
    if (OrvekISONodeTree *folder = SelectedTreeFolder())
      nodes.Add(folder);
  } else if (ListedFolder) {
    QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
    // Selected rows are sorted by row number, so the nodes follow the listed order rather than the
    // order in which they were selected.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows)
      if (row.row() < ListedFolder->Children.GetCount())
        nodes.Add(ListedFolder->Children[row.row()]);
  }
  ExtractNodesAsChosen(this, *form, nodes);
}

void TISOMakerForm::ExtractNodes(const QString &target, uint8_t overwrite, const _Array<OrvekISONodeObject *> &nodes,
                                 bool openFolder) {
  ExtractNodesInto(this, target, overwrite, nodes, openFolder);
}

void ExtractNodesAsChosen(QWidget *owner, const TISOExtractForm &form, const _Array<OrvekISONodeObject *> &nodes) {
  // The overwrite check box becomes 1 or 0 for the overwrite flag.
  ExtractNodesInto(owner, form.SelectedPathName(), form.OWCheckBox->isChecked() ? 1 : 0, nodes,
                   form.FolderCheckBox->isChecked());
}

void ExtractNodesInto(QWidget *owner, const QString &target, uint8_t overwrite,
                      const _Array<OrvekISONodeObject *> &nodes, bool openFolder) {
  const QString failure = ExtractNodesSaying(owner, target, overwrite, nodes);
  if (!failure.isEmpty())
    vcl::MessageBox(owner, failure, vcl::MessageText(2, "ERROR"));
  // The folder is opened even after a failure, as long as there was a target and something to
  // extract.
  if (openFolder && !target.isEmpty() && nodes.GetCount() > 0)
    vcl::OpenDocumentOrSay(owner, target);
}

QString ExtractNodesSaying(QWidget *owner, const QString &target, uint8_t overwrite,
                           const _Array<OrvekISONodeObject *> &nodes) {
  // Nothing chosen or no target returns an empty text, which callers read as no failure.
  if (nodes.GetCount() == 0 || target.isEmpty())
    return {};
  const QByteArray folder = target.toUtf8();
  std::unique_ptr<TISOExtractNotifyForm> progress(
      vcl::CreateForm<TISOExtractNotifyForm>(owner, folder.constData(), overwrite, nodes));
  // The progress dialog is given the folder, the flag and the nodes, and its results are read only
  // after ShowModal returns.
  progress->ShowModal();
  // The nodes are of one image, whose engine named each entry that failed and why.
  if (progress->ISOResult == 0)
    return {};
  // Otherwise the failures and the entries not tried become one message text for the caller to
  // show.
  return NotExtractedMessage(progress->Failures, progress->NotTried);
}
