#pragma once
// Running the built console program in a test: with its standard input fed
// from a text and its output captured, or on a pseudo-terminal, as a person
// at a terminal would run it.
#include <string>
#include <vector>

namespace testsupport {

struct VeskRun {
  int status = -1; // exit status; -1 when it did not exit normally
  std::string out; // standard output, byte for byte
  std::string err; // standard error (sanitizer reports land here)
};

// $ORVEK_BIN_DIR/console/vesk (set by ctest), else found from the test
// executable's place in <build>/tests.
std::string VeskPath();

// Runs vesk with args in folder cwd, input as its standard input (a pipe
// that ends after it).
VeskRun RunVesk(const std::vector<std::string> &args, const std::string &cwd, const std::string &input = "");

// Runs vesk as a normal user, for the rules root is let past: when the
// tests run as root, as the user nobody (user and group 65534, no other
// groups; folder cwd must let nobody in), else as the tests' own user. With
// the file mode creation mask `umask`, and standard input at its end.
VeskRun RunVeskAsNobody(const std::vector<std::string> &args, const std::string &cwd, unsigned umask = 022);

// Runs vesk as RunVesk does, under strace, with the failAt-th read
// (pread64, read, readv, preadv or copy_file_range, counted in each thread)
// of `file` failing with EIO, as a failing disk, a pulled stick or a
// dropped share fails it; failAt 0 fails none. With `reads` given, it gets
// how many such reads of the file the run made, in all threads. Leaks are
// not checked: the checker cannot run under a tracer. With onward, every
// read of the file from the failAt-th on fails.
VeskRun RunVeskWithFailingRead(const std::vector<std::string> &args, const std::string &cwd, const std::string &file,
                               unsigned failAt, size_t *reads = nullptr, bool onward = false);

// Runs vesk as RunVesk does under tracer, the strace words of
// FailingReadTracer or ReadsFailingFrom. Leaks are not checked.
VeskRun RunVeskTraced(const std::vector<std::string> &tracer, const std::vector<std::string> &args,
                      const std::string &cwd);

// Runs vesk on a pseudo-terminal (standard input and output both the
// terminal) in folder cwd. Each time the output so far ends with a text of
// `prompts` (taken in order), the matching key of `keys` is typed. Returns
// what the terminal showed.
VeskRun RunVeskOnTerminal(const std::vector<std::string> &args, const std::string &cwd,
                          const std::vector<std::string> &prompts = {}, const std::string &keys = "");

// The output with every in-place progress step ("\b\b\b\b" and a
// four-character percentage) taken out, so that texts compare whatever
// steps a save reports.
std::string WithoutProgressSteps(const std::string &out);

// The banner every run prints first.
extern const char *const kVeskBanner;

} // namespace testsupport
