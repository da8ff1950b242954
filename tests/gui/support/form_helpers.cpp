#include "gui/support/form_helpers.h"

#include "gui/dialogs/iso_save_form.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui/dialogs/convert_progress_form.h"
#include "gui/vcl/form.h"

namespace testsupport {

QString ShotPath(const QString &file) {
  const char *bin = std::getenv("ORVEK_BIN_DIR");
  return QString::fromUtf8(bin && *bin ? bin : ".") + "/" + file;
}

void SaveShot(QWidget *form, const char *file, bool keepShown) {
  form->show();
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(form->grab().save(ShotPath(file))) << file;
  if (!keepShown)
    form->hide();
}

int WaitForModalResult(QDialog *dialog) {
  auto *form = dynamic_cast<vcl::TForm *>(dialog);
  EXPECT_NE(form, nullptr);
  // Not a time limit on the work: a hung worker must fail, not stall the suite.
  QDeadlineTimer deadline(120000);
  while (form && form->GetModalResult() == vcl::mrNone && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_NE(form ? form->GetModalResult() : 1, vcl::mrNone) << "the form never ended";
  return vcl::mrNone;
}

} // namespace testsupport

namespace testsupport {

void WorkerGate::Arrive() {
  std::unique_lock<std::mutex> hold(lock_);
  if (arrived_)
    return;
  arrived_ = true;
  changed_.notify_all();
  changed_.wait(hold, [this] { return released_; });
}

bool WorkerGate::Arrived() {
  std::lock_guard<std::mutex> hold(lock_);
  return arrived_;
}

void WorkerGate::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  released_ = true;
  changed_.notify_all();
}

void WorkerGate::WaitUntilArrived() {
  QDeadlineTimer deadline(120000);
  while (!Arrived() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(Arrived()) << "the worker never reached the gate";
}

int RunSaveToEnd(QDialog *dialog) {
  auto *form = dynamic_cast<TISOSaveForm *>(dialog);
  EXPECT_NE(form, nullptr);
  if (form == nullptr)
    return vcl::mrCancel;
  while (!form->Finished)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  return form->GetModalResult();
}

} // namespace testsupport

namespace testsupport {

ConvertProgressHold::ConvertProgressHold(int64_t position) {
  TISOConvertProgressForm::ProgressHook = [this, position](int64_t at) {
    if (at == position)
      Gate.Arrive();
  };
}

ConvertProgressHold::~ConvertProgressHold() { TISOConvertProgressForm::ProgressHook = nullptr; }

} // namespace testsupport
