#pragma once
// TISOMakerForm: the main window ("ISOMakerForm"), the only form made at
// start. It owns the open image objects, shows the data image in its folder
// tree and file list, keeps the program's temp folder, shows the image's
// size against the disc capacity, and keeps its layout in the settings.
// Dialogs, threads and commands reach it through ISOMakerForm.
#include <QIcon>
#include <QPoint>
#include <QStringList>
#include <vector>

#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "gui/main/image_list.h"
#include "gui/main/iso_list_model.h"
#include "gui/main/multi_language.h"
#include "gui/vcl/form.h"

class OrvekISOControl;
class OrvekISONodeObject;
class OrvekISONodeTree;
class OrvekFile;
class QAction;
class QFileSystemModel;
class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TISOMakerForm;
class TISOMakerSearch;
struct LanguageRow;

// The one main window; set before its constructor builds anything and
// valid until the program ends.
extern TISOMakerForm *ISOMakerForm;

// The process-wide hook through which code that removes image nodes on its
// own (the Video CD layout) tells the main window first; null when no
// window listens.
using NodeRemovedHook = void (*)(OrvekISONodeObject *node);
extern NodeRemovedHook NodeRemovedCallbackHook;
// What the main window sets as the hook: the views let go of the node.
void NodeRemovedCallback(OrvekISONodeObject *node);

// The session-choice callback of opening a track-table image: shows the
// session chooser over the reader; 0 goes on with the chosen session, 1
// gives up the open.
int ChooseSessionCallback(OrvekFile *reader, int code, void *userData, int *session);

// Private messages of the main window.
inline constexpr int WM_RESTORE_LAYOUT = vcl::WM_USER + 101;
inline constexpr int WM_PLAYBACK_ENDED = vcl::WM_USER + 102;

// The custom drag format that carries items another instance extracted for
// a drag: the folder they were extracted into, then their paths, one a line.
inline const QString kOrvekIsoFormat = QStringLiteral("application/x-orvekiso-format");

class TISOMakerForm : public vcl::TMainForm {
public:
  explicit TISOMakerForm(QWidget *owner = nullptr);
  ~TISOMakerForm() override;

  void FormCreate() override;
  void FormDestroy();
  void WndProc(const vcl::UserMessageEvent &message) override;

  // Start-up and the image object.
  // The command line (argv as the program got it); may ask the application to quit.
  void RunCommandLine(const QStringList &arguments);
  // True when the command line asked for the burn dialog alone (the window is not shown).
  bool QuitRequested() const { return quitRequested_; }
  void InstallImage(OrvekISOControl *image);
  void UpdateCapacityDisplay();
  int GetImageMode() const;
  void SetImageMode(int mode);
  void CloseSearchForms();
  void NotifyNodeRemoved(OrvekISONodeObject *node);
  void Explorer1Click();
  void SaveWindowLayout();
  void RestoreWindowLayout();
  void DeleteDragFolders();

  // Languages (the View menu's "Language" submenu).
  void BuildLanguageMenu();
  void LoadLanguage(const std::string &name);
  void LanguageItemClick(QAction *item);
  bool ReadLanguageSetting(std::string &name);
  void SaveLanguageSetting(const std::string &name);
  void TranslateItemClick();
  OrvekMultiLanguage Language;
  QMenu *LanguageMenu = nullptr;

  // Opening images.
  void Open1Click();
  // The open road for path: engine, generic reader, error box. True when installed.
  bool OpenImageByName(const QString &path);
  // A double click in the Explorer list; true when this window handled it.
  bool ExploreShellList_oldDblClickOpen(const QString &path);
  int QuerySaveImage();

  // The data-image views.
  void RebuildImageTree();
  void AddTreeNodes(QTreeWidgetItem *item, OrvekISONodeTree *folder);
  void ShowFolder(OrvekISONodeTree *folder);
  void ISOTreeViewChange();
  // Fills one row; false when the row is outside the listed folder.
  bool ISOListViewData(int row, ListRow &out);
  void ISOListViewColumnClick(int column);
  void ISOListViewDblClick();
  // True when the key was one of the list's own.
  bool ISOListViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Whether a row may be renamed (system objects may not).
  bool ISOListViewEditing(int row) const;
  // Ends a rename; true when the node took the new name.
  bool ISOListViewEdited(int row, const QString &text);
  void DeleteSelectedItems();
  // Takes a node out of the image and out of the views (tree item, list).
  void RemoveNodeFromViews(OrvekISONodeObject *node);
  void DeleteSelectedFolders();
  void SelectAll1Click();
  // The row whose folder is the drop target during a drag.
  bool IsDropHighlighted(int row) const;
  // The folder of the selected tree item, null when none.
  OrvekISONodeTree *SelectedTreeFolder() const;
  // Selects a folder's tree item (which shows the folder).
  void SelectFolder(OrvekISONodeTree *folder);

