#pragma once
// OrvekWrapFile: an OrvekFile over an OrvekRAWFile that somebody else opened
// (a descriptor reader's sector server), so that code reading through
// OrvekFile, the read-ahead cache among it, can read it. Close forgets the
// file without closing it; destroying a wrapper that still holds a file
// closes and deletes that file, as every OrvekFile does.
#include "engine/image/container_base.h"

class OrvekWrapFile : public OrvekFile {
public:
  bool Open(const char *path, const char *mode) override; // false
  bool Create(const char *path) override;                 // false
  void Close() override;                                  // forgets the file
  // Attaches an open file (not owned); takes its length and rewinds it.
  // False for null.
  virtual bool Attach(OrvekRAWFile *file);
};
