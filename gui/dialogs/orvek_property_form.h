#pragma once
// TOrvekPropertyForm ("Properties" of the open data image): the identifier
// texts of the primary and the Joliet descriptor, the file systems written,
// the ISO 9660 name level, the volume serials, sharing of equal files and
// the case of ISO 9660 names. It reads the image and the image-property
// options when created and writes both back itself on OK; Cancel changes
// nothing.
#include <array>

#include "engine/image/Torvekisoobject.h"
#include "gui/vcl/form.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TOrvekPropertyForm : public vcl::TForm {
public:
  // image: the data image whose properties are shown (the main window's).
  TOrvekPropertyForm(QWidget *owner, OrvekISOControl *image);

  void FormCreate() override;
  void ISOModeComboBoxChange();
  void SameCheckBoxClick();
  void JolietCheckBoxClick();
  void ISOCheckBoxClick();
  void RRCheckBoxClick();
  void XBDVDCheckBoxClick();
  void UDFCheckBoxClick();
  void PSPUMDCheckBoxClick();
  void SNPriCheckBoxClick();
  void KeepPriRadioButtonClick();
  void SNSVDCheckBoxClick();
  void KeepSVDNumRadioButtonClick();
  void BitBtn1Click();

  // The nine edits into their fields of block (Joliet: UCS-2 big-endian but
  // the system identifier); texts longer than a field are cut.
  void StoreIdentifiers(_VOLUME_IDENTIFIERS &block, bool joliet);
  // The fields of block into the nine edits, trailing blanks trimmed.
  void LoadIdentifiers(const _VOLUME_IDENTIFIERS &block, bool joliet);
  void EnableIdentifierEdits(bool enabled);

  _VOLUME_IDENTIFIERS PrimaryIds{};
  _VOLUME_IDENTIFIERS JolietIds{};
  int ShownIds = 0; // 0 the primary copy is in the edits, 1 the Joliet copy
  OrvekISOControl *Image;

  QTabWidget *PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3;
  QComboBox *ISOModeComboBox;
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
  QLineEdit *VolEdit, *SysIdEdit, *VolSetEdit, *PubEdit, *DataPreEdit, *AppIdEdit, *CopyrightEdit, *AbsFileEdit,
      *BibGraphEdit;
  QLabel *VolLabel, *SysIdLabel, *VolSetLabel, *PubLabel, *DataPreLabel, *AppIdLabel, *CopyrightLabel, *AbsFileLabel,
      *BibGraphLabel;
  QCheckBox *SameCheckBox;
  QCheckBox *ISOCheckBox, *XBDVDCheckBox, *PSPUMDCheckBox, *JolietCheckBox, *UDFCheckBox, *RRCheckBox;
  QLabel *JolietNoteLabel, *UDFNoteLabel;
  QRadioButton *ISOLeve1RadioButton, *ISOLevel2RadioButton, *V2RadioButton;
  QCheckBox *SNPriCheckBox, *SNSVDCheckBox;
  QRadioButton *KeepPriRadioButton, *KeepPriNumRadioButton, *KeepSVDRadioButton, *KeepSVDNumRadioButton;
  QDoubleSpinBox *SNPriValueSpinEdit, *SNSVDValueSpinEdit;
  QCheckBox *OnceAllocCheckBox;
  QLabel *OnceAllocNoteLabel, *CaseNoteLabel, *LongNamesNoteLabel;
  QRadioButton *CapitalRadioButton, *KRadioButton, *LCRadioButton;
  QPushButton *BitBtn1, *BitBtn2;

private:
  // The nine edits in block order.
  std::array<QLineEdit *, 9> Edits() const {
    return {VolEdit, SysIdEdit, VolSetEdit, PubEdit, DataPreEdit, AppIdEdit, CopyrightEdit, AbsFileEdit, BibGraphEdit};
  }
  void BuildControls();
};
