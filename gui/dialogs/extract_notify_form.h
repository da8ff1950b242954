#pragma once
// TISOExtractNotifyForm ("Extracting ..."): the progress dialog of an
// extraction. Its worker TISOExtractThread extracts a list of data-image
// nodes, disk-image objects or audio tracks one after the other into a
// folder, showing the item being written and its progress. Data-image nodes
// and disk-image objects go on past an item that fails, until a full disk
// or the user cancels (the Cancel button, Escape or a close request set the
// source object's cancel flag); audio tracks stop on the first error. After
// ShowModal the creator reads ISOResult, DIResult or AudioResult: 0 when
// everything was extracted or the run was cancelled, else the code of the
// first item that failed; Failures and NotTried then say what is missing.
#include <cstdint>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class OrvekISOControl;
class OrvekISONodeObject;
class OrvekDIControl;
class OrvekDIObject;
class TOrvekAudioControl;
class TOrvekAudioTrack;
class CopyAnimation;
class QLabel;
class QProgressBar;
class QPushButton;
class TISOExtractThread;

class TISOExtractNotifyForm : public vcl::TForm {
public:
  TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite,
                        const _Array<OrvekISONodeObject *> &nodes);
  TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite, const _Array<OrvekDIObject *> &objects);
  TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite, const _Array<TOrvekAudioTrack *> &tracks,
                        uint8_t mp3);
  ~TISOExtractNotifyForm() override;

  // Translates, clears the cancel flag and starts the worker (with no items
  // the form ends at once with mrOk).
  void FormCreate() override;
  // Refuses while the worker runs, and cancels it instead.
  bool CloseQuery() override;
  // Clears the source object's cancel flag.
  void FormDestroy();
  void CancelBitBtnClick();
  // OnTerminate of the worker, on the GUI thread.
  void ExtractFinished();
  // The display step of one progress report (GUI thread): a new item when
  // done is 0, then the bytes (or sectors) written of it.
  void ShowProgress(const QString &name, uint64_t size, uint64_t done);

  // The source object's cancel flag, whichever kind the run is.
  bool CancelFlag() const;
  void SetCancelFlag(uint8_t value);

  // A test seam: when set, called on the worker thread with every progress
  // report before it is shown (a test holds the worker here).
  static std::function<void(const char *name, uint64_t done)> ProgressHook;

  _bufferPtr<char> TargetFolder;
  uint8_t Overwrite = 0;
  _Array<OrvekISONodeObject *> NodeList{512};
  OrvekISOControl *SourceImage = nullptr;
  int32_t ISOResult = 0;
  _Array<OrvekDIObject *> DIObjectList{512};
  OrvekDIControl *SourceDIControl = nullptr;
  int32_t DIResult = 0;
  _Array<TOrvekAudioTrack *> TrackList{512};
  TOrvekAudioControl *SourceAudioControl = nullptr;
  int32_t AudioResult = 0;
  std::string AudioFailure; // the failed track's source and why it could not be read; empty for other failures
  uint8_t UseMP3 = 0;
  TISOExtractThread *Worker = nullptr;

  // An item of nodes or disk-image objects that was not extracted: its path
  // in the image, its code, and the engine's words on what failed (for a
  // folder, one line for each entry of it that failed); the words may be
  // empty.
  struct ItemFailure {
    std::string Path;
    int32_t Code = 0;
    std::string Reason;
  };
  std::vector<ItemFailure> Failures;
  // The paths of the items a full disk kept from being tried.
  std::vector<std::string> NotTried;

  CopyAnimation *Animate1;
  QLabel *NameLabel;
  QProgressBar *ExtractProgressBar;
  QPushButton *CancelBitBtn;

private:
  explicit TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite);
  void BuildControls();
  // The worker object; it outlives its thread's end handler, and the form
  // joins it when destroyed.
  std::unique_ptr<TISOExtractThread> thread_;
};
