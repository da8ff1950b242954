#pragma once
// TISOBurnCDForm ("ISOBurnCDForm"): the modal dialog that burns an image
// file or the open image onto a recordable CD or DVD and erases rewritable
// discs. It lists the writers, shows the state of the disc in the chosen
// one with its write speeds, gathers the options and runs one TBurnThread
// at a time, showing its progress and result.
#include <cstdint>

#include "gui/burn/burn_form_base.h"

class QLineEdit;
class QRadioButton;
class QToolButton;

class TISOBurnCDForm : public TBurnFormBase {
public:
  // An image file chosen in the dialog.
  explicit TISOBurnCDForm(QWidget *owner);
  // burnCurrentImage 1: the image open in the main window.
  TISOBurnCDForm(QWidget *owner, uint8_t burnCurrentImage);

  // Heights of the idle dialog and of a running one (status and gauge shown).
  static constexpr int kIdleHeight = 304;
  static constexpr int kRunningHeight = 361;

  void FormCreate() override;
  void DriverComboBoxChange() override;
  void BrowserBtnClick();

  // Components (objectName = the name here).
  QGroupBox *GroupBox2;
  QLineEdit *ISONameEdit;
  QToolButton *BrowserBtn;
  QGroupBox *GroupBox4;
  QRadioButton *Mode1Btn;
  QRadioButton *Mode2Btn;

  // Fields behind the components.
  uint8_t BurnCurrentImage = 0;
  uint8_t CanContinueMultisession = 0;
  // The disc in the chosen writer holds data (as last refreshed): Erase and
  // a burn that overwrites it ask first.
  uint8_t DiscHoldsData = 0;

protected:
  std::unique_ptr<TBurnThreadBase> MakeThread(uint8_t eraseFlag) override;
  void ShowDisc(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info) override;
  void ShowSource() override;
  bool MayBurn() override;
  bool MayErase() override;
  void EnableOwnInputs(bool on) override;
  void TellErased() override;

private:
  // True when the disc holds no data or the user agrees to lose it.
  bool DataMayGo(int id, const char *question);
};
