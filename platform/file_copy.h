#pragma once
// Whole-file copy that keeps the source's access and modification times,
// standing in for the system file copy the design relies on.
#include <string>

namespace platform {

// Copies from to to (created or replaced; an existing symlink at to is
// replaced, not followed). fail_if_exists refuses an existing target.
// Returns false on any failure and leaves no partial target behind.
bool CopyFileKeepTimes(const std::string &from, const std::string &to, bool fail_if_exists = false);

} // namespace platform
