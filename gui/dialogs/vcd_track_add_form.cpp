/*
 * Runs the MPEG scan of TVCDTrackAddForm on a worker thread and shows its progress. FormCreate
 * starts TVCDScanThread. The worker reads the form's lists, writes Current, Result and ReadError,
 * and checks CancelRequested; each progress report reaches the GUI thread through Synchronize into
 * ShowProgress. When Execute returns, OnTerminate runs ScanFinished, which allows the close and
 * ends the modal loop. If the form is freed first, the destructor cancels the scan and processes
 * events until the worker stops.
 */
#include "gui/dialogs/vcd_track_add_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/mpeg_source.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/components.h"
#include "gui/vcl/thread.h"

// The worker keeps only the form pointer and two progress counters. Everything it finds is written
// into the form's public fields.
class TVCDScanThread : public vcl::TThread {
public:
  explicit TVCDScanThread(TVCDTrackAddForm *form) : form_(form) {}
  // Waiting here keeps the worker from outliving the form it reads and writes.
  ~TVCDScanThread() override { WaitFor(); }

protected:
  void Execute() override {
    if (form_->RescanMode)
      RescanSources();
    else
      ScanFiles();
  }

private:
  // This is the engine's scan callback. UserData carries the thread; a progress report gives a as
  // the total and b as the amount done. The return value tells the scan whether Cancel was
  // pressed: 1 after Cancel, else 0.
  static int ScanCallback(TOrvekVCDObject *object, int code, uintptr_t a, uintptr_t b) {
    auto *self = static_cast<TVCDScanThread *>(object->UserData);
    if (code == MPEG_SCAN_PROGRESS) {
      self->total_ = a;
      self->done_ = b;
      self->ShowProgress();
    }
    return self->form_->CancelRequested ? 1 : 0;
  }
  void ShowProgress() {
    // The counters are copied into locals, so the GUI step shows the numbers of this report even
    // if the atomics change before it runs.
    const uint64_t total = total_, done = done_;
    Synchronize([this, total, done] { form_->ShowProgress(total, done); });
  }
  int ScanOne(TOrvekMPEGSource *source) {
    // The callback and the thread pointer are set only for the length of one scan and cleared
    // after it, so the source holds no pointer to this thread.
    source->Callback = ScanCallback;
    source->UserData = this;
    const int result = source->Scan();
    source->Callback = nullptr;
    source->UserData = nullptr;
    return result;
  }
  void ScanFiles() {
    // Null when there is no main window or its open image is not a Video CD control.
    auto *image = vcl::MainWindow() ? dynamic_cast<TOrvekVCDControl *>(vcl::MainWindow()->OpenImage()) : nullptr;
    for (int i = 0; i < form_->FileNames.GetCount() && !form_->CancelRequested; ++i) {
      form_->Current = i;
      // A disc full of tracks takes no more: the file is not even scanned,
      // and the window says which files were left out.
      if (image && image->Tracks.GetCount() >= TOrvekVCDControl::kMaxTracks) {
        form_->Result = TVCDTrackAddForm::kTrackLimitReached;
        break;
      }
      // The track gauge restarts from zero for each file.
      done_ = 0;
      ShowProgress();
      auto *source = new TOrvekMPEGSource;
      // Each step writes its code into Result, so after a stop Result holds the code that ended
      // the run, for the item at Current.
      form_->Result = source->OpenFile(form_->FileNames[i]);
      if (form_->Result == MPEG_OK)
        form_->Result = ScanOne(source);
      // A source that became a track is kept and not freed here. Any other outcome records the
      // read error, frees the source and ends the loop.
      if (form_->Result == MPEG_OK && image && image->AddTrack(source) >= 0)
        continue;
      form_->ReadError = source->ReadError;
      delete source;
      break;
    }
  }
  // The rescan works on the caller's sources: nothing is added or freed, and the first scan that
  // does not return MPEG_OK ends the run.
  void RescanSources() {
    for (int i = 0; i < form_->Sources.GetCount() && !form_->CancelRequested; ++i) {
      form_->Current = i;
      done_ = 0;
      ShowProgress();
      form_->Result = ScanOne(form_->Sources[i]);
      if (form_->Result != MPEG_OK)
        break;
    }
  }

  TVCDTrackAddForm *form_;
  // Starting at 100 gives a report made before the first callback a range of 0..100 and an empty
  // gauge.
  std::atomic<uint64_t> total_{100};
  std::atomic<uint64_t> done_{0};
};

TVCDTrackAddForm::TVCDTrackAddForm(QWidget *owner) : vcl::TForm(owner) { BuildControls(); }

