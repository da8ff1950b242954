#include "support/vesk_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "support/emudisc_tool.h"
#include "support/failing_reads.h"
#include "support/scratch_dir.h"

namespace testsupport {

const char *const kVeskBanner = "                         OrvekISO Console v2.9.82         \n"
                                "           CD and DVD image tool, console edition for Linux\n"
                                "\n"
                                "\n";

namespace {

// The user and group nobody, whom no file here belongs to.
constexpr unsigned kNobodyId = 65534;

// How a run under another user starts.
struct VeskUser {
  unsigned umask;
};

VeskRun RunVeskWith(const std::vector<std::string> &args, const std::string &cwd, const std::string &input,
                    const VeskUser *user, const std::vector<std::string> &wrapper = {});

// The wrapper's words (a program found on PATH, then its arguments), then
// path and args.
std::vector<char *> ArgumentVector(const std::string &path, const std::vector<std::string> &args,
                                   const std::vector<std::string> &wrapper = {}) {
  std::vector<char *> argv;
  for (const std::string &w : wrapper)
    argv.push_back(const_cast<char *>(w.c_str()));
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void StartChild(const std::string &cwd, std::vector<char *> &argv, const VeskUser *user = nullptr) {
  if (user) {
    umask(mode_t(user->umask));
    // A user who is not root meets a normal user's rules already.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobodyId) != 0 || setuid(kNobodyId) != 0))
      _exit(125);
  }
  if (chdir(cwd.c_str()) != 0)
    _exit(126);
  execvp(argv[0], argv.data()); // a path with a slash (vesk) is run as it is
  _exit(127);
}

int ExitStatusOf(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends what fd has; false at its end.
bool Drain(int fd, std::string &into) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, size_t(n));
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    return false; // end of file, or EIO once the terminal's other side closed
  }
}

// A run that shows nothing for this long is stuck (a question nobody
// answers, a wait for a disc that never comes): it is ended so that the test
// fails instead of hanging.
constexpr int kSilenceLimitMs = 120000;

// Waits for fds to have something; false when the silence limit passed, in
// which case the child is killed.
bool WaitForOutput(pollfd *fds, int count, pid_t child) {
  for (;;) {
    const int ready = poll(fds, nfds_t(count), kSilenceLimitMs);
    if (ready > 0)
      return true;
    if (ready < 0 && errno == EINTR)
      continue;
    kill(child, SIGKILL);
    return false;
  }
}

bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string VeskPath() { return BuiltProgramPath("/console/vesk"); }

VeskRun RunVesk(const std::vector<std::string> &args, const std::string &cwd, const std::string &input) {
  return RunVeskWith(args, cwd, input, nullptr);
}

VeskRun RunVeskAsNobody(const std::vector<std::string> &args, const std::string &cwd, unsigned umask) {
  const VeskUser user{umask};
  return RunVeskWith(args, cwd, "", &user);
}

namespace {

VeskRun RunVeskWith(const std::vector<std::string> &args, const std::string &cwd, const std::string &input,
                    const VeskUser *user, const std::vector<std::string> &wrapper) {
  VeskRun run;
  const std::string path = VeskPath();
  std::vector<char *> argv = ArgumentVector(path, args, wrapper);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    StartChild(cwd, argv, user);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The scripted keys are few bytes: they fit the pipe without blocking.
  if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size()))
    run.err = "could not write the input";
  close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (!WaitForOutput(fds, 2, pid))
      break;
    for (int i = 0; i < 2; ++i)
      if (fds[i].fd >= 0 && fds[i].revents && !Drain(fds[i].fd, i == 0 ? run.out : run.err)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
  }
  for (pollfd &fd : fds)
    if (fd.fd >= 0)
      close(fd.fd);
  run.status = ExitStatusOf(pid);
  return run;
}

} // namespace

VeskRun RunVeskTraced(const std::vector<std::string> &tracer, const std::vector<std::string> &args,
                      const std::string &cwd) {
  std::vector<std::string> wrapper = tracer;
  wrapper.push_back("-E");
  const char *sanitizer = std::getenv("ASAN_OPTIONS");
  wrapper.push_back("ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") +
                    "detect_leaks=0");
  wrapper.push_back("--");
  return RunVeskWith(args, cwd, "", nullptr, wrapper);
}

VeskRun RunVeskWithFailingRead(const std::vector<std::string> &args, const std::string &cwd, const std::string &file,
                               unsigned failAt, size_t *reads, bool onward) {
  const std::string log = cwd + "/.failing-read-trace";
  VeskRun run = RunVeskTraced(FailingReadTracer(file, failAt, reads ? log : "/dev/null", onward), args, cwd);
  if (reads) {
    *reads = CountTracedReads(ReadWholeFile(log));
    std::remove(log.c_str());
  }
  return run;
}

VeskRun RunVeskOnTerminal(const std::vector<std::string> &args, const std::string &cwd,
                          const std::vector<std::string> &prompts, const std::string &keys) {
  VeskRun run;
  const std::string path = VeskPath();
  std::vector<char *> argv = ArgumentVector(path, args);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0)
    return run;
  if (pid == 0)
    StartChild(cwd, argv);
  size_t next = 0;
  pollfd terminal = {master, POLLIN, 0};
  while (WaitForOutput(&terminal, 1, pid) && Drain(master, run.out))
    if (next < prompts.size() && next < keys.size() && EndsWith(run.out, prompts[next])) {
      const char key = keys[next++];
      if (write(master, &key, 1) != 1)
        break;
    }
  close(master);
  run.status = ExitStatusOf(pid);
  return run;
}

std::string WithoutProgressSteps(const std::string &out) {
  std::string result;
  for (size_t i = 0; i < out.size();) {
    const bool step = out.compare(i, 4, "\b\b\b\b") == 0 && i + 8 <= out.size() && out[i + 7] == '%' &&
                      (out[i + 4] == ' ' || std::isdigit((unsigned char)out[i + 4])) &&
                      (out[i + 5] == ' ' || std::isdigit((unsigned char)out[i + 5])) &&
                      std::isdigit((unsigned char)out[i + 6]);
    if (step) {
      i += 8;
    } else {
      result += out[i++];
    }
  }
  return result;
}

} // namespace testsupport
