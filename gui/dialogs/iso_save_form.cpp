#include "gui/dialogs/iso_save_form.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <system_error>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/media/audio_control.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/container_base.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

std::function<void(int, uintptr_t, uintptr_t)> TISOSaveForm::AfterReportHook;

namespace {

// The save callback of a data image; runs on the worker, user is the thread.
int DataImageSaveCallback(void *, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto *thread = reinterpret_cast<TISOSaveThread *>(user);
  switch (code) {
  case SAVE_STAGE:
    // One stage report per file would make a save of many small files wait
    // on the GUI thread once per file; nothing is shown for them.
    return 0;
  case SAVE_RESERVE_FIXED:
  case SAVE_PLACE_FILE:
  case SAVE_LAYOUT_END:
    // Not SAVE_HANDLED: the engine places everything itself.
    return 1;
  case SAVE_PROGRESS: {
    // 64-bit, so a count of sectors times 100 cannot wrap on a large DVD image.
    const int32_t percent = b ? int32_t(uint64_t(a) * 100 / b) : 100;
    if (percent == thread->LastPercent)
      return 0;
    thread->LastPercent = percent;
    break;
  }
  default: break;
  }
  thread->Code = code;
  thread->ValueA = a;
  thread->ValueB = b;
  TISOSaveForm *form = thread->Form;
  vcl::TThread::Synchronize([form, thread] { form->ShowReport(thread->Code, thread->ValueA, thread->ValueB); });
  if (TISOSaveForm::AfterReportHook)
    TISOSaveForm::AfterReportHook(code, a, b);
  return 0;
}

// The part of a path after its last folder separator (all of it without one).
QString DisplayName(const std::string &path) {
  const QString text = QString::fromUtf8(path.c_str());
  return text.section('/', -1);
}

// The progress of an audio CD save, shown as the data image's is.
void AudioImageSaveCallback(TOrvekAudioControl *, void *user, int, uint32_t done, uint32_t total) {
  DataImageSaveCallback(nullptr, reinterpret_cast<uintptr_t>(user), SAVE_PROGRESS, done, total);
}

} // namespace

void TISOSaveThread::Execute() {
  OrvekISOControl *image = Form->ImageControl;
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  if (OrvekDIControl *disk = Form->DiskImageControl) {
    const int result = Form->OutputPath.empty() ? disk->Save(DataImageSaveCallback, self)
                                                : disk->SaveAs(Form->OutputPath.c_str(), DataImageSaveCallback, self);
    vcl::PostMessage(Form, WM_SAVE_FINISHED, uintptr_t(uint32_t(result)));
    return;
  }
  if (image == nullptr) {
    const int result = Form->AudioControl->SaveImage(Form->OutputPath.c_str(), AudioImageSaveCallback, this);
    vcl::PostMessage(Form, WM_SAVE_FINISHED, uintptr_t(uint32_t(result)));
    return;
  }
  const int result = Form->OutputPath.empty() ? image->SaveInPlace(DataImageSaveCallback, self)
                                              : image->SaveAs(Form->OutputPath.c_str(), DataImageSaveCallback, self);
  vcl::PostMessage(Form, WM_SAVE_FINISHED, uintptr_t(uint32_t(result)));
}

TISOSaveForm::TISOSaveForm(QWidget *owner, OrvekDIControl *disk, const QString &path)
    : TISOSaveForm(owner, static_cast<OrvekISOControl *>(nullptr), path) {
  ISOResult = 0;
  DIResult = 1;
  DiskImageControl = disk;
}

TISOSaveForm::TISOSaveForm(QWidget *owner, TOrvekAudioControl *audio, const QString &path)
    : TISOSaveForm(owner, static_cast<OrvekISOControl *>(nullptr), path) {
  ISOResult = 0;
  AudioResult = 1;
  AudioControl = audio;
}