  // Drops from outside the program onto the list and the tree.
  bool ListDragEnter(const QMimeData *data);
  bool ListDragOver(const QPoint &viewportPoint);
  void ListDragLeave();
  bool ListDrop(const QMimeData *data, const QPoint &viewportPoint);
  bool TreeDragEnter(const QMimeData *data) { return ListDragEnter(data); }
  bool TreeDragOver(const QPoint &viewportPoint);
  void TreeDragLeave();
  bool TreeDrop(const QMimeData *data, const QPoint &viewportPoint);
  // Adds the dropped local paths to target: the overwrite query on a name
  // clash, system objects never replaced, the engine's error ends the run.
  // With firstIsFolder the first path is a folder to delete at exit.
  void AddDroppedFiles(OrvekISONodeTree *target, QStringList paths, bool firstIsFolder);

  // Extracting (extract_commands.cpp): the list's and the tree's Extract.
  void ToolButton11Click();
  void Extract2Click();
  // The format converters of the Tools menu (convert_commands.cpp).
  void ISOtoBIN1Click();
  void BINtoISO1Click();
  void Otherformatconvert1Click();
  void AnyformattoBIN1Click();
  // The filter of the Open dialog, which the converters of any format share.
  static QString OpenDialogFilter();
  QAction *Extract1 = nullptr, *Extract2 = nullptr;
  QToolButton *ToolButton11 = nullptr;
  QAction *ISOtoBIN1 = nullptr, *BINtoISO1 = nullptr, *Otherformatconvert1 = nullptr, *AnyformattoBIN1 = nullptr;
  // Discs in drives and the special image kinds (File > New).
  void BuildReadCommands();
  void BuildDriveMenu();
  void OpenDiscFromMenu(QObject *sender);
  void MakeISOfromCDROM1Click();
  void BuildNewImageKinds();
  // An empty data image after the save question; false when it was cancelled.
  bool StartNewDataImage();
  void BootableCDDVDImage1Click();
  void DVDVideoimage1Click();
  void XBOXDVDimage1Click();
  void PSP1Click();
  QMenu *OpenCDDVDDriver1 = nullptr, *ContinueMultiSessionDisc1 = nullptr, *NewMenu = nullptr;
  QAction *MakeISOfromCDROM1 = nullptr, *BootableCDDVDImage1 = nullptr, *DVDVideoimage1 = nullptr,
          *XBOXDVDimage1 = nullptr, *PSP1 = nullptr;
  QToolButton *MakeISOToolButton = nullptr;
  // Data-image file commands: new, save, edit, boot image.
  void New2Click();
  void SaveToolButtonClick();
  void SaveAs1Click();
  // The save question itself (what the built-in dialog factory runs): 6
  // nothing to save or saved, 7 No, 2 Cancel or a failed save.
  int AskToSaveImage();
  // "Save ISO File"; true with the chosen path.
  bool ExecuteISOSaveDialog(QString &path);
  // Runs the save dialog over the open image (empty path: in place); its result.
  int RunSaveForm(const QString &path);
  // Saves (empty path: in place), shows a failure, else opens reopen.
  void SaveAndReopen(const QString &path, const QString &reopen, bool addToRecent);
  // Opens a saved file as the open image (engine, then generic reader); silent.
  bool ReopenSavedImage(const QString &path, bool addToRecent);
  void AddFiles1Click();
  void Adddirectory1Click();
  // Burning: the burn dialog for an image file (Tools menu, ToolButton33)
  // and the "burn without saving" button of the list's tool bar, which is
  // there in the data-image modes only (burn_commands.cpp).
  void BuildBurnCommands();
  void BurnImageItemClick();
  void AddBurnCurrentButton();
  void RemoveBurnCurrentButton();
  void BurnCurrentImageClick();
  QAction *BurnImageItem = nullptr;
  QToolButton *ToolButton33 = nullptr, *BurnCurrentButton = nullptr;
  // The Explorer pane's "Add files to the current image file." button.
  void ToolButton24Click();
  // Adds disk paths to the listed folder with one overwrite decision.
  void AddPathsToListedFolder(const QStringList &paths);
  void NewFoldButtonClick();
  void ToolButton8Click();
  void Rename2Click();
  // End of a tree label edit: the new name, cut and checked, or the old one.
  void ISOTreeViewEdited(QTreeWidgetItem *item, QString text);
  void ISOUpButtonClick();
  void View3Click();
  void ISOListViewChange();
  void ToolButton5Click();
  void ToolButton6Click();
  void BootSaveToolButtonClick();
  void ShowBootIndicator(bool present);
  int AddFolderNode(OrvekISONodeTree *folder, const char *name, OrvekISONodeTree **out);
  // Copies (or moves) the items selected in one of the image views into target.
  void CopyDraggedNodes(OrvekISONodeTree *target, bool move, bool fromList);
  bool CloseQuery() override;

