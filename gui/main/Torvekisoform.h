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
#include <string>

#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "gui/main/disk_image_views.h"
#include "gui/vcl/image_list.h"
#include "gui/main/iso_list_model.h"
#include "gui/main/multi_language.h"
#include "gui/vcl/form.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/search_window_host.h"
#include "platform/critical_section.h"

class OrvekDIObject;
class OrvekFATControl;
class CWaveOutProc;
class OrvekISOControl;
class OrvekISONodeObject;
class OrvekISONodeTree;
class LeftOutCollector;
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
class CImpIDataObject;
class CImpDIDataObject;
class CImpIDropSource;
class TOrvekMPEGSource;
class TOrvekVCDControl;
class TOrvekAudioControl;
class TOrvekAudioTrack;
class TISOMakerSearch;
struct LanguageRow;

// The one main window; set before its constructor builds anything and
// valid until the program ends.
extern TISOMakerForm *ISOMakerForm;

// What the main window sets as the process-wide node-removed hook (which
// the Video CD layout calls, maybe on a worker thread): on the GUI thread
// the views and search results let go of the node.
void MainWindowNodeRemoved(OrvekISONodeObject *node);

// The open callback of a Video CD image: the scan dialog over the tracks
// taken back from the image; always 0.
int RescanVCDTracksCallback(void *owner, int code, TOrvekVCDControl *control, _Array<TOrvekMPEGSource *> *sources);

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

class TISOMakerForm : public vcl::TMainForm, public vcl::MainWindowLink, public vcl::SearchWindowHost {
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
  void UpdateCapacityDisplay() override;
  int GetImageMode() const override;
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
  // What every road that replaces or closes the shown image asks first
  // (through the dialog factory): 6, 7 or 2 as AskToSaveImage; callers stop on 2.
  int QuerySaveImage();

  // The data-image views.
  void RebuildImageTree();
  void AddTreeNodes(QTreeWidgetItem *item, OrvekISONodeTree *folder);
  QTreeWidgetItem *MakeTreeItem(QTreeWidgetItem *parent, OrvekISONodeTree *folder);
  void ShowFolder(OrvekISONodeTree *folder);
  // The listed folder's file count and bytes in the status bar (data modes);
  // runs whenever the list's rows are set anew.
  void ShowListedFolderTotals();
  void ISOTreeViewChange();
  // Fills one row; false when the row is outside the listed folder.
  bool ISOListViewData(int row, ListRow &out);
  void ISOListViewColumnClick(int column);
  void ISOListViewDblClick();
  // The node of the topmost selected list row; null without a selection.
  OrvekISONodeObject *FirstSelectedListNode() const;
  // True when the key was one of the list's own.
  bool ISOListViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Whether a row may be renamed (system objects may not).
  bool ISOListViewEditing(int row) const;
  // Ends a rename; true when the node took the new name.
  bool ISOListViewEdited(int row, const QString &text);
  void DeleteSelectedItems();
  // Takes a node out of the image and out of the views (tree item, list).
  void RemoveNodeFromViews(OrvekISONodeObject *node) override;
  void DeleteSelectedFolders();
  void SelectAll1Click();
  // The row whose folder is the drop target during a drag.
  bool IsDropHighlighted(int row) const;
  // The folder of the selected tree item, null when none.
  OrvekISONodeTree *SelectedTreeFolder() const;
  // Selects a folder's tree item (which shows the folder).
  void SelectFolder(OrvekISONodeTree *folder) override;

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
  // With firstIsFolder, takes the first path off: a folder another instance
  // extracted a drag into, which this window deletes when it closes.
  void TakeOverDropFolder(QStringList &paths, bool firstIsFolder);

