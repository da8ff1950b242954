#pragma once
// Whole-file copy that keeps the source's access and modification times.
#include <cstdint>
#include <string>

namespace platform {

class File;

// Copies from to to (created or replaced; an existing symlink at to is
// replaced, not followed). fail_if_exists refuses an existing target.
// Returns false on any failure and leaves no partial target behind.
bool CopyFileKeepTimes(const std::string &from, const std::string &to, bool fail_if_exists = false);

// Copies the whole of in (size bytes when it was measured) to the start of
// out; false when the copy falls short.
bool CopyFileContents(File &in, File &out, int64_t size);

// Copies up to length bytes from descriptor in at in_offset to descriptor
// out at out_offset inside the kernel. Returns the bytes copied: fewer when
// the source ended early, a call failed or the file systems do not allow
// it (then 0), and the caller goes on from there by hand.
uint64_t CopyRangeInKernel(int in, int64_t in_offset, int out, int64_t out_offset, uint64_t length);

} // namespace platform