  // One command's answers to name clashes ("to all" and "overwrite").
  struct OverwriteDecision {
    bool ToAll = false;
    bool Overwrite = false;
  };
  enum class OverwriteVerdict { Replace, Skip, Stop };
  // The overwrite check of one clash with name in target; on Replace,
  // existing is the node to remove first.
  OverwriteVerdict OverwriteCheck(OrvekISONodeTree *target, const QString &name, OverwriteDecision &decision,
                                  OrvekISONodeObject *&existing);
  // Adds one disk path to folder after the overwrite check; false ends the command.
  bool AddOnePath(OrvekISONodeTree *folder, const QString &path, OverwriteDecision &decision);
  // The list shows the folder's children anew.
  void RefreshList();

  // Properties, About, Help and web links, the popups' enabling rules, the
  // layout handlers and View with Notepad (property_commands.cpp).
  void BuildPropertyCommands();
  void ToolButton35Click();
  void Property1Click();
  void Properties3Click();
  // Redraws nodes whose attributes changed: list icons fetched anew, folder
  // tree pictures from their system and hidden bits.
  void RefreshNodeIcons(const _Array<OrvekISONodeObject *> &nodes);
  void About2Click();
  void Help1Click();
  // Opens one of the web links (an address from the settings, else the
  // built-in one under the program's own domain).
  void OpenWebLink(const char *setting, const char *address);
  void ISOTreePopupMenuPopup();
  void ISOViewPopupMenuPopup();
  void ISOToolBarResize();
  void ExploreToolBarResize();
  void ISOStatusBarResize();
  void ViewwithNotepadexe1Click();
  // Writes a file node into the temp folder under its own name; its path,
  // or empty when that cannot be done.
  QString ExtractToTempFolder(OrvekISONodeObject *node);
  // Extracts a file node to the temp folder and starts the text viewer on it.
  void ViewWithTextViewer(OrvekISONodeObject *node);
  QAction *Properties2 = nullptr, *Property1 = nullptr, *Properties3 = nullptr, *ViewwithNotepadexe1 = nullptr,
          *Help1 = nullptr, *OnlineHelp1 = nullptr, *ProductSupport1 = nullptr, *HomePage1 = nullptr,
          *About2 = nullptr, *WebPage1 = nullptr;
  QToolButton *ToolButton35 = nullptr;
  // The search windows' entry points (search_commands.cpp).
  void BuildSearchCommands();
  void Search1Click();
  void Search2Click();
  // Opens a search window over folder (a file or no node does nothing).
  void OpenSearchWindow(OrvekISONodeObject *folder);
  QAction *Search1 = nullptr, *Search2 = nullptr;
  QToolButton *ToolButton37 = nullptr, *ToolButton38 = nullptr;
  // The open search windows; each adds itself when made and leaves when freed.
  _Array<TISOMakerSearch *> SearchForms{512};

  // The Explorer pane's tool bar and popups, and the shell verbs on its
  // items (explorer_commands.cpp).
  void BuildExplorerCommands();
  void LargeIcons1Click();
  void SmallIcons1Click();
  void List1Click();
  void Detail1Click();
  // The view style of the Explorer list: 0 large icons, 1 small icons,
  // 2 list, 3 report.
  void SetExploreViewStyle(int style);
  int ExploreViewStyle = 3;
  void ExplorePopupMenuPopup();
  void ExplorerUpToolButtonClick();
  void ExploreNewFoldToolButtonClick();
  void ExploreDeleteToolButtonClick();
  void ToolButton18Click();
  void ToolButton20Click();
  void ToolButton21Click();
  void Properties1Click();
  void ToolButton13Click();
  void ByName1Click();
  void ByType1Click();
  void BySize1Click();
  void ByDate1Click();
  // The local paths of the selected Explorer items, in list order.
  QStringList SelectedExplorePaths() const;
  // The folder the Explorer list shows.
  QString ExploreFolder() const;
  QToolButton *ExplorerUpToolButton = nullptr, *ToolButton13 = nullptr, *ExploreNewFoldToolButton = nullptr,
              *ExploreDeleteToolButton = nullptr, *ToolButton18 = nullptr, *ToolButton20 = nullptr,
              *ToolButton21 = nullptr, *ToolButton22 = nullptr;
  QMenu *ExplorePopupMenu = nullptr, *ExpPopupMenu = nullptr;
  QAction *LargeIcons1 = nullptr, *SmallIcons1 = nullptr, *List1 = nullptr, *Detail1 = nullptr;

  // Recent files (File > Reopen), oldest first.
  void AddToRecentFiles(const QString &path);
  void RebuildReopenMenu();
  void LoadRecentFiles();
  void SaveRecentFiles();
  void ReopenItemClick(QAction *item);
  QStringList RecentFiles;

