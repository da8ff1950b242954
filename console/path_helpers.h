#pragma once
// Paths on the command line: quoting, paths inside the image (separated by
// '\' as users of disc images write them, or by '/', since no name inside an
// image can hold either), and the local disk paths the commands read.
#include <string>
#include <vector>

#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"

class OrvekISOControl;
class OrvekISONodeTree;

// Size of the buffers paths are held in; longer paths are refused.
constexpr int kPathBufferSize = 1024;

// A text that begins with a double quote: what follows it up to the next
// double quote (the rest when there is none). Any other text: a copy.
_bufferPtr<char> UnquoteArgument(const char *text);
// True for the separators of a path inside the image.
inline bool IsImagePathSeparator(char c) { return c == '\\' || c == '/'; }
// Splits an image path in place into its components, each a pointer into
// path. A quoted path is cut at its last quote (false without one); one
// leading separator is skipped; nothing left gives true with list untouched.
// An empty component (doubled or trailing separator) gives false.
bool SplitPath(char *path, _Array<char *> &list);
// The folder a path names from the image's root (components compared
// without case); the root for "" and for a single separator; null when a
// component is missing, is a file, or the path does not split.
OrvekISONodeTree *FindFolderByPath(OrvekISOControl *image, const char *path);

// The name a local path gives its last entry: the text after the last '/',
// separators at the end not counted.
std::string LocalEntryName(const std::string &path);
// A local path taken as a wildcard path: the folder part up to and including
// the last '/', and the names in that folder matching the last component, in
// byte order so that a run is repeatable. Empty when nothing matches.
struct LocalMatches {
  std::string prefix;
  std::vector<std::string> names;
};
LocalMatches FindLocalMatches(const std::string &path);
