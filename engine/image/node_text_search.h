#pragma once
// Looking for a text inside a file of an image, wherever its data lies (a
// disk file, sectors of the opened image, UDF extents, a data provider).
// The file is read in windows (256 KB for a disk file, 64 sectors for data
// in the image) that overlap by the text's length, so a text across two
// windows is found and one buffer serves the whole file.
#include <string>

class OrvekISONodeObject;

// True when text occurs in the file's data, letters compared without case
// (ASCII letters folded to upper case on both sides). An empty text, an
// empty file, a folder or a read failure finds nothing.
bool FindTextInFile(OrvekISONodeObject *node, const std::string &text);
