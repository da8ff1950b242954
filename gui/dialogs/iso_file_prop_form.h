#pragma once
// TISOFilePropForm ("Properties" of the items selected in the main window):
// name, type, location, size, size on disk, what a selection contains and
// the date, with a Hide box whose OK sets or clears the hidden attribute of
// every selected item (grayed: several states, left as they are). Items are
// either data-image nodes or disk-image objects.
#include <QString>

#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class OrvekDIObject;
class OrvekISONodeObject;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

// What a selection holds, through its folders: files, folders, the bytes
// and the bytes rounded up to whole units on disc.
struct SelectionTotals {
  int Files = 0;
  int Folders = 0;
  uint64_t Size = 0;
  uint64_t SizeOnDisk = 0;
};
SelectionTotals TotalsOf(const _Array<OrvekISONodeObject *> &nodes);
SelectionTotals TotalsOf(const _Array<OrvekDIObject *> &objects);
// "1.5 KB (1,536 bytes)": the size in its largest unit below 1024 of it,
// then the exact count; bytes is the word for bytes.
QString DescribeSize(uint64_t size, const QString &bytes);

class TISOFilePropForm : public vcl::TForm {
public:
  TISOFilePropForm(QWidget *owner, const _Array<OrvekISONodeObject *> &nodes);
  TISOFilePropForm(QWidget *owner, const _Array<OrvekDIObject *> &objects);

  // Translates and fills the page from the items.
  void FormCreate() override;
  // Writes the hidden state back and closes with OK.
  void OkBtnClick();

  uint8_t ForImageNodes = 1;
  _Array<OrvekISONodeObject *> Nodes{512};
  _Array<OrvekDIObject *> Objects{512};

  QTabWidget *PageControl1;
  QWidget *TabSheet1;
  QLabel *ObjImage, *NameLabel, *TypefcLabel, *LocationLabel, *SizeLabel, *SizeOnLabel, *ContainsLabel, *CreatedLabel,
      *ModifiedLablel, *AccessLabel;
  QLabel *TypeCaption, *LocationCaption, *SizeCaption, *SizeOnCaption, *ContainsCaption, *CreatedCaption,
      *ModifiedCaption, *AccessCaption, *AttributeCaption;
  QCheckBox *HideCheckBox;
  // Hidden: texts the page is filled with, translated with the form.
  QLabel *FolderText, *CountsFormatText, *BytesText;
  QPushButton *OkBtn, *BitBtn2;

private:
  void BuildControls();
  void FillFromNodes();
  void FillFromObjects();
  // What the page shows of the first selected item, of either kind.
  struct FirstItem {
    QString Name;
    bool Folder = false;
    QString LocalPath; // where its data lies on disk, when it does
    QString Location;  // its folder's path, "\\" at the root
    bool AtRoot = false;
    QString Date;
  };
  void Fill(const FirstItem &first, int count, int hiddenCount, const SelectionTotals &totals);
};