  // Dragging out of the views (drag_source.cpp) and the window's own drags
  // onto its views (internal_drop.cpp) and onto the Explorer pane
  // (explorer_drop.cpp).
  void ISOTreeViewMouseMove();
  void ISOListViewMouseMove();
  // Extracts the items selected in the list (or the tree) into folder and
  // lists their names; what failed, named (empty when nothing did), for the
  // caller to say once the drag is over. With askBeforeReplacing (a folder
  // of the user's), names that stand there are asked about first.
  QString ExtractDraggedItems(const char *folder, QStringList &names, bool fromList, bool askBeforeReplacing = false);
  // Before the window's own drag is extracted into a folder of the user's:
  // each item whose name stands there already as the same kind (a file, or
  // a folder) is asked about with the overwrite query, as a file manager
  // does on a drop (replace, skip, either for all the rest, or cancel).
  // Leaves in items those to extract and sets overwrite when one of them is
  // to replace what stands. False on cancel: nothing is to be extracted.
  bool KeepDropItemsAgreedTo(const char *folder, _Array<OrvekISONodeObject *> &items, uint8_t &overwrite);
  bool KeepDropItemsAgreedTo(const char *folder, _Array<OrvekDIObject *> &items, uint8_t &overwrite);
  // Whether the window's own drag may be dropped into folder: never into the
  // folder the items come from, nor into a dragged folder or below it.
  bool CheckDropFolder(OrvekISONodeTree *folder) const;
  bool OwnListDragOver(const QPoint &viewportPoint);
  bool OwnListDrop(const QPoint &viewportPoint);
  bool OwnTreeDragOver(const QPoint &viewportPoint);
  bool OwnTreeDrop(const QPoint &viewportPoint);
  // The window's own drag (or a search window's) dropped into target.
  void DropOwnDrag(OrvekISONodeTree *target);
  // The Explorer pane's drops, before the pane's own copy: a drag of this
  // process is extracted straight into the folder under the pointer.
  void ExploreShellListOleDrop(const QMimeData *data, bool &accept, const QPoint &viewportPoint);
  void ExploreShellTreeOleDrop(const QMimeData *data, bool &accept);
  CImpIDropSource *DropSource = nullptr;
  // The data of this window's drag while the drag loop runs, else null.
  CImpIDataObject *DraggedData = nullptr;

