#pragma once
// Opening an image file into an image object: the container, the file
// systems it carries, and the tree read from the one that wins (an Xbox
// header over everything; Rock Ridge names over Joliet over plain ISO 9660;
// UDF when there is neither Rock Ridge nor a supplementary descriptor, or no
// ISO 9660 at all). The image object's OpenImage is OpenImageInto; its
// ReadUdf lives beside it.
#include "engine/image/container_base.h"
#include "engine/image/sector_reader.h"

class OrvekISOControl;

// Opens path (generic: 1 for the generic reader whatever the extension)
// into image, which is closed first. The callback and its data go to the
// container (track-table readers ask it for the session). Returns 0 with
// the image open, or an ISO_ERROR with the image closed and LastErrorText
// saying why when the container explained itself.
int OpenImageInto(OrvekISOControl &image, const char *path, int generic, OpenTimeCallback callback, void *userData);

// The same with a container the caller made (unopened; it is opened here
// and owned by the image from now on, or deleted on failure).
int OpenImageFromReader(OrvekISOControl &image, OrvekFile *reader, const char *path, OpenTimeCallback callback,
                        void *userData);

// Whole sectors read straight from a container (no open image needed).
SectorReader ContainerSectorReader(OrvekFile *reader);
