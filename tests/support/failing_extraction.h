#pragma once
// What the tests of failed extractions share: an image of three files and a
// folder, whose second file is read in several pieces, so that a source
// gone bad in its middle leaves a file cut and the entries after it unread;
// and a look at everything such an extraction left in its target.
#include <map>
#include <string>

namespace testsupport {

// Paths (with '/') and bytes: of files, or "/" for a folder.
using EntryTree = std::map<std::string, std::string>;

// Makes folder/disc.iso with vesk from folder/src, holding a.bin, b.bin,
// c.bin and d/e.bin; returns those files with their bytes.
EntryTree MakeThreeFilesAndAFolderIso(const std::string &folder);

// Makes folder/five.iso with vesk from folder/five, holding 1.bin to 5.bin,
// each read in several pieces; returns those files with their bytes.
EntryTree MakeFiveFilesIso(const std::string &folder);

// Every file and folder below root, work files included.
EntryTree EntriesBelow(const std::string &root);

// Fails the test for each entry of expected that is missing below root or
// differs, and for each other entry there, naming it.
void ExpectOnlyEntriesBelow(const std::string &root, const EntryTree &expected);

} // namespace testsupport
