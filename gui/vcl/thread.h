#pragma once
// A worker thread with the class library's contract:
// - the end handler (OnTerminate) is hooked before Start, and runs on the GUI
//   thread after Execute has returned, so a progress form learns of the end
//   only there;
// - Synchronize runs a call on the GUI thread and waits for it (called on the
//   GUI thread itself, it runs at once);
// - Terminate only sets a flag that Execute polls.
// The object must outlive its thread: WaitFor (or the destructor) joins it.
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace vcl {

class TThread {
public:
  TThread();
  virtual ~TThread();
  TThread(const TThread &) = delete;
  TThread &operator=(const TThread &) = delete;

  // Hooked before Start; runs on the GUI thread once Execute has returned.
  std::function<void()> OnTerminate;

  // Starts Execute on a new thread.
  void Start();
  // Asks Execute to stop (it polls Terminated()).
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // True from Start until Execute has returned.
  bool Running() const { return running_; }
  // Joins the thread (not from inside it).
  void WaitFor();
  // The result Execute left (what the class library calls ReturnValue).
  int ReturnValue = 0;

  // Runs call on the GUI thread and waits for it.
  static void Synchronize(const std::function<void()> &call);

protected:
  virtual void Execute() = 0;

private:
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> running_{false};
  // Lives on the GUI thread; the end handler is queued to it, and it goes
  // with this object so a late queued call finds nothing to run.
  QObject gate_;
};

} // namespace vcl