  // Extracting (extract_commands.cpp): the list's and the tree's Extract.
  void ToolButton11Click();
  void Extract2Click();
  // Extracts nodes into target through the progress dialog, shows a failure
  // and opens the folder when asked.
  void ExtractNodes(const QString &target, uint8_t overwrite, const _Array<OrvekISONodeObject *> &nodes,
                    bool openFolder);
  // The format converters of the Tools menu (convert_commands.cpp).
  void ISOtoBIN1Click();
  void BINtoISO1Click();
  void Otherformatconvert1Click();
  void AnyformattoBIN1Click();
  // The filter of the Open dialog, which the converters of any format share.
  static QString OpenDialogFilter();
  // Whether a converter or the disc read may write output (and sheet, the
  // CUE sheet beside a BIN, when not empty), asked over dialog, which stays
  // open when not: its folder must exist; neither may be a folder or a file
  // of the image open in this window (each named); files that stand there
  // are replaced only when the user says so, in one question naming them.
  bool OutputMayBeWritten(QWidget *dialog, const QString &output, const QString &sheet);
  // The files the image open in this window reads from (its image file,
  // the data file beside a track table, the disk image's file, and those of
  // the audio CD image the audio view shows).
  std::vector<std::string> OpenImageFiles() const;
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
  // The save question itself (what the built-in dialog factory runs), about
  // the image the window's mode shows: 6 nothing to save or saved, 7 No, 2
  // Cancel or a failed save.
  int AskToSaveImage() override;
  // The save question of the data image (also a Video CD or DVD-Video image).
  int QuerySaveDataImage();
  // The kinds of image a save question names when the image has no file.
  enum class SavedKind { DataImage, DiskImage, VideoCD, SuperVideoCD, AudioCD, DVDVideo };
  SavedKind ShownDataImageKind() const;
  // "Do you want to save ...?" for the image at path, or for a new image of
  // kind when path is empty: mrYes, mrNo or mrCancel.
  int AskSaveQuestion(const QString &path, SavedKind kind);
  // "Save ISO File"; true with the chosen path.
  // Whether the edited open image is saved into the file it was opened
  // from: not a new image, nor a BIN holding audio tracks.
  bool SavesIntoOwnFile() const;
  bool ExecuteISOSaveDialog(QString &path) override;
  // Runs the save dialog over the open image (empty path: in place); its result,
  // kSaveCancelled when the user cancelled the file dialog it asked with,
  // kSaveFailureShown when the save failed with the code the dialog has
  // already shown while the save ran.
  // written (when given) receives the file the form wrote to: path, or the
  // new ISO file it asked for when the image could not be saved in place.
  static constexpr int kSaveCancelled = -1;
  static constexpr int kSaveFailureShown = -2;
  int RunSaveForm(const QString &path, QString *written = nullptr);
  // After a save of the data image that did not succeed: a cancel, or a
  // failure the save dialog has shown, says nothing; a save in place
  // refused because the file at the image's name is no longer the one
  // opened offers Save As; any other failure is shown with the engine's
  // reason, which names the file. True when the image was
  // saved as a new file after all (written receives its name).
  bool SaveDidNotSucceed(int result, QString *written = nullptr);
  // The question after a save in place was refused because the file at
  // path is no longer the one the image was opened from: true for Yes (save
  // the image as a new file).
  bool AskSaveReplacedImageAsNew(const QString &path);
  // Saves (empty path: in place), shows a failure, else opens reopen.
  void SaveAndReopen(const QString &path, const QString &reopen, bool addToRecent);
  // Opens a saved file as the open image (engine, then generic reader); silent.
  bool ReopenSavedImage(const QString &path, bool addToRecent);
  void AddFiles1Click();
  void Adddirectory1Click();
  // The Add Files dialog: the chosen paths, none on Cancel.
  QStringList AskFilesToAdd();
  // The folder browser of Add directory; false on Cancel.
  bool AskFolderToAdd(QString &chosen);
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
  // The track panel of the Video CD modes (2 and 3) below the image views;
  // null in the other modes (vcd_track_panel.cpp).
  void CreateVCDTrackPanel();
  void DestroyVCDTrackPanel();
  QWidget *VCDTrackPanel = nullptr;
  // The Video CD commands (vcd_mode_commands.cpp, vcd_track_panel.cpp).
  void BuildVCDCommands();
  void VideoCDimagefilebin1Click();
  void SuperVideoCDImage1Click();
  void AddVideoFile1Click();
  void RefreshVCDTrackList();
  void VCDPopupMenuPopup();
  void VCDTrackListViewChange();
  // Files dropped on the track list are scanned and added as tracks.
  void VCDTrackListDropFiles(const QStringList &paths);
  void Delete3Click();
  void Extract4Click();
  void BurnVCDimageonthefly1Click();
  // After an image was installed: the offers to load it as a Video CD or a
  // DVD-Video image; true when the image was replaced.
  bool OfferMediaReopen(const QString &shownPath);
  // Video CD and DVD-Video images are saved through Save As only.
  bool SavesThroughSaveAs() const;
  // The open Video CD's tracks; -1 when the image is no Video CD.
  int VideoCDTrackCount() const;
  // Where Save As writes: the Video CD save dialog (after its checks) for a
  // Video CD, else the ISO save dialog; false when cancelled.
  bool ExecuteImageSaveDialog(QString &path);
  QAction *VideoCDimagefilebin1 = nullptr, *SuperVideoCDImage1 = nullptr, *AddVideoFile1 = nullptr, *Delete3 = nullptr,
          *Extract4 = nullptr, *BurnVCDimageonthefly1 = nullptr;
  QMenu *VCDPopupMenu = nullptr;
  QTreeWidget *VCDTrackList = nullptr;
  QSplitter *VCDSplitter = nullptr;
  QToolButton *VCDBurnToolButton = nullptr;
  // The audio CD mode's panel, which takes the place of both page groups;
  // it exists in mode 4 only (audio_mode_panel.cpp).
  void CreateAudioPanel();
  void DestroyAudioPanel();
  QWidget *AudioGroup = nullptr;
  // The multi-boot editor and the floppy commands (boot_commands.cpp).
  void BuildBootCommands();
  void MultiBootBtnClick();
  void MakeBootImageFromDisk1Click();
  void WriteFloppyDiskImage1Click();
  QAction *MultiBootItem = nullptr, *MakeBootImageFromDisk1 = nullptr, *MakeFloppyDiskImage1 = nullptr,
          *WriteFloppyDiskImage1 = nullptr;
  QToolButton *MultiBootBtn = nullptr, *MakeBootImageToolButton = nullptr;
  // The disk-image mode (mode 1): a FAT floppy image in its own tree and
  // list (disk_image_mode.cpp, disk_image_commands.cpp).
  void BuildDiskImageCommands();
  // Opens path as a FAT image; null when it is none. failure, when given,
  // gets the error of one whose file failed to read (other codes are dropped).
  OrvekFATControl *OpenDiskImage(const QString &path, QString *failure = nullptr);
  // The open road's last try: path as a disk image, installed behind a new
  // empty data image; false when it is none.
  bool OpenAsDiskImage(const QString &path, QString *failure = nullptr);
  void InstallDiskImage(OrvekFATControl *control);
  void RebuildDITree();
  void AddDITreeNodes(QTreeWidgetItem *item, OrvekDIObject *folder);
  QTreeWidgetItem *MakeDITreeItem(QTreeWidgetItem *parent, OrvekDIObject *folder);
  void ShowDIFolder(OrvekDIObject *folder);
  // "Total N files" of the listed disk-image folder; runs whenever the
  // list's rows are set anew.
  void ShowDIFolderTotals();
  void DITreeViewChange();
  // Fills one row; false when the row is outside the listed folder.
  bool DIListViewData(int row, DIListRow &out);
  // The row whose name starts with text (any case) from start on, wrapping
  // when asked; -1 when none.
  int DIListViewDataFind(const QString &text, int start, bool wrap) const;
  void DIListViewChange();
  void DIListViewColumnClick(int column);
  void SortListedDIFolder();
  void DIUpBtnClick();
  void AddDIFileBtnClick();
  void AddDIFolderBtnClick();
  // Adds disk paths to the listed disk-image folder with one overwrite decision.
  void AddPathsToListedDIFolder(const QStringList &paths);
  void NewDIFolderBtnClick();
  void ToolButton39Click();
  // A new folder in the listed disk-image folder with its tree node; null
  // when none was made.
  OrvekDIObject *MakeNewDIFolder();
  void DeleteDIObject(OrvekDIObject *object);
  void DeleteSelectedDIItems();
  void DeleteSelectedDIFolders();
  void RenameDIBtnClick();
  void DITreeRenameItemClick();
  bool DIListViewEditing(int row) const;
  bool DIListViewEdited(int row, const QString &text);
  void DITreeViewEdited(QTreeWidgetItem *item, QString text);
  void DIExtractBtnClick();
  void DITreeExtractItemClick();
  // Extract with the objects the command picked (the tree's or the list's).
  void RunDIExtract(bool fromTree);
  // The file of the first selected row written into the temp folder; its
  // path, or empty (a folder row is listed instead when foldersToo).
  QString ExtractDIFileForView(bool foldersToo);
  // A folder's tree pictures by its hidden bit.
  void SetDITreePictures(QTreeWidgetItem *item, const OrvekDIObject *folder);
  void DIListViewDblClick();
  void DIViewAsNotepadItemClick();
  void DISelAllItemClick();
  // True when the key was one of the list's own.
  bool DIListViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void DIViewPopupMenuPopup();
  void DITreePopupMenuPopup();
  void RefreshDIObjectIcons(const std::vector<OrvekDIObject *> &objects);
  // The properties of the selected rows (the listed folder when none) or
  // of the selected tree folders; on OK their pictures are drawn anew.
  void DIPropItemClick();
  void DITreePropItemClick();
  void ShowDIProperties(const std::vector<OrvekDIObject *> &objects);
  QAction *DIPropItem = nullptr, *DITreePropItem = nullptr;
  void NewDiskImage(unsigned type);
  void N144MB1Click() { NewDiskImage(0); }
  void N288MB1Click() { NewDiskImage(1); }
  void N12MB1Click() { NewDiskImage(2); }
  void N760KB1Click() { NewDiskImage(3); }
  void N31Click() { NewDiskImage(4); }
  void SaveDiskImage();
  void SaveDiskImageAs();
  // Runs the save form over the disk image (in place without a path); the
  // form's result.
  int RunDiskImageSave(OrvekFATControl *control, const QString &path);
  // The save question of a modified disk image: 6 nothing to save or
  // saved, 7 No, 2 Cancel or a failed save.
  int QuerySaveDiskImage();
  // The mode's picture in BootImager (Video CD, Super Video CD, DVD-Video).
  void ShowModePicture(int mode);
  void UpdateDiskCapacityDisplay();
  // Drag and drop of the disk image (disk_image_drag.cpp): drags out of its
  // views, moves inside it, and files dropped onto it.
  void DIListViewMouseMove();
  void DITreeViewMouseMove();
  // Extracts the objects selected in the list (or the tree) into folder and
  // lists their names; what failed (empty when nothing did), for the caller
  // to say once the drag is over. With askBeforeReplacing (a folder of the
  // user's), names that stand there are asked about first.
  QString ExtractDraggedDIItems(const char *folder, QStringList &names, bool fromList, bool askBeforeReplacing = false);
  // Whether the window's own disk-image drag may be dropped into folder.
  bool CheckDIDropFolder(OrvekDIObject *folder) const;
  void MoveDraggedDIItems(OrvekDIObject *target, bool move);
  bool DIListDragEnter(const QMimeData *data) { return ListDragEnter(data); }
  bool DIListDragOver(const QPoint &viewportPoint);
  void DIListDragLeave();
  bool DIListDrop(const QMimeData *data, const QPoint &viewportPoint);
  bool DITreeDragEnter(const QMimeData *data) { return ListDragEnter(data); }
  bool DITreeDragOver(const QPoint &viewportPoint);
  void DITreeDragLeave() {}
  bool DITreeDrop(const QMimeData *data, const QPoint &viewportPoint);
  // Adds disk paths to a disk-image folder with one overwrite decision.
  void AddPathsToDIFolder(OrvekDIObject *folder, const QStringList &paths);
  // The files of a drop from outside added to a disk-image folder.
  void AddDroppedToDIFolder(OrvekDIObject *target, const QMimeData *data);
  // The data of this window's disk-image drag while its loop runs, else null.
  CImpDIDataObject *DIDraggedData = nullptr;
  // The folder row a drag over the disk-image list would drop into.
  OrvekDIObject *DIDropHighlight = nullptr;
  OrvekFATControl *DiskImageControl = nullptr;
  OrvekDIObject *ListedDIFolder = nullptr;
  ImageList DIImageList, DILVImageList;
  DiskListModel *DIListModel = nullptr;
  int DISortColumn = 0;
  bool DISortAscending = true;
  QTreeWidgetItem *DIEditingTreeItem = nullptr;
  QMenu *DiskImage1 = nullptr, *DIViewPopupMenu = nullptr, *DITreePopupMenu = nullptr;
  QAction *N144MB1 = nullptr, *N288MB1 = nullptr, *N12MB1 = nullptr, *N760KB1 = nullptr, *N31 = nullptr;
  QAction *DIAddFilesItem = nullptr, *DIAddFolderItem = nullptr, *DIExtractItem = nullptr, *DIViewItem = nullptr,
          *DIViewAsNotepadItem = nullptr, *DIRenameItem = nullptr, *DIDeleteItem = nullptr, *DISelAllItem = nullptr,
          *DINewFolderItem = nullptr;
  QAction *DITreeExtractItem = nullptr, *DITreeRenameItem = nullptr, *DITreeDeleteItem = nullptr;
  QToolButton *DIUpBtn = nullptr, *AddDIFileBtn = nullptr, *AddDIFolderBtn = nullptr, *NewDIFolderBtn = nullptr,
              *DelDIFileBtn = nullptr, *RenameDIBtn = nullptr, *DIExtractBtn = nullptr;
  QToolButton *ToolButton39 = nullptr, *ToolButton40 = nullptr, *ToolButton42 = nullptr;
  QLabel *fcImager1 = nullptr;

