#pragma once
// TVCDTrackAddForm ("Scanning ..."): scans MPEG streams before they become
// Video CD tracks. Its worker TVCDScanThread either opens and scans a list
// of file names, adding each good stream as a track of the main window's
// Video CD image, or only scans sources taken back from an opened Video CD.
// The form closes itself when the worker ends; the creator then reads
// Result and Current to tell which item failed and why.
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TOrvekMPEGSource;
class TVCDScanThread;

class TVCDTrackAddForm : public vcl::TForm {
public:
  // Scans and adds these files (the names stay the caller's).
  TVCDTrackAddForm(QWidget *owner, const _Array<char *> &names);
  // Only scans these sources (they stay the caller's).
  TVCDTrackAddForm(QWidget *owner, const _Array<TOrvekMPEGSource *> &sources);
  ~TVCDTrackAddForm() override;

  // Starts the worker.
  void FormCreate() override;
  // Refused until the worker has ended.
  bool CloseQuery() override;
  void CancelBtnClick();
  // The worker's end handler (GUI thread).
  void ScanFinished();
  // The display step of one progress report (GUI thread).
  void ShowProgress(uint64_t total, uint64_t done);

  int Count() const { return RescanMode ? Sources.GetCount() : FileNames.GetCount(); }

  _Array<char *> FileNames{512};
  _Array<TOrvekMPEGSource *> Sources{512};
  uint8_t RescanMode = 0;
  int32_t Current = 0;
  std::atomic<uint8_t> CancelRequested{0};
  uint8_t CanClose = 1;
  // An MPEG_ result of the item at Current, or kTrackLimitReached when the
  // Video CD already held its most tracks before that file was scanned.
  int32_t Result = 0;
  static constexpr int32_t kTrackLimitReached = -1;
  // With MPEG_READ_FAILED: the system's error number of the failed read.
  int ReadError = 0;

  QLabel *fcLabel2, *TrackStatusLabel, *TrackLabel, *FilesLabel;
  QProgressBar *TrackScanGauge, *FileGauge;
  QPushButton *CancelBtn;

private:
  explicit TVCDTrackAddForm(QWidget *owner);
  void BuildControls();
  std::unique_ptr<TVCDScanThread> thread_;
};
