#include "replacing_output.h"

#include <atomic>
#include <cstdio>

#include "bin_container.h"
#include "iso_container.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace {

// A name beside target that no other file has: a dot file in the same folder,
// so the final rename never crosses file systems.
std::string WorkName(const std::string &target) {
  static std::atomic<uint32_t> counter{0};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (;;) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".saving-%llx-%u", static_cast<unsigned long long>(platform::MonotonicMs()),
                  counter.fetch_add(1));
    std::string candidate = folder + "." + name + suffix;
    if (!platform::FileExists(candidate))
      return candidate;
  }
}

} // namespace

ReplacingOutput::~ReplacingOutput() { Abandon(); }

bool ReplacingOutput::Create(const std::string &target, bool raw) {
  Abandon();
  target_ = target;
  raw_ = raw;
  work_ = WorkName(target);
  if (raw)
    container_ = new OrvekBINFile;
  else
    container_ = new OrvekISOFile;
  if (!container_->Create(work_.c_str())) {
    Abandon();
    return false;
  }
  return true;
}

bool ReplacingOutput::CloseContainer() {
  if (!container_)
    return true;
  bool closed = true;
  if (raw_)
    closed = static_cast<OrvekBINFile *>(container_)->Finish();
  else
    container_->Close();
  delete container_;
  container_ = nullptr;
  return closed;
}

bool ReplacingOutput::Commit(uint64_t length) {
  bool done = CloseContainer();
  if (done && !raw_) {
    // Sectors reserved at the end but never written still belong to the
    // volume: the image is exactly as long as its volume space.
    platform::File file;
    done = file.Open(work_, platform::OpenMode::ReadWrite) && file.Truncate(int64_t(length));
  }
  if (done)
    done = platform::RenameFile(work_, target_);
  if (!done) {
    Abandon();
    return false;
  }
  work_.clear();
  return true;
}

void ReplacingOutput::Abandon() {
  CloseContainer();
  if (!work_.empty()) {
    platform::RemoveFile(work_);
    work_.clear();
  }
}