  // The audio CD mode's model, commands and playback (audio_mode_panel.cpp,
  // audio_commands.cpp, audio_playback.cpp).
  void BuildAudioCommands();
  void AudioCDImage1Click();
  // A model of the audio CD image at path; null when it is none or fails.
  TOrvekAudioControl *OpenAudioImage(const QString &path);
  // Installs model; path is its file (empty for a new audio CD).
  void InstallAudioControl(TOrvekAudioControl *model, const QString &path);
  // The open road's audio step: -1 path is no audio CD image, 0 its open
  // failed (reported), 1 installed.
  int OpenAudioImageByName(const QString &path);
  // Save As of the audio CD; true when the image was written.
  bool SaveAudioImageAs();
  // The save question of the audio CD (as QuerySaveDiskImage).
  int QuerySaveAudioImage();
  void AddAudioFile1Click();
  // Adds paths as tracks; a drop (stopAtFirst) ends at the first refusal.
  void AddAudioFiles(const QStringList &paths, bool stopAtFirst);
  void Delete4Click();
  void MoveUpClick();
  // Moves the selected tracks one row down or up; they stay selected.
  void MoveSelectedTracks(bool down);
  void MoveDownClick();
  void Extract3Click();
  void Burnonthefly1Click();
  void AudioPlayBtnClick();
  void AudioStopBtnClick();
  void AudioPopupMenuPopup();
  void AudioListViewChange();
  void UpdatePlayButtons();
  void FillAudioTrackList();
  void StopIfQueued(int index);
  // The next piece for the player (on the play thread, under PlayLock).
  int NextPlayData(_bufferPtr<char> *piece, int32_t *count);
  void UpdateAudioCapacity();
  // The tool buttons' hints in the language in force: the buttons keep
  // copies of the texts, so a language switch sets them again.
  void ShowAudioToolHints();
  // The window caption of an audio image, with the edit mark when set.
  void ShowAudioCaption();
  // Sets the audio view's own texts again after a language switch.
  void RetranslateAudioView();
  // The model's rows selected in the track list, in row order.
  std::vector<int> SelectedAudioRows() const;
  TOrvekAudioControl *AudioControl = nullptr;
  QTreeWidget *AudioListView = nullptr;
  QToolBar *AudioToolBar = nullptr;
  QToolButton *AudioAddButton = nullptr, *AudioDeleteButton = nullptr, *AudioBurnButton = nullptr,
              *AudioExtractButton = nullptr, *AudioMoveUpButton = nullptr, *AudioMoveDownButton = nullptr,
              *AudioStopButton = nullptr, *AudioPlayButton = nullptr;
  QMenu *AudioPopupMenu = nullptr;
  QAction *AudioCDImage1 = nullptr, *AddAudioFile1 = nullptr, *Extract3 = nullptr, *Delete4 = nullptr,
          *Burnonthefly1 = nullptr;
  CWaveOutProc *Player = nullptr;
  _Array<TOrvekAudioTrack *> PlayQueue{512};
  int32_t PlayIndex = -1;
  platform::CriticalSection PlayLock;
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
  // The question alone (unless a "to all" answer decides): Replace, Skip or Stop.
  OverwriteVerdict AskOverwrite(const QString &name, OverwriteDecision &decision);
  OverwriteVerdict OverwriteCheck(OrvekISONodeTree *target, const QString &name, OverwriteDecision &decision,
                                  OrvekISONodeObject *&existing);
  // Adds one disk path to folder after the overwrite check; false ends the
  // command. A path that cannot be read is noted in leftOut and the command goes on.
  bool AddOnePath(OrvekISONodeTree *folder, const QString &path, OverwriteDecision &decision,
                  const LeftOutCollector &leftOut);
  // Tells the user which entries an add left out, and why (nothing when it left none out).
  void ReportLeftOut(const LeftOutCollector &leftOut);
  // The list shows the folder's children anew.
  void RefreshList() override;