TVCDTrackAddForm::TVCDTrackAddForm(QWidget *owner, const _Array<char *> &names) : TVCDTrackAddForm(owner) {
  for (int i = 0; i < names.GetCount(); ++i)
    FileNames.Add(names[i]);
}

TVCDTrackAddForm::TVCDTrackAddForm(QWidget *owner, const _Array<TOrvekMPEGSource *> &sources)
    : TVCDTrackAddForm(owner) {
  for (int i = 0; i < sources.GetCount(); ++i)
    Sources.Add(sources[i]);
  // RescanMode selects Sources instead of FileNames in Execute, Count and the status text.
  RescanMode = 1;
}

TVCDTrackAddForm::~TVCDTrackAddForm() {
  // A creator that frees the form early cancels the scan and serves the
  // worker's pending display steps until it has ended.
  if (thread_) {
    CancelRequested = 1;
    // Events are processed while waiting, so the worker's pending Synchronize steps are served and
    // the worker can reach its end.
    while (thread_->Running())
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    thread_.reset();
  }
}

void TVCDTrackAddForm::BuildControls() {
  // Fixed English texts: this dialog is not translated.
  setObjectName("VCDTrackAddForm");
  setWindowTitle("Scanning ...");
  fcLabel2 = vcl::Named<QLabel>("fcLabel2", "Status:");
  TrackStatusLabel = vcl::Named<QLabel>("TrackStatusLabel");
  TrackStatusLabel->setTextFormat(Qt::PlainText);
  TrackStatusLabel->setMinimumWidth(360);
  TrackLabel = vcl::Named<QLabel>("TrackLabel", "Current:");
  TrackScanGauge = vcl::Named<QProgressBar>("TrackScanGauge");
  FilesLabel = vcl::Named<QLabel>("FilesLabel", "1/1 File(s)");
  FileGauge = vcl::Named<QProgressBar>("FileGauge");
  // Both gauges show 0..100 until the first report sets the real ranges.
  for (QProgressBar *gauge : {TrackScanGauge, FileGauge}) {
    gauge->setRange(0, 100);
    gauge->setValue(0);
  }
  CancelBtn = vcl::Named<QPushButton>("CancelBtn", "Cancel");
  // Not auto-default, so Enter does not cancel the scan.
  CancelBtn->setAutoDefault(false);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->addWidget(fcLabel2, 0, 0);
  grid->addWidget(TrackStatusLabel, 0, 1);
  grid->addWidget(TrackLabel, 1, 0);
  grid->addWidget(TrackScanGauge, 1, 1);
  grid->addWidget(FilesLabel, 2, 0);
  grid->addWidget(FileGauge, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CancelBtn);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(488, 171);
}

void TVCDTrackAddForm::FormCreate() {
  // CanClose stays 0 while the worker runs, so CloseQuery refuses the close box until ScanFinished
  // sets it back to 1.
  CanClose = 0;
  thread_ = std::make_unique<TVCDScanThread>(this);
  // OnTerminate is set before Start, so even a scan that ends at once still reaches ScanFinished.
  thread_->OnTerminate = [this] { ScanFinished(); };
  thread_->Start();
}

bool TVCDTrackAddForm::CloseQuery() { return CanClose == 1; }

// Only raises the flag. The worker notices it at its next callback or loop test, and the form then
// closes through ScanFinished.
void TVCDTrackAddForm::CancelBtnClick() { CancelRequested = 1; }

void TVCDTrackAddForm::ScanFinished() {
  CanClose = 1;
  SetModalResult(vcl::mrOk);
}

void TVCDTrackAddForm::ShowProgress(uint64_t total, uint64_t done) {
  // Gauges take ints: large streams are shown in proportion.
  const int max = total > uint64_t(INT32_MAX) ? 1000000 : int(total);
  const int pos = total > uint64_t(INT32_MAX) ? int(done * 1000000 / total) : int(std::min(done, total));
  TrackScanGauge->setRange(0, max);
  TrackScanGauge->setValue(pos);
  // Current is the index of the item being scanned, so the count shows how many came before it.
  // For example, the third of five files reads "2/5 file(s)".
  FilesLabel->setText(QString("%1/%2 file(s)").arg(Current).arg(Count()));
  FileGauge->setRange(0, Count());
  FileGauge->setValue(Current);
  // A rescan has no file names, so it shows the track number counted from 1. The bound check keeps
  // Current from indexing past FileNames.
  if (RescanMode)
    TrackStatusLabel->setText(QString("Scanning track %1").arg(Current + 1));
  else if (Current < FileNames.GetCount())
    TrackStatusLabel->setText(QString("Scanning %1").arg(QString::fromUtf8(FileNames[Current])));
}
