// The main window's properties commands (of the image, of files and
// folders), the About menu with Help and the web links, the enabling rules
// of the views' popups, the layout handlers of the tool and status bars,
// and View with Notepad.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/text_view_form.h"
#include "gui/dialogs/about_form.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/dialogs/iso_file_prop_form.h"
#include "gui/dialogs/orvek_property_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/settings.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"
#include "platform/work_file.h"
#include "resources/resource_lookup.h"

namespace {

// The help file looked for beside the program.
constexpr const char kHelpFile[] = "OrvekISO.html";

// Runs a handler whenever a widget is resized.
class ResizeWatch : public QObject {
public:
  ResizeWatch(QWidget *widget, std::function<void()> handler) : QObject(widget), handler_(std::move(handler)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Resize)
      handler_();
    return false;
  }

private:
  std::function<void()> handler_;
};

// Writes bytes as the file at path through a work file; false on failure.
bool WriteWholeFile(const std::string &path, const uint8_t *data, size_t size) {
  platform::WorkFile work;
  if (!work.Create(path))
    return false;
  if (work.Handle().Write(data, size) != size)
    return false;
  return work.PutInPlace();
}

// The first text viewer of the desktop that is installed; the viewer named
// in the settings ("TextViewer") comes first.
QString TextViewer() {
  QString chosen;
  vcl::Settings().ReadString(vcl::kSettingsKey, "TextViewer", chosen);
  if (!chosen.isEmpty()) {
    const QString found = QStandardPaths::findExecutable(chosen);
    if (!found.isEmpty())
      return found;
  }
  for (const char *name :
       {"gnome-text-editor", "gedit", "kwrite", "kate", "mousepad", "xed", "pluma", "featherpad", "leafpad"}) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
      return found;
  }
  return QStandardPaths::findExecutable("xdg-open");
}

} // namespace

