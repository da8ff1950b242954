// Burns an image file from the burn dialog (offscreen) onto the first
// emulated drive of ORVEK_DRIVES and waits for the end: the whole road a
// user's burn takes, burn thread and read-ahead cache included. Prints the
// burn's own time, from the click on Burn to the dialog's end of the run,
// without what loading Qt and finding the drives cost before it ("burn
// SECONDS s"). Used by burn_cache.sh against cat.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/device/drive_list.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/vcl/form.h"
#include "gui/vcl/ui_script.h"

namespace {

// Nobody sits at the bench: the dialog's closing box is answered OK and
// shown on standard error.
class Unattended : public vcl::UiScript {
public:
  int AnswerMessageBox(const vcl::MessageBoxCall &call) override {
    std::fprintf(stderr, "%s: %s\n", call.Caption.toUtf8().constData(), call.Text.toUtf8().constData());
    return vcl::IDOK;
  }
  int AnswerModal(QDialog *) override { return vcl::mrCancel; }
  QString AnswerFileDialog(const vcl::FileDialogCall &) override { return {}; }
  bool OpenDocument(const QString &) override { return true; }
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvek-burn-bench IMAGE\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Unattended script;
  vcl::SetScript(&script);
  InitDeviceLayer();
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
  form->ISONameEdit->setText(QString::fromLocal8Bit(argv[1]));
  form->DriverComboBoxChange();
  form->SpeedComboBox->setCurrentIndex(0);
  const auto clicked = std::chrono::steady_clock::now();
  form->BurnBitBtnClick();
  if (form->Idle) {
    std::fprintf(stderr, "the burn did not start\n");
    return 1;
  }
  // Waits in an event loop, as the program does: the burn thread's status
  // calls block until this thread runs them, so a loop that sleeps between
  // passes would hold up every chunk and time the sleep instead of the burn.
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (form->Idle)
      loop.quit();
  });
  check.start(5);
  if (!form->Idle)
    loop.exec();
  const std::chrono::duration<double> burn = std::chrono::steady_clock::now() - clicked;
  const int result = form->EndedThread ? int(form->EndedThread->Result) : -1;
  std::printf("result %d\nburn %.3f s\n", result, burn.count());
  form.reset();
  ShutdownDeviceLayer();
  return result == 0 ? 0 : 1;
}
