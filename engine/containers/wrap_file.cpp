/*
 * Lets an OrvekFile read a file opened elsewhere: Attach measures and rewinds it, Close only drops
 * it, and opening by path is refused.
 */
#include "engine/containers/wrap_file.h"

#include "engine/image/raw_file.h"

bool OrvekWrapFile::Open(const char *, const char *) { return false; }

bool OrvekWrapFile::Create(const char *) { return false; }

void OrvekWrapFile::Close() {
  File = nullptr;
  Length = 0;
}

bool OrvekWrapFile::Attach(OrvekRAWFile *file) {
  if (!file)
    return false;
  File = file;
  // Length is taken from the end position, then the file is rewound so reads begin at offset 0.
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  return true;
}
