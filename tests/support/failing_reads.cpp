/*
 * Builds strace command lines that log reads of one file and make chosen ones fail, counts the
 * reads such a log shows, and picks which reads to fail. TracedCalls reduces a log to one line per
 * call for both counters. FailingReadsHere runs strace on this very process: its constructor
 * returns only after the tracer is attached, and End detaches it, counts the logged reads and
 * deletes the log.
 */
#include "support/failing_reads.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace testsupport {

namespace {

// The same calls appear twice: as one list for strace's trace= and inject= options, and one by one
// so every kind gets a count.
const char kReadCalls[] = "pread64,read,readv,preadv,preadv2,copy_file_range";
const char *const kReadCallNames[] = {"pread64", "read", "readv", "preadv", "preadv2", "copy_file_range"};

// True when every thread of this process has `tracer` as its tracer.
bool AllThreadsTracedBy(pid_t tracer) {
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks)
    return false;
  bool all = true;
  // Each entry of /proc/self/task is a thread; its TracerPid line must equal tracer, and a missing
  // line counts as not traced.
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    const std::string status = ReadWholeFile(std::string("/proc/self/task/") + task->d_name + "/status");
    const size_t at = status.find("TracerPid:");
    if (at == std::string::npos || std::atoi(status.c_str() + at + 10) != tracer)
      all = false;
  }
  closedir(tasks);
  return all;
}

} // namespace

std::vector<std::string> FailingReadTracer(const std::string &file, unsigned failAt, const std::string &log,
                                           bool onward) {
  RequirePeer("strace");
  // -f follows every thread, -P keeps only calls on file, and -o writes the log; failAt 3 with
  // onward ends the inject rule in when=3+.
  std::vector<std::string> words = {
      "strace", "-f", "-qq", "-o", log, "-P", file, "-e", std::string("trace=") + kReadCalls};
  if (failAt > 0) {
    words.push_back("-e");
    words.push_back(std::string("inject=") + kReadCalls + ":error=EIO:when=" + std::to_string(failAt) +
                    (onward ? "+" : ""));
  }
  return words;
}

// The lines of a log that are calls: not the second half of a call another
// thread interrupted, nor a signal or an exit.
std::vector<std::string> TracedCalls(const std::string &log) {
  std::vector<std::string> calls;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos)
      end = log.size();
    const std::string line = log.substr(at, end - at);
    // strace -f splits a call interrupted by another thread into an unfinished line and a resumed
    // line; dropping the resumed half counts each call once.
    if (!line.empty() && line.find("resumed>") == std::string::npos && line.find("--- ") == std::string::npos &&
        line.find("+++ ") == std::string::npos)
      calls.push_back(line);
    at = end + 1;
  }
  return calls;
}

size_t CountTracedReads(const std::string &log) { return TracedCalls(log).size(); }

std::map<std::string, unsigned> CountTracedReadsByCall(const std::string &log) {
  std::map<std::string, unsigned> counts;
  for (const char *name : kReadCallNames)
    counts[name] = 0;
  for (const std::string &line : TracedCalls(log)) {
    // "PID  name(arguments) = result"
    const size_t from = line.find_first_not_of("0123456789 ");
    const size_t paren = line.find('(', from);
    if (from != std::string::npos && paren != std::string::npos)
      ++counts[line.substr(from, paren - from)];
  }
  return counts;
}

std::vector<std::string> ReadsFailingFrom(const std::string &file, const std::map<std::string, unsigned> &failFrom) {
  std::vector<std::string> words = FailingReadTracer(file, 0, "/dev/null");
  for (const auto &[name, first] : failFrom) {
    words.push_back("-e");
    // {"read": 2} adds inject=read:error=EIO:when=2+, failing every read call from the second on.
    words.push_back("inject=" + name + ":error=EIO:when=" + std::to_string(first) + "+");
  }
  return words;
}

std::vector<unsigned> ReadsToFail(size_t reads) {
  constexpr size_t kAll = 16, kEnds = 3, kSpread = 10;
  std::vector<unsigned> picked;
  for (size_t n = 1; n <= reads; ++n)
    if (reads <= kAll || n <= kEnds || n + kEnds > reads || (n - kEnds) % ((reads - 2 * kEnds) / kSpread + 1) == 0)
      picked.push_back(unsigned(n));
  return picked;
}

std::string PatternBytes(size_t bytes, uint32_t seed) {
  std::string text(bytes, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char &c : text) {
    x = x * 1103515245u + 12345u;
    // Setting the low bit keeps every byte nonzero.
    c = char((x >> 16) | 1);
  }
  return text;
}

FailingReadsHere::FailingReadsHere(const std::string &file, unsigned failAt, bool onward) {
  char name[] = "/tmp/orvek-failing-reads-XXXXXX";
  // mkstemp makes a log file of its own; the descriptor is closed at once because strace writes
  // the file by name.
  const int fd = mkstemp(name);
  if (fd >= 0)
    close(fd);
  log_ = name;
  std::vector<std::string> words = FailingReadTracer(file, failAt, log_, onward);
  words.push_back("-p");
  words.push_back(std::to_string(getpid()));
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  // Where the kernel lets only a process's ancestors trace it, this one
  // lets its tracer in.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  tracer_ = fork();
  if (tracer_ == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (tracer_ < 0) {
    ADD_FAILURE() << "strace could not be started";
    return;
  }
  // The road starts only once every thread is traced.
  while (!AllThreadsTracedBy(tracer_)) {
    int status = 0;
    // If strace exits before attaching, waitpid reaps it and the constructor gives up instead of
    // polling forever.
    if (waitpid(tracer_, &status, WNOHANG) == tracer_) {
      tracer_ = -1;
      ADD_FAILURE() << "strace could not attach to this process";
      return;
    }
    usleep(1000);
  }
}

FailingReadsHere::~FailingReadsHere() { End(); }

size_t FailingReadsHere::End() {
  if (tracer_ > 0) {
    // strace detaches from every thread when interrupted.
    kill(tracer_, SIGINT);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so strace is reaped before its log is read.
    while (waitpid(tracer_, &status, 0) < 0 && errno == EINTR) {
    }
    tracer_ = -1;
  }
  if (log_.empty())
    return 0;
  const size_t reads = CountTracedReads(ReadWholeFile(log_));
  std::remove(log_.c_str());
  // With tracer_ at -1 and log_ empty, a second End, such as the destructor's, returns 0 and does
  // nothing.
  log_.clear();
  return reads;
}

} // namespace testsupport
