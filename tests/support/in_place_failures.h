#pragma once
// Saves in place whose writes fail from a chosen one on: where a save writes,
// and the same save repeated with each of those writes failing in turn.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OrvekISOControl;

namespace testsupport {

// What a test changes in an opened image before it saves it in place.
using InPlaceEdit = std::function<void(OrvekISOControl &)>;

// Opens iso, edits it and saves it in place (which must succeed); returns
// the stream offset of every write the save made, in order (none when the
// save failed).
std::vector<uint64_t> WritesOfInPlaceSave(const std::string &iso, const InPlaceEdit &edit);

// For each of `writes` writes: iso is given back its `original` bytes,
// opened with that write and every later one failing, edited and saved in
// place, and the save must report the failure; then check(fail) looks at
// the image (failures are traced with the failing write). With killed
// given, the image as it was when that write was asked for (what a kill
// there leaves) is copied to killed first, and only that write fails (as
// on a full disk: what the save writes afterwards to undo itself goes
// through).
void ForEachFailingWrite(const std::string &iso, const std::string &original, size_t writes, const InPlaceEdit &edit,
                         const std::function<void(size_t fail)> &check, const std::string &killed = "");

} // namespace testsupport
