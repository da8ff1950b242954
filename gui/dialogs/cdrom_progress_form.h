#pragma once
// TISOCDRomProgressForm: the progress of reading a disc into an image. It
// starts the read thread when it is created, shows the gauge, takes the
// Cancel click, and closes only once the thread has ended.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "gui/vcl/form.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TCDReadThread;
class TISOMakeFromCDRomForm;
struct _CDC_HANDLE1;

class TISOCDRomProgressForm : public vcl::TForm {
public:
  TISOCDRomProgressForm(QWidget *owner, TISOMakeFromCDRomForm *source);
  ~TISOCDRomProgressForm() override;

  void FormCreate() override;
  bool CloseQuery() override { return Finished != 0; }
  void CancelBitBtnClick();
  void ThreadTerminated();
  // The track chooser over the thread's tracks; true with the choice stored
  // in the thread.
  bool ChooseTrack();
  // The message for a read that failed: its result code's, and for sectors
  // that stayed unreadable, which they were.
  QString ResultText() const;
  // What a read that went well left out of its image, for the user to
  // know; empty when nothing.
  QString NoteText() const;

protected:
  // Esc answers the Cancel button while the read runs.
  void reject() override;

public:
  TISOMakeFromCDRomForm *SourceForm;
  _CDC_HANDLE1 *Drive = nullptr;
  std::atomic<int> ResultCode{0};
  uint32_t MaxTransfer = 0;
  int Format = 0; // 0 ISO, 1 BIN/CUE, 2 NRG
  std::atomic<uint8_t> Cancelled{0};
  uint8_t Finished = 0;
  std::string OutputPath;
  // Owned here: the thread is joined when the form goes.
  std::unique_ptr<TCDReadThread> Thread;

  QLabel *Animate1;
  QProgressBar *ExtractProgressBar;
  QPushButton *CancelBitBtn;
};

// The message the caller shows for a read's non-zero result code.
QString CDReadResultText(int code);
