#pragma once
// Reads of one file that fail as a failing disk, a pulled USB stick or a
// network share that drops fails them: strace makes the failAt-th read call
// (pread64, read, readv, preadv or copy_file_range, counted in each thread
// on its own) on that file fail with EIO. failAt 0 fails none, which counts
// the reads a run makes.
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The strace words, up to the traced program, that fail the read and log
// every read of file to log ("/dev/null" when not needed). With onward,
// every read from the failAt-th on fails, as a disk that has gone bad does.
std::vector<std::string> FailingReadTracer(const std::string &file, unsigned failAt, const std::string &log,
                                           bool onward = false);

// How many reads of the file a log of FailingReadTracer shows, in all threads.
size_t CountTracedReads(const std::string &log);

// The same for each kind of read call the tracer watches, by the call's
// name (every kind, those not made with 0).
std::map<std::string, unsigned> CountTracedReadsByCall(const std::string &log);

// The strace words, up to the traced program, that fail with EIO every read
// of file from a place on, as a disk gone bad there fails them. strace
// counts the calls of each kind on its own, so the place is the first call
// of each kind to fail (failFrom, by name; a kind not named never fails).
std::vector<std::string> ReadsFailingFrom(const std::string &file, const std::map<std::string, unsigned> &failFrom);

// The reads to fail, one run each, of a file a road reads `reads` times:
// all of them when they are few, else the first and last few and an even
// spread between, so that a walk stays short.
std::vector<unsigned> ReadsToFail(size_t reads);

// Bytes of a pattern that no two seeds share and zeros never match: the
// data of files whose failed reads must not pass for them.
std::string PatternBytes(size_t bytes, uint32_t seed);

// This very process under the tracer while the object lives: for roads
// that only the window takes, driven in the test's own process.
class FailingReadsHere {
public:
  FailingReadsHere(const std::string &file, unsigned failAt, bool onward = false);
  ~FailingReadsHere();
  FailingReadsHere(const FailingReadsHere &) = delete;
  FailingReadsHere &operator=(const FailingReadsHere &) = delete;
  // Detaches the tracer (at once, whatever it was doing); returns the reads
  // of the file seen while attached.
  size_t End();

private:
  std::string log_;
  pid_t tracer_ = -1;
};

} // namespace testsupport