TISOSaveForm::TISOSaveForm(QWidget *owner, OrvekISOControl *image, const QString &path)
    : vcl::TForm(owner), OutputPath(path.toStdString()), ImageControl(image) {
  ISOResult = 1;
  setObjectName("ISOSaveForm");
  setWindowTitle("Saving ...");
  // A dialog frame without the close box: the save cannot be stopped.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(346, 135);
  Animate1 = vcl::Named<QLabel>("Animate1");
  Animate1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(40, 40));
  NameLabel = vcl::Named<QLabel>("NameLabel");
  NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  NameLabel->setTextFormat(Qt::PlainText);
  NameLabel->setWordWrap(true);
  SaveProgressBar = vcl::Named<QProgressBar>("SaveProgressBar");
  SaveProgressBar->setRange(0, 100);
  SaveProgressBar->setValue(0);
  SaveProgressBar->setTextVisible(true);
  auto *top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(Animate1, 0, Qt::AlignTop);
  top->addWidget(NameLabel, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  layout->addLayout(top);
  layout->addStretch(1);
  layout->addWidget(SaveProgressBar);
}

TISOSaveForm::~TISOSaveForm() {
  // The form owns its worker (rather than the worker freeing itself), so a
  // form freed early still lets the save finish: reports it waits on are
  // shown while it runs out.
  if (thread_) {
    while (thread_->Running())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread_->WaitFor();
  }
}

void TISOSaveForm::FormCreate() {
  vcl::ApplyToForm(this);
  if (ImageControl == nullptr && DiskImageControl == nullptr && (AudioControl == nullptr || OutputPath.empty())) {
    // Nothing to save: the form ends as soon as it is shown.
    Finished = true;
    vcl::PostMessage(this, WM_SAVE_FINISHED, 1);
    return;
  }
  if (OutputPath.empty() && ImageControl && ImageControl->Reader && ImageControl->Reader->ReadOnly) {
    // A container that cannot be written in place is saved as a new ISO file.
    QString chosen;
    if (vcl::MainWindow() == nullptr || !vcl::MainWindow()->ExecuteISOSaveDialog(chosen)) {
      Cancelled = vcl::MainWindow() != nullptr;
      ISOResult = 1;
      SetModalResult(vcl::mrCancel);
      vcl::PostMessage(this, WM_SAVE_FINISHED, 1);
      return;
    }
    OutputPath = chosen.toStdString();
  }
  const char *openPath = ImageControl       ? ImageControl->ImagePath.GetData()
                         : DiskImageControl ? DiskImageControl->ImagePath.GetData()
                                            : nullptr;
  const std::string shown = !OutputPath.empty() ? OutputPath : (openPath ? openPath : "");
  const QString name = DisplayName(shown);
  setWindowTitle(vcl::MessageText(27, "Saving %s").replace("%s", name));
  NameLabel->setText(vcl::MessageText(28, "Now saving %s ...").replace("%s", name));
  thread_ = std::make_unique<TISOSaveThread>(this);
  try {
    thread_->Start();
  } catch (const std::system_error &) {
    thread_.reset();
    Finished = true;
    SetModalResult(vcl::mrCancel);
    // Without a worker nothing would ever end the modal loop.
    vcl::PostMessage(this, WM_SAVE_FINISHED, 1);
  }
}

void TISOSaveForm::ShowReport(int code, uintptr_t a, uintptr_t b) {
  switch (code) {
  case SAVE_PROGRESS:
    SaveProgressBar->setRange(0, int(std::min<uintptr_t>(b, INT32_MAX)));
    SaveProgressBar->setValue(int(std::min<uintptr_t>(a, INT32_MAX)));
    break;
  case SAVE_ERROR:
    // The worker waits while this is shown: the engine's reason, which names
    // the file, is not being written meanwhile.
    ShownError = int32_t(uint32_t(a));
    vcl::MessageBox(this, EngineFailureText(uint32_t(a), ImageControl ? ImageControl->LastErrorText : std::string()),
                    vcl::MessageText(2, "ERROR"));
    break;
  case SAVE_FINISHED: NameLabel->setText(vcl::MessageText(31, "Please wait, Computing CRC now ...")); break;
  case SAVE_STATUS_TEXT:
    if (a)
      NameLabel->setText(QString::fromUtf8(reinterpret_cast<const char *>(a)));
    break;
  default: break;
  }
}

void TISOSaveForm::WndProc(const vcl::UserMessageEvent &message) {
  if (message.Message != WM_SAVE_FINISHED)
    return;
  Finished = true;
  const int32_t result = int32_t(uint32_t(message.WParam));
  if (ImageControl != nullptr || (DiskImageControl == nullptr && AudioControl == nullptr))
    ISOResult = result;
  else if (DiskImageControl != nullptr)
    DIResult = result;
  else
    AudioResult = result;
  SetModalResult(result == 0 ? vcl::mrOk : vcl::mrCancel);
}