void TISOMakerForm::BuildPropertyCommands() {
  auto item = [this](const char *name, const char *caption, const QIcon &icon = {}) {
    return vcl::Named<QAction>(name, icon, caption, this);
  };
  // The image's properties: File menu and main tool bar.
  Properties2 = item("Properties2", "Properties ...", ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
  FileMenu->insertAction(Exit1, Properties2);
  FileMenu->insertSeparator(Exit1);
  ToolButton35 = ButtonFor("ToolButton35", Properties2, "Properties of image file");
  const QList<QAction *> bar = ISOToolBar->actions();
  QAction *capacity = bar.isEmpty() ? nullptr : bar.back();
  ISOToolBar->insertWidget(capacity, ToolButton35);
  ISOToolBar->insertSeparator(capacity);

  // Properties of files and folders, and View with Notepad, on the popups.
  Property1 = item("Property1", "Properties");
  ISOTreePopupMenu->addSeparator();
  ISOTreePopupMenu->addAction(Property1);
  ViewwithNotepadexe1 = item("ViewwithNotepadexe1", "View with Notepad.exe");
  const QList<QAction *> listItems = ISOViewPopupMenu->actions();
  const int afterView = int(listItems.indexOf(View3)) + 1;
  ISOViewPopupMenu->insertAction(listItems.value(afterView), ViewwithNotepadexe1);
  Properties3 = item("Properties3", "Properties ...", ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
  ISOViewPopupMenu->addSeparator();
  ISOViewPopupMenu->addAction(Properties3);

  // About: help, web links, the About box.
  Help1 = item("Help1", "Help", ThemeIcon("help-contents", QStyle::SP_DialogHelpButton));
  Help1->setShortcut(QKeySequence::HelpContents);
  OnlineHelp1 = item("OnlineHelp1", "Online Help");
  ProductSupport1 = item("ProductSupport1", "Product Support");
  HomePage1 = item("HomePage1", "Home Page");
  About2 = item("About2", "About", ThemeIcon("help-about", QStyle::SP_MessageBoxInformation));
  AboutMenu->addAction(Help1);
  AboutMenu->addAction(OnlineHelp1);
  AboutMenu->addAction(ProductSupport1);
  AboutMenu->addAction(HomePage1);
  AboutMenu->addSeparator();
  AboutMenu->addAction(About2);
  AboutMenu->menuAction()->setVisible(true);
  WebPage1 = item("WebPage1", "Download Page");
  ToolsMenu->addSeparator();
  ToolsMenu->addAction(WebPage1);

  const std::pair<QAction *, void (TISOMakerForm::*)()> handlers[] = {
      {Properties2, &TISOMakerForm::ToolButton35Click},
      {Property1, &TISOMakerForm::Property1Click},
      {Properties3, &TISOMakerForm::Properties3Click},
      {ViewwithNotepadexe1, &TISOMakerForm::ViewwithNotepadexe1Click},
      {Help1, &TISOMakerForm::Help1Click},
      {About2, &TISOMakerForm::About2Click},
  };
  for (const auto &[action, handler] : handlers)
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  connect(OnlineHelp1, &QAction::triggered, this,
          [this] { OpenWebLink("OnlineHelpAddress", "https://orvekiso.example/help/"); });
  connect(HomePage1, &QAction::triggered, this,
          [this] { OpenWebLink("HomePageAddress", "https://orvekiso.example/"); });
  connect(WebPage1, &QAction::triggered, this,
          [this] { OpenWebLink("DownloadAddress", "https://orvekiso.example/download/"); });
  connect(ProductSupport1, &QAction::triggered, this, [this] {
    OpenWebLink("SupportAddress", "mailto:support@orvekiso.example?subject=Help%20with%20Orvek%20ISO%20Maker");
  });

  connect(ISOTreePopupMenu, &QMenu::aboutToShow, this, [this] { ISOTreePopupMenuPopup(); });
  connect(ISOViewPopupMenu, &QMenu::aboutToShow, this, [this] { ISOViewPopupMenuPopup(); });
  EnableAgainWhenClosed(ISOViewPopupMenu, {View3, ViewwithNotepadexe1, Rename1, Delete1, Search2});

  // The bars give their room to what is worth seeing at any window width.
  new ResizeWatch(ISOToolBar, [this] { ISOToolBarResize(); });
  new ResizeWatch(ExploreToolBar, [this] { ExploreToolBarResize(); });
  new ResizeWatch(ISOStatusBar, [this] { ISOStatusBarResize(); });
}

void TISOMakerForm::ToolButton35Click() {
  if (GetImageMode() != vcl::kDataImageMode) {
    vcl::MessageBox(this, "Doesn't support the current opened image file!", "ERROR");
    return;
  }
  if (ImageControl == nullptr || ImageControl->Root == nullptr)
    return;
  std::unique_ptr<TOrvekPropertyForm> form(vcl::CreateForm<TOrvekPropertyForm>(this, ImageControl));
  if (form->ShowModal() != vcl::mrOk)
    return;
  // The edited volume identifier becomes the label and the root's name.
  const bool joliet = form->JolietCheckBox->isChecked();
  const _VOLUME_IDENTIFIERS &ids = ImageControl->Identifiers[joliet ? 1 : 0];
  SetVolumeLabel(joliet ? QString::fromUtf8(ConvertUcs2BeToAnsi(ids.VolumeId, 32).GetData())
                        : QString::fromUtf8(ids.VolumeId, int(strnlen(ids.VolumeId, 32))));
  UpdateCapacityDisplay();
}

void TISOMakerForm::SetVolumeLabel(QString label) {
  if (ImageControl == nullptr || ImageControl->Root == nullptr)
    return;
  // The label is kept where each reader finds it: the image's label (which
  // the saved descriptors take), the identifier blocks the Properties
  // dialog shows and edits, and the root's name in the tree. Kept in step
  // here, a rename in the tree is what Properties shows, and its OK cannot
  // put an older label back.
  QByteArray bytes = label.toUtf8();
  while (bytes.size() > int(sizeof ImageControl->Label) - 1) {
    label.chop(1);
    bytes = label.toUtf8();
  }
  ImageControl->Root->Rename(bytes.constData());
  std::memset(ImageControl->Label, 0, sizeof ImageControl->Label);
  std::memcpy(ImageControl->Label, bytes.constData(), size_t(bytes.size()));
  _VOLUME_IDENTIFIERS &primary = ImageControl->Identifiers[0];
  std::memset(primary.VolumeId, 0, sizeof primary.VolumeId);
  std::memcpy(primary.VolumeId, bytes.constData(), std::min(size_t(bytes.size()), sizeof primary.VolumeId - 2));
  _VOLUME_IDENTIFIERS &joliet = ImageControl->Identifiers[1];
  std::memset(joliet.VolumeId, 0, sizeof joliet.VolumeId);
  const _bufferPtr<char16_t> wide = ConvertAnsiToUcs2Be(bytes.constData());
  size_t characters = 0;
  while (wide.GetData()[characters] != 0)
    ++characters;
  std::memcpy(joliet.VolumeId, wide.GetData(), std::min(characters * 2, sizeof joliet.VolumeId - 2));
  ImageControl->SetModified(1);
  if (QTreeWidgetItem *top = ISOTreeView->topLevelItem(0)) {
    const QSignalBlocker quiet(ISOTreeView);
    top->setText(0, label.trimmed());
  }
}

void TISOMakerForm::Property1Click() {
  _Array<OrvekISONodeObject *> nodes{512};
  {
    vcl::WaitCursor wait;
    for (QTreeWidgetItem *selected : ISOTreeView->selectedItems())
      if (OrvekISONodeTree *folder = ItemFolder(selected))
        nodes.Add(folder);
  }
  if (nodes.GetCount() == 0)
    return;
  std::unique_ptr<TISOFilePropForm> form(vcl::CreateForm<TISOFilePropForm>(this, nodes));
  if (form->ShowModal() == vcl::mrOk)
    RefreshNodeIcons(nodes);
}

void TISOMakerForm::Properties3Click() {
  if (ListedFolder == nullptr)
    return;
  _Array<OrvekISONodeObject *> nodes{512};
  {
    vcl::WaitCursor wait;
    ListUpdatesEnabled = false;
    for (const QModelIndex &index : ISOListView->selectionModel()->selectedRows())
      if (OrvekISONodeObject *node = ISOListModel->NodeAt(index.row()))
        nodes.Add(node);
    ListUpdatesEnabled = true;
    if (nodes.GetCount() == 0)
      nodes.Add(ListedFolder);
  }
  std::unique_ptr<TISOFilePropForm> form(vcl::CreateForm<TISOFilePropForm>(this, nodes));
  if (form->ShowModal() == vcl::mrOk)
    RefreshNodeIcons(nodes);
}

void TISOMakerForm::RefreshNodeIcons(const _Array<OrvekISONodeObject *> &nodes) {
  for (OrvekISONodeObject *node : nodes) {
    node->IconIndex = 0;
    if (node->IsFolder())
      if (auto *item = static_cast<QTreeWidgetItem *>(static_cast<OrvekISONodeTree *>(node)->TreeItem))
        SetTreeItemPictures(item, node);
  }
  ISOListModel->RedrawAll();
}

void TISOMakerForm::About2Click() {
  std::unique_ptr<TAboutForm> form(vcl::CreateForm<TAboutForm>(this));
  form->ShowModal();
}

void TISOMakerForm::Help1Click() {
  const QString beside = QCoreApplication::applicationDirPath() + "/" + kHelpFile;
  if (QFileInfo(beside).isFile()) {
    ViewDocument(this, beside);
    return;
  }
  // Without a help file the README the program carries is shown.
  const char *temp = TempFolder.GetData();
  const ResourceBytes readme = LookupResource(nullptr, "HELP_RES", 1);
  if (temp == nullptr || temp[0] == 0 || readme.data == nullptr)
    return;
  const std::string path = std::string(temp) + "/README.md";
  if (WriteWholeFile(path, readme.data, readme.size))
    ViewDocument(this, QString::fromStdString(path));
}

void TISOMakerForm::OpenWebLink(const char *setting, const char *address) {
  // A setting may name another page, but only a web page or a mail link:
  // no other kind of address is ever opened from it.
  QString chosen;
  vcl::Settings().ReadString(vcl::kSettingsKey, setting, chosen);
  const QString scheme = QUrl(chosen).scheme().toLower();
  if (chosen.isEmpty() || !(scheme == "https" || scheme == "http" || scheme == "mailto"))
    chosen = address;
  vcl::OpenUrlOrSay(this, chosen);
}

void TISOMakerForm::ISOTreePopupMenuPopup() {
  QTreeWidgetItem *item = ISOTreeView->currentItem();
  OrvekISONodeTree *node = item && item->isSelected() ? ItemFolder(item) : nullptr;
  if (node == nullptr)
    return;
  Delete2->setEnabled(ImageControl == nullptr || node != ImageControl->Root);
  if (node->State & NODE_STATE_SYSTEM) {
    Rename2->setEnabled(false);
    Delete2->setEnabled(false);
  } else {
    Rename2->setEnabled(true);
  }
}

void TISOMakerForm::ISOViewPopupMenuPopup() {
  for (QAction *action : {View3, ViewwithNotepadexe1, Rename1, Delete1, Search2})
    if (action)
      action->setEnabled(false);
  const QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
  if (rows.isEmpty() || ListedFolder == nullptr) {
    // A search of the listed folder.
    if (Search2)
      Search2->setEnabled(true);
    return;
  }
  OrvekISONodeObject *node = FirstSelectedListNode();
  if (node == nullptr)
    return;
  if (node->IsFolder()) {
    if (Search2)
      Search2->setEnabled(true);
  } else {
    ViewwithNotepadexe1->setEnabled(true);
  }
  View3->setEnabled(true);
  if (!(node->State & NODE_STATE_SYSTEM)) {
    Rename1->setEnabled(true);
    Delete1->setEnabled(true);
  }
}

void TISOMakerForm::ISOToolBarResize() {
  // A limit rather than a fixed width, so that the gauge never widens the
  // bar (and with it the window) it is measured from.
  CapabilityProgressBar->setMinimumWidth(0);
  CapabilityProgressBar->setMaximumWidth(std::max(0, ISOToolBar->width() - 472));
}

// The combo box and the first status panel take limits too: a fixed width
// measured from the bar would become the window's own minimum, and the
// window could then never be made narrower again.
void TISOMakerForm::ExploreToolBarResize() {
  // A tool bar gives a widget its size hint, never more: the width is set
  // outright, so the path shows as far as the bar has room.
  ExploreShellCombo->setFixedWidth(std::min(320, std::max(0, ExploreToolBar->width() - 252)));
}

void TISOMakerForm::ISOStatusBarResize() {
  StatusPanels[0]->setMinimumWidth(0);
  StatusPanels[0]->setMaximumWidth(std::max(0, ISOStatusBar->width() - 329));
}

void TISOMakerForm::ViewwithNotepadexe1Click() {
  const QModelIndex current = ISOListView->currentIndex();
  if (ListedFolder == nullptr || !current.isValid())
    return;
  OrvekISONodeObject *node = ISOListModel->NodeAt(current.row());
  if (node == nullptr || node->IsFolder())
    return;
  ViewWithTextViewer(node);
}

void TISOMakerForm::ViewWithTextViewer(OrvekISONodeObject *node) {
  const QString path = ExtractToTempFolder(node);
  const QString viewer = TextViewer();
  if (path.isEmpty())
    return;
  // The path is the viewer's one argument; no shell reads it. Without a
  // viewer on the desktop the program's own one shows the text.
  if (viewer.isEmpty() || !vcl::StartProgram(viewer, {path}))
    ShowTextFile(this, path);
}
