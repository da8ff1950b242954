#pragma once
// Opening the files of a medium folder. The folder is shared with whoever
// set the medium up, so a symbolic link standing at one of its file names
// must not make a burn write through it into some other file, and a FIFO
// there must not block the drive: only a regular file at the name itself
// is opened.
#include <string>

#include "platform/file.h"

namespace platform::emu {

// Opens path for reading, or for reading and writing (created, mode 0644,
// when missing and create is set). False when path is a symbolic link or
// anything but a regular file, or cannot be opened; then why (when given)
// says which.
bool OpenMediumFile(const std::string &path, bool writable, bool create, File &file, std::string *why = nullptr);

} // namespace platform::emu
