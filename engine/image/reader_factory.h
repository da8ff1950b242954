#pragma once
// CreateImageReader: picks the container class for an image path.
#include <memory>
#include <string>

class OrvekFile;

// Which container a path calls for, in the factory's order of tests.
enum class ImageReaderKind { Drive, Iso, Cif, Bin, Cue, Ccd, Mds, Nrg };

// A drive path (a "?*\" record), the generic flag, then the text after the
// last '.' of the whole path decide; any other extension, or none, gives the
// generic reader.
ImageReaderKind ChooseImageReader(const char *path, int generic);

// A new, unopened container for path; the caller opens it with "rb" and
// deletes it. Null when the container that path calls for is not available
// in this build; `why` (when given) then receives a text for the user.
OrvekFile *CreateImageReader(const char *path, int generic, std::string *why = nullptr);

// The reader for path opened "rb": the one its name calls for, or, when
// that is the BIN reader and the file holds no BIN of raw sectors (a plain
// ISO named .bin), the generic reader, which the window's open tries next.
// Null when neither opens it; *noReader (when given) then tells whether no
// reader could be made for the name at all.
std::unique_ptr<OrvekFile> OpenImageFileReader(const char *path, bool *noReader = nullptr);
