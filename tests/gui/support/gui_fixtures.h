#pragma once
// What the windowed program's tests open and look at: images made by peers
// and by the engine, a main window made the way the program makes it, and
// the rows its file list shows.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gui/support/scripted_ui.h"
#include "support/scratch_dir.h"

class QAbstractItemView;
class QMimeData;
class QPoint;
class QTreeWidgetItem;
class TISOMakerForm;
class CImpIDataObject;

// Texts in test failures as text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *out) { *out << '{' << list.join(", ").toStdString() << '}'; }

namespace testsupport {

// A main window with scripted answers and in-memory settings.
struct MainWindowHarness {
  MainWindowHarness();
  ~MainWindowHarness();
  ScriptedUi Ui;
  MemorySettings Store;
  TISOMakerForm *Form = nullptr;
};

// The disc in the drive whose menu entry names drive opened in h's window
// through File > Open CD/DVD Driver, its one session taken; then the
// window shown at a size that lists every row.
void OpenDiscInDrive(MainWindowHarness &h, const char *drive);

// The window shown at a size that lists every row, its modal record cleared.
void ShowForUse(MainWindowHarness &h);

// Clicks the item of View > Language that names the language (as the menu
// shows it, "German").
void ChooseLanguage(TISOMakerForm &form, const char *name);

// A drag of the rows selected in the window's list, as the list's drag
// start makes it, taken as dropped; what failed is said once the drop has
// returned.
struct ListDrag {
  TISOMakerForm &form;
  std::unique_ptr<CImpIDataObject> data;
  explicit ListDrag(TISOMakerForm &f);
  ~ListDrag();
};

// One row of the file list as shown: name, size, type, time, LBA.
struct ShownRow {
  QString Name, Size, Type, Time, Lba;
};
// Every row of the listed folder, in the order shown.
std::vector<ShownRow> ShownRows(TISOMakerForm &form);
// The names of the rows in order.
QStringList ShownNames(TISOMakerForm &form);
// The tree item of the folder at a path ("/" the root, "/a/b"); null when
// there is none.
QTreeWidgetItem *FolderItem(TISOMakerForm &form, const QString &path);
// Selects the tree item of the folder at a path.
bool ShowPath(TISOMakerForm &form, const QString &path);

// A drag passing over a view and dropped at point (in its viewport), as the
// window system delivers it; whether the view took the drop.
bool DropOn(QAbstractItemView *view, const QMimeData *data, const QPoint &point,
            Qt::KeyboardModifiers keys = Qt::NoModifier);

// The middle of the Explorer list's row named name, in its viewport.
QPoint ExplorerRowPoint(TISOMakerForm &form, const QString &name);
// The folders named like the program's temp folders directly in folder.
std::vector<std::string> TempFoldersIn(const std::string &folder);
// The non-empty lines of a drag format's bytes.
QStringList DropLines(const QByteArray &bytes);

// An mtools command (mdir, mcopy, ...) run on a floppy image; its output.
std::string Mtools(const std::string &tool, const std::string &image, const std::string &args);
// Every path mdir lists on a floppy ("/a/b.txt", folders with a trailing '/').
std::set<std::string> FatPeerPaths(const std::string &image);
// Whether fsck.fat finds nothing wrong with a floppy image.
bool FatFsckClean(const std::string &image);

// Shows a local folder in the Explorer pane as a person does (typed into its
// combo box, then Enter) and waits until its list shows that many rows.
void ShowExplorerFolder(TISOMakerForm &form, const std::string &folder, int rows);

// Folders of files from which the fixtures are made.
void FillSampleTree(const std::string &root);
// An image of FillSampleTree made by xorriso with Rock Ridge and Joliet in
// two sessions (the second adds "second.txt").
std::string MakeXorrisoTwoSessionImage(const ScratchDir &dir);
// The same tree made by genisoimage with UDF.
std::string MakeUdfImage(const ScratchDir &dir);
// The same tree added and saved by the engine.
std::string MakeEngineImage(const ScratchDir &dir);
// A CUE image whose two sessions each hold a data track labelled FIRST and SECOND.
std::string MakeTwoSessionCue(const ScratchDir &dir);
// A 1.44 MB floppy labelled PEERDISK made by mkfs.fat and mcopy: a
// lower-case 8.3 name (readme.txt), a long name (Long File Name.html, 3000
// bytes) and a folder Docs holding NOTE.TXT.
std::string MakePeerFloppy(const ScratchDir &dir);
// Extent (LBA) of every entry of the image's root directory by name, as
// isoinfo lists it (Rock Ridge names).
std::map<std::string, uint32_t> PeerRootLbas(const std::string &image);

} // namespace testsupport
