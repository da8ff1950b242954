/*
 * Runs Execute on a platform thread, then queues OnTerminate to the GUI thread through gate_,
 * which dies with the object.
 */
#include "gui/vcl/thread.h"

#include <QCoreApplication>
#include <QThread>

#include "gui/vcl/thread_handover.h"
#include "platform/thread_start.h"

namespace vcl {

TThread::TThread() {
  if (QCoreApplication *app = QCoreApplication::instance())
    gate_.moveToThread(app->thread());
}

TThread::~TThread() { WaitFor(); }

void TThread::Start() {
  // A thread left from an earlier run is joined first; overwriting a joinable std::thread would
  // end the program.
  WaitFor();
  terminated_ = false;
  running_ = true;
  thread_ = platform::StartThread([this] {
    Execute();
    running_ = false;
    QueueToGui(&gate_, [this] {
      if (OnTerminate)
        OnTerminate();
    });
  });
}

void TThread::WaitFor() {
  // Joining from the thread itself would fail, so it is skipped there.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

void TThread::Synchronize(const std::function<void()> &call) {
  QCoreApplication *app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  RunOnGuiAndWait(call);
}

} // namespace vcl
