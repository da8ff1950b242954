#pragma once
// An image's tree as one line of text, for tables of expected results:
// entries by path in byte order, folders with a trailing '/', files with
// their size, e.g. "/a/ /a/b.txt(5) /c.dat(0)". Read with our own reader or
// from what a peer lists.
#include <map>
#include <string>

#include "support/tree_listing.h"

namespace testsupport {

// The outline of the image file at path as our reader opens it; hidden
// entries carry a '*' after their name when markHidden is set. "(no file)"
// when there is no file, "(not an image)" when it does not open.
std::string OutlineImage(const std::string &path, bool markHidden = true);
// The outline of rows a peer listed (ParseIsoinfoListing, ParseSevenZipListing).
std::string OutlineRows(const std::map<std::string, ListedNode> &rows);

} // namespace testsupport