  // Members other forms read.
  OrvekISOControl *ImageControl = nullptr;
  QIcon FolderIcon, OpenFolderIcon, DiscIcon, FloppyIcon;
  OrvekISONodeTree *ListedFolder = nullptr;
  _bufferPtr<char> TempFolder;
  _Array<_bufferPtr<char>> DragFolders{512};
  QPoint TreeMousePos;
  bool ListUpdatesEnabled = true;
  bool CaptionMarked = false;
  bool DIListUpdatesEnabled = true;
  ImageList ISOImageList;   // tree pictures
  ImageList ISOLVImageList; // list pictures

  // Components, by their names.
  QMenu *FileMenu, *ToolsMenu, *ViewMenu, *AboutMenu;
  QAction *Open1, *Exit1, *Explorer1, *Toolbar1;
  QToolBar *ISOToolBar;
  QToolButton *ToolButton1, *ExploreToolButton;
  QLabel *CapabilityLabel, *fcLabel1;
  QProgressBar *CapabilityProgressBar;
  QSplitter *ViewerSplitter;
  QWidget *ISOViewerGroup, *ISOPageGroup, *DIPageGroup, *WEViewerGroup;
  QSplitter *Splitter3, *Splitter4, *Splitter2;
  QWidget *PTGroup5, *PTGroup6, *PTGroup9, *PTGroup10, *PTGroup3, *PTGroup4;
  QToolBar *ToolBar3, *ToolBar2, *ToolBar4, *ToolBar5, *ExploreToolBar;
  QTreeWidget *ISOTreeView, *DITreeView;
  QTreeView *ISOListView, *DIListView;
  IsoListModel *ISOListModel;
  QTreeView *ExploreShellTree, *ExploreShellList;
  QComboBox *ExploreShellCombo;
  QFileSystemModel *ExploreFolders, *ExploreFiles;
  QStatusBar *ISOStatusBar;
  QLabel *StatusPanels[3];
  QTimer *RefreshTimer;
  // Components of the data-image commands.
  QMenu *New1, *Reopen1, *ISOViewPopupMenu, *ISOTreePopupMenu;
  QAction *New2, *Save1, *SaveAs1, *AddFiles1, *Adddirectory1, *NewFolder1, *Rename1, *Delete1, *Rename2,
      *Delete2, *SelectAll1, *View3, *LoadBootImage1, *ClearBootImage1, *SaveBootImage1;
  QToolButton *NewToolButton, *SaveToolButton, *SaveAsToolButton, *AddFilesToolButton, *AddDirToolButton,
      *NewFoldButton, *ToolButton7, *ToolButton8, *ISOUpButton, *ToolButton5, *ToolButton6, *BootSaveToolButton,
      *ToolButton24;
  QLabel *BootImager;

  // Sort state of the list header: column 0-4 and direction.
  int SortColumn = 0;
  bool SortAscending = true;

private:
  void BuildControls();
  // The Extract and converter commands' menu items and buttons.
  void BuildExtractCommands();
  void BuildConvertCommands();
  // Extract with the node list the command picked (the tree's or the list's).
  void RunExtract(bool fromTree);
  void BuildCommandControls();
  void BuildMenus();
  void BuildToolBar();
  QWidget *BuildImagePages();
  QWidget *BuildExplorerPane();
  // The tree pictures (pair of image and selected image) of a folder node.
  static std::pair<int, int> TreePictures(const OrvekISONodeObject *folder);
  QTreeWidgetItem *MakeTreeItem(QTreeWidgetItem *parent, OrvekISONodeTree *folder);
  // A folder's tree item shows the pictures of its system and hidden bits.
  void SetTreeItemPictures(QTreeWidgetItem *item, const OrvekISONodeObject *folder);
  void SortListedFolder();
  void RemoveCollected(const std::vector<OrvekISONodeObject *> &nodes);
  // The local paths a drop carries and whether the first is a folder to keep.
  static QStringList DroppedPaths(const QMimeData *data, bool &firstIsFolder);
  // The folder row under a list point, null for a file row or none.
  OrvekISONodeTree *FolderRowAt(const QPoint &viewportPoint) const;
  void ExploreFolderChosen(const QString &path);

  // Parses and applies a built-in language; false when it did not load.
  bool SwitchLanguage(LanguageRow *row);

  QAction *checkedLanguage_ = nullptr;
  QTreeWidgetItem *editingTreeItem_ = nullptr; // the tree item whose name is in edit
  bool recentPaused_ = false;                   // a Reopen entry adds its path itself
  OrvekISONodeObject *highlightedNode_ = nullptr;
  bool quitRequested_ = false;
  bool destroyed_ = false;
};
