#include "gui/vcl/thread_handover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vcl {

namespace {
// Every hand-over is a release read-modify-write of this counter, so an
// acquiring read orders after all of them, whichever thread sent them.
std::atomic<uint64_t> handovers{0};

QEvent::Type CallEventType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// A call for the GUI thread, with the object whose life bounds it.
class CallEvent : public QEvent {
public:
  CallEvent(QObject *context, std::function<void()> call)
      : QEvent(CallEventType()), context_(context), call_(std::move(call)) {}
  void Run() {
    if (context_)
      call_();
  }

private:
  QPointer<QObject> context_;
  std::function<void()> call_;
};

// Receives every queued call on the GUI thread. Our own object rather than
// the context, so that the hand-over is taken before Qt's delivery reads
// anything that the sending thread made.
class CallGate : public QObject {
protected:
  bool event(QEvent *event) override {
    TakeOver();
    if (event->type() != CallEventType())
      return QObject::event(event);
    static_cast<CallEvent *>(event)->Run();
    return true;
  }
};

CallGate &Gate() {
  // Never destroyed: a worker may still queue a call while the program ends.
  static CallGate *const gate = [] {
    auto *made = new CallGate;
    if (QCoreApplication *app = QCoreApplication::instance())
      made->moveToThread(app->thread());
    return made;
  }();
  return *gate;
}

} // namespace

void HandOver() { handovers.fetch_add(1, std::memory_order_release); }

void TakeOver() { (void)handovers.load(std::memory_order_acquire); }

void QueueToGui(QObject *context, std::function<void()> call) {
  auto *event = new CallEvent(context, std::move(call));
  CallGate &gate = Gate();
  HandOver();
  QCoreApplication::postEvent(&gate, event);
}

void RunOnGuiAndWait(const std::function<void()> &call) {
  std::mutex mutex; // guards ended
  std::condition_variable wake;
  bool ended = false;
  QueueToGui(&Gate(), [&] {
    call();
    // Told under the lock, so the caller cannot go (and take these with it)
    // before the notice is given.
    std::lock_guard<std::mutex> hold(mutex);
    ended = true;
    wake.notify_one();
  });
  std::unique_lock<std::mutex> hold(mutex);
  wake.wait(hold, [&] { return ended; });
}

} // namespace vcl
