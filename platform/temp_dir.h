#pragma once
// Private temporary folders.
#include <string>

namespace platform {

// The system temp folder ($TMPDIR or /tmp), with no trailing '/'.
std::string SystemTempPath();
// Makes a new folder "<temp>/<prefix>XXXXXX" with mode 0700 (mkdtemp).
// Returns the path, or an empty string on failure (never the temp path itself).
std::string MakePrivateTempDir(const std::string &prefix);

} // namespace platform
