/*
 * Starts qemu-system-i386 as a child process, with its serial port written to a file and its
 * monitor on a Unix socket, and drives it. Command writes a monitor line and reads up to the
 * prompt. Screen dumps text-mode video memory through pmemsave, and SendKey goes through Command
 * too. The WaitFor methods poll the serial log, the screen or the process. Exited reaps the child
 * and remembers that it ended. The destructor closes the socket and kills a qemu that still runs.
 * When the monitor was never reached, Command and everything built on it return empty.
 */
#include "support/qemu_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/qemu_boot.h"
#include "support/scratch_dir.h"

// Passed to posix_spawnp so that qemu inherits the test's environment.
extern char **environ;

namespace testsupport {

namespace {

// The prompt marks the end of each monitor answer.
constexpr const char *kPrompt = "(qemu) ";
constexpr int kColumns = 80;
constexpr int kRows = 25;

using Clock = std::chrono::steady_clock;

// Polls done every 100 ms until it answers true or seconds pass.
template <typename Done> bool PollFor(int seconds, Done done) {
  // done is checked before the deadline, so a zero-second wait still checks once.
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (true) {
    if (done())
      return true;
    if (Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

} // namespace

QemuMachine::QemuMachine(const std::string &folder, const std::string &image, const std::vector<std::string> &extra,
                         BootFrom from, bool screen)
    : folder_(folder), serial_(folder + "/serial.log") {
  // Empties the log, so text from an earlier machine in the same folder is not read.
  WriteWholeFile(serial_, "");
  const std::string socketPath = folder + "/monitor.sock";
  // wait=off keeps qemu from stopping until a client connects. The debug-exit port at 0xf4 is the
  // one the boot programs write to.
  std::vector<std::string> args = {"qemu-system-i386",
                                   "-m",
                                   "64",
                                   "-no-reboot",
                                   "-serial",
                                   "file:" + serial_,
                                   "-monitor",
                                   "unix:" + socketPath + ",server=on,wait=off",
                                   "-device",
                                   "isa-debug-exit,iobase=0xf4,iosize=0x04",
                                   "-net",
                                   "none"};
  if (screen)
    args.insert(args.end(), {"-display", "none", "-vga", "std"});
  else
    args.push_back("-nographic");
  if (from == BootFrom::Cd)
    args.insert(args.end(), {"-cdrom", image, "-boot", "d"});
  else
    args.insert(args.end(), {"-drive", "file=" + image + ",if=floppy,format=raw,readonly=on", "-boot", "a"});
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char *> argv;
  // argv points into args, which lives until the spawn returns.
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "qemu-system-i386 could not be started";
    return;
  }
  pid_ = pid;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating zero, hence >=.
  if (socketPath.size() >= sizeof address.sun_path) {
    ADD_FAILURE() << "monitor socket path too long: " << socketPath;
    return;
  }
  std::strcpy(address.sun_path, socketPath.c_str());
  // Tries to connect every 100 ms for up to 20 seconds, and also stops once qemu has ended.
  const bool connected = PollFor(20, [&] {
    if (Exited())
      return true;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
      monitor_ = fd;
      return true;
    }
    if (fd >= 0)
      close(fd);
    return false;
  });
  // A short boot program may print its message and leave through the exit
  // port before the monitor is reached; what it printed is still there, and
  // a caller that wanted the monitor finds it missing.
  if (monitor_ < 0) {
    // A qemu that ended early is no failure; only a timeout or a still-running qemu without a
    // monitor is.
    if (!connected || !Exited())
      ADD_FAILURE() << "qemu's monitor could not be reached";
    return;
  }
  // Reads the greeting up to the first prompt, so the next answer starts clean.
  Command(""); // the greeting, up to the first prompt
}

QemuMachine::~QemuMachine() {
  if (monitor_ >= 0)
    close(monitor_);
  // Exited reaps an ended child; a running one is killed and waited for, so no zombie is left
  // behind.
  if (pid_ > 0 && !Exited()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool QemuMachine::Exited() {
  // A spawn that failed leaves pid_ at zero, which counts as exited.
  if (pid_ <= 0 || exited_)
    return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_)
    exited_ = true;
  return exited_;
}

std::string QemuMachine::Command(const std::string &line) {
  if (monitor_ < 0)
    return "";
  if (!line.empty()) {
    const std::string sent = line + "\n";
    // A short write gives an empty answer.
    if (write(monitor_, sent.data(), sent.size()) != ssize_t(sent.size()))
      return "";
  }
  std::string answer;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Polls in 200 ms steps for up to 10 seconds; a read of zero or less means the socket closed.
  while (answer.find(kPrompt) == std::string::npos && Clock::now() < deadline) {
    pollfd waiting{monitor_, POLLIN, 0};
    if (poll(&waiting, 1, 200) <= 0)
      continue;
    char buffer[4096];
    const ssize_t got = read(monitor_, buffer, sizeof buffer);
    if (got <= 0)
      break;
    answer.append(buffer, size_t(got));
  }
  return answer;
}

std::string QemuMachine::Serial() const { return WithoutEscapes(ReadWholeFile(serial_)); }

std::vector<std::string> QemuMachine::Screen() {
  const std::string dump = folder_ + "/screen.bin";
  // Removes the old dump, so a failed pmemsave cannot show a stale screen.
  std::remove(dump.c_str());
  // 80 x 25 cells of two bytes, a character and an attribute: 4000 bytes.
  Command("pmemsave 0xb8000 " + std::to_string(kColumns * kRows * 2) + " \"" + dump + "\"");
  const std::string cells = ReadWholeFile(dump);
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row;
    for (int c = 0; c < kColumns; ++c) {
      // Characters sit at even offsets: row 1, column 3 is at (1 * 80 + 3) * 2 = 166. Bytes
      // missing from a short dump read as spaces.
      const size_t at = size_t(r * kColumns + c) * 2;
      row += at < cells.size() ? cells[at] : ' ';
    }
    // Drops trailing spaces; an all-blank row becomes empty, since npos + 1 wraps to 0.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

void QemuMachine::SendKey(const std::string &key) { Command("sendkey " + key); }

bool QemuMachine::WaitForSerial(const std::string &text, int seconds) {
  // Rereads the whole log on each poll.
  return PollFor(seconds, [&] { return Serial().find(text) != std::string::npos; });
}

bool QemuMachine::WaitForScreen(const std::vector<std::string> &rows, int seconds) {
  return PollFor(seconds, [&] {
    // An ended machine never matches; the wait then runs to its deadline.
    if (Exited())
      return false;
    const std::vector<std::string> screen = Screen();
    // The given rows must equal the top rows of the screen; rows below them are not compared.
    return rows.size() <= screen.size() && std::equal(rows.begin(), rows.end(), screen.begin());
  });
}

bool QemuMachine::WaitForScreenText(const std::string &text, int seconds) {
  return PollFor(seconds, [&] {
    if (Exited())
      return false;
    for (const std::string &row : Screen())
      if (row.find(text) != std::string::npos)
        return true;
    return false;
  });
}

bool QemuMachine::WaitForExit(int seconds) {
  return PollFor(seconds, [&] { return Exited(); });
}

} // namespace testsupport
