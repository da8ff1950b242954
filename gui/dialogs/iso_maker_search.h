#pragma once
// TISOMakerSearch ("Search ..."): the modeless search window over a folder of
// the open data image. Names with wildcards, a text inside files and a date
// window are looked for by a worker thread that adds result rows on the GUI
// thread; the rows can be opened, viewed, extracted, renamed, deleted and
// dragged onto the main window's image or out of the program.
// Each window lists itself in the main window's SearchForms and frees itself
// when closed. While any search runs, the main window's image views and
// commands are disabled, so the tree the worker walks cannot change under it.
#include <QTreeWidgetItem>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/image/growable_array.h"
#include "gui/vcl/image_list.h"
#include "gui/vcl/form.h"
#include "gui/vcl/thread.h"

class OrvekISONodeObject;
class OrvekISONodeTree;
class QAction;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class TISOMakerSearch;
class TISOSearchThread;

// A result row: the node it shows, ordered folders first, then by the
// list's sort column.
class SearchResultItem : public QTreeWidgetItem {
public:
  SearchResultItem(OrvekISONodeObject *node, const QStringList &texts) : QTreeWidgetItem(texts), Node(node) {}
  bool operator<(const QTreeWidgetItem &other) const override;
  OrvekISONodeObject *Node;
};

class TISOMakerSearch : public vcl::TForm {
public:
  // folder: the folder to search (a node of the main window's image).
  TISOMakerSearch(QWidget *owner, OrvekISONodeTree *folder);
  ~TISOMakerSearch() override;

  void FormCreate() override;
  // Refused while a search runs.
  bool CloseQuery() override;
  void SetExpanded(bool expanded);
  void BrowserBitBtnClick();
  void StartBtnClick();
  void StopBtnClick();
  void ResetBtnClick();
  // The end of the worker, on the GUI thread.
  void SearchDone();

  void ISOSearchPopupMenuPopup();
  void Opencontainedfolder1Click();
  void View1Click();
  void ViewasNotepadexe1Click();
  void Extract1Click();
  void Rename1Click();
  void Delete1Click();
  void SelectAll1Click();
  void ISOSearchListViewColumnClick(int column);
  // The end of a row's label edit; false when the name was refused.
  bool ISOSearchListViewEdited(SearchResultItem *row, const QString &text);

  // A drag of the selected rows starts (the list's drag start).
  void ISOSearchListViewMouseMove();
  // Extracts the selected rows' nodes of window into folder through the
  // progress dialog and lists their names; what failed, named (empty when
  // nothing did), for the caller to say once the drag is over. agree, when
  // given, is asked first: it may leave nodes out and sets whether what
  // stands is replaced; false from it extracts nothing.
  using AgreeToExtract = std::function<bool(_Array<OrvekISONodeObject *> &nodes, uint8_t &overwrite)>;
  static QString ExtractSearchResultsToFolder(TISOMakerSearch *window, const char *folder, QStringList &names,
                                              const AgreeToExtract &agree = {});
  // The selected rows of window dropped onto the image folder target:
  // copied there, and with move taken away from where they were.
  static void DropSearchResults(TISOMakerSearch *window, OrvekISONodeTree *target, bool move);

  // Drops the rows that show node (unless this window is deleting them
  // itself) and, for a folder, every row of a node inside it. With ownRows
  // false nothing is done for a file and a folder's own rows stay.
  static void RemoveSearchResultsOf(TISOMakerSearch *window, OrvekISONodeObject *node, bool ownRows);

  // True while a search of any window runs.
  static bool AnySearchRunning();

  // The rows, in list order.
  QList<SearchResultItem *> Rows() const;
  QList<SearchResultItem *> SelectedRows() const;
  // The worker runs (from Start until its end has been handled).
  bool Running() const;

  OrvekISONodeTree *StartFolder;
  bool Expanded = true;
  std::atomic<uint8_t> Searching{0};
  bool Deleting = false;

  QWidget *MainPanel, *LVPanel;
  QLineEdit *ISOSearchPath, *NameEdit, *TextEdit;
  QLabel *PathLabel, *NameLabel, *TextLabel;
  QPushButton *BrowserBitBtn, *StartBtn, *StopBtn, *ResetBtn;
  QTabWidget *MainPageControl;
  QWidget *TabSheet1;
  QCheckBox *AfterCheckBox, *BeforeCheckBox, *SubFoldCheckBox;
  QDateTimeEdit *AfterDate, *BeforeDate;
  QProgressBar *FindAnimate;
  QTreeWidget *ISOSearchListView;
  QStatusBar *SearchStatusBar;
  QLabel *SearchStatusText;
  QMenu *ISOSearchPopupMenu;
  QAction *Opencontainedfolder1, *Extract1, *View1, *ViewasNotepadexe1, *Rename1, *Delete1, *SelectAll1;
  ImageList ISOSearchLVImageList;

private:
  void BuildControls();
  void ClearResults();
  // A row for node found in the folder at location (GUI thread).
  void AddResultRow(OrvekISONodeObject *node, const QString &location);
  void ShowFolderStatus(const QString &path);
  // Disables or enables the main window's editing while searches run.
  static void HoldMainWindowEdits();

  friend class TISOSearchThread;
  std::unique_ptr<TISOSearchThread> thread_;
  bool busy_ = false; // from Start until the worker's end was handled
  SearchResultItem *editing_ = nullptr;
  int sortColumn_ = -1;
  bool ascending_ = true;
};

// The worker of one search: reads the inputs, walks the folders depth
// first and hands each match to the window.
class TISOSearchThread : public vcl::TThread {
public:
  explicit TISOSearchThread(TISOMakerSearch *form);

  TISOMakerSearch *Form;
  int64_t Before = 0, After = 0; // seconds since 1970 (UTC fields); 0 no bound
  bool HasBefore = false, HasAfter = false;
  std::string NamePattern, FindText;
  bool IncludeSubfolders = true;
  QString SearchingText, DirectoryText;

protected:
  void Execute() override;

private:
  void ReadInputs();
  void SearchFolder(OrvekISONodeTree *start);
  bool Matches(OrvekISONodeObject *child) const;
};
