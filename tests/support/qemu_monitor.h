#pragma once
// A PC booted from a CD image in qemu for tests that watch it: its serial
// port goes to a file, its text screen is read from video memory and keys
// are typed through the human monitor on a socket. The machine does not
// reboot: a restart ends qemu, which tests of a reboot wait for.
#include <string>
#include <vector>

namespace testsupport {

// The medium the machine boots from.
enum class BootFrom { Cd, Floppy };

class QemuMachine {
public:
  // Starts qemu-system-i386 (SeaBIOS, 64 MB, no display) booting image (a CD
  // image, or a floppy image read-only), with its files (serial log, monitor
  // socket, screen dumps) in folder. Adds a test failure when qemu cannot
  // be started or its monitor reached. extra: more qemu arguments (drives,
  // say). Without a screen the machine runs as qemu's -nographic does: boot
  // loaders then print their messages (isolinux's SAY lines) on the serial
  // port too, and Screen reads nothing.
  QemuMachine(const std::string &folder, const std::string &image, const std::vector<std::string> &extra = {},
              BootFrom from = BootFrom::Cd, bool screen = true);
  ~QemuMachine();
  QemuMachine(const QemuMachine &) = delete;
  QemuMachine &operator=(const QemuMachine &) = delete;

  // Everything the serial port received so far, without terminal control
  // sequences.
  std::string Serial() const;
  // The 25 rows of the 80-column text screen, blanks at their ends cut.
  std::vector<std::string> Screen();
  // Types a key, named as the monitor's sendkey names it ("f1", "a", "spc").
  void SendKey(const std::string &key);
  // Waits until the serial output contains text; false after seconds.
  bool WaitForSerial(const std::string &text, int seconds);
  // Waits until the screen's first rows are rows; false after seconds.
  bool WaitForScreen(const std::vector<std::string> &rows, int seconds);
  // Waits until text shows anywhere on the screen; false after seconds.
  bool WaitForScreenText(const std::string &text, int seconds);
  // Waits until qemu ended by itself; false after seconds.
  bool WaitForExit(int seconds);

private:
  // Sends one monitor command and reads up to the next prompt.
  std::string Command(const std::string &line);
  bool Exited();

  std::string folder_;
  std::string serial_;
  int pid_ = -1;
  int monitor_ = -1;
  bool exited_ = false;
};

} // namespace testsupport