  // Properties, About, Help and web links, the popups' enabling rules, the
  // layout handlers and View with Notepad (property_commands.cpp).
  void BuildPropertyCommands();
  void ToolButton35Click();
  void Property1Click();
  // Sets the image's volume label: the root's name, what the saved image
  // and the Properties dialog take, and the root's text in the tree.
  void SetVolumeLabel(QString label);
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
  QString ExtractToTempFolder(OrvekISONodeObject *node) override;
  // Extracts a file node to the temp folder and starts the text viewer on it.
  void ViewWithTextViewer(OrvekISONodeObject *node) override;
  QAction *Properties2 = nullptr, *Property1 = nullptr, *Properties3 = nullptr, *ViewwithNotepadexe1 = nullptr,
          *Help1 = nullptr, *OnlineHelp1 = nullptr, *ProductSupport1 = nullptr, *HomePage1 = nullptr, *About2 = nullptr,
          *WebPage1 = nullptr;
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

  // What the dialogs and search windows ask of the window (main_window_link.cpp).
  OrvekISOControl *OpenImage() const override { return ImageControl; }
  TOrvekAudioControl *AudioImage() const override { return AudioControl; }
  bool HasSelectedItems() const override;
  TreeIcons ImageTreeIcons() const override { return {DiscIcon, FolderIcon, OpenFolderIcon}; }
  const char *TempFolderPath() const override { return TempFolder.GetData(); }
  bool ApplyMultiBoot(OrvekMultiBootImage &menu, QWidget *owner) override;
  _Array<TISOMakerSearch *> &OpenSearchForms() override { return SearchForms; }
  void BringToFront() override;
  void ShowRenamed(OrvekISONodeObject *node) override;
  void AddFolderToTree(OrvekISONodeTree *parent, OrvekISONodeTree *folder) override;
  void DragSearchResults(TISOMakerSearch *search, QWidget *view) override;
  void HoldEdits(bool free) override;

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
  QTreeWidget *ISOTreeView;
  DiskTreeWidget *DITreeView;
  QTreeView *ISOListView;
  DiskListView *DIListView;
  IsoListModel *ISOListModel;
  QTreeView *ExploreShellTree, *ExploreShellList;
  QComboBox *ExploreShellCombo;
  QFileSystemModel *ExploreFolders, *ExploreFiles;
  QStatusBar *ISOStatusBar;
  QLabel *StatusPanels[3];
  QTimer *RefreshTimer;
  // Components of the data-image commands.
  QMenu *New1, *Reopen1, *ISOViewPopupMenu, *ISOTreePopupMenu;
  QAction *New2, *Save1, *SaveAs1, *AddFiles1, *Adddirectory1, *NewFolder1, *Rename1, *Delete1, *Rename2, *Delete2,
      *SelectAll1, *View3, *LoadBootImage1, *ClearBootImage1, *SaveBootImage1;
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
  // A folder's tree item shows the pictures of its system and hidden bits.
  void SetTreeItemPictures(QTreeWidgetItem *item, const OrvekISONodeObject *folder);
  void SortListedFolder();
  void RemoveCollected(const std::vector<OrvekISONodeObject *> &nodes);
  // The local paths a drop carries and whether the first is a folder to keep.
  static QStringList DroppedPaths(const QMimeData *data, bool &firstIsFolder);
  // The folder row under a list point, null for a file row or none.
  OrvekISONodeTree *FolderRowAt(const QPoint &viewportPoint) const;
  void ExploreFolderChosen(const QString &path);
  // Enter in the path box: the folder typed, or a message that it does not exist.
  void ExploreTypedFolder(const QString &path);

  // Parses and applies a built-in language; false when it did not load.
  bool SwitchLanguage(LanguageRow *row);

  QAction *checkedLanguage_ = nullptr;
  QTreeWidgetItem *editingTreeItem_ = nullptr; // the tree item whose name is in edit
  bool recentPaused_ = false;                  // a Reopen entry adds its path itself
  OrvekISONodeObject *highlightedNode_ = nullptr;
  bool quitRequested_ = false;
  bool destroyed_ = false;
  // One Enter in the path box can activate it twice (its completer passes
  // the key on to the line edit): a missing folder is said once.
  bool typedFolderRefused_ = false;
  QString audioImagePath_; // the audio CD's file, empty for a new one
};
