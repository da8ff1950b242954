#include "engine/writer/replacing_output.h"

#include "engine/image/bin_container.h"
#include "engine/image/iso_container.h"
#include "platform/file.h"

ReplacingOutput::~ReplacingOutput() { Abandon(); }

bool ReplacingOutput::Create(const std::string &target, bool raw, platform::WorkFileKind kind) {
  Abandon();
  raw_ = raw;
  if (!work_.Create(target, kind))
    return false;
  if (raw)
    container_ = new OrvekBINFile;
  else
    container_ = new OrvekISOFile;
  // The container writes through a descriptor of its own onto the same file.
  if (!container_->Create(work_.OpenPath().c_str())) {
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
  // Sectors reserved at the end but never written still belong to the
  // volume: a plain image is exactly as long as its volume space.
  if (done && !raw_)
    done = work_.Handle().Truncate(int64_t(length));
  if (done)
    done = work_.PutInPlace();
  if (!done) {
    Abandon();
    return false;
  }
  return true;
}

void ReplacingOutput::Abandon() {
  CloseContainer();
  work_.Abandon();
}
