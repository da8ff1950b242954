#pragma once
// Images the writer saves, and what the peer programs make of them: the
// image object built from a folder of the test, the user data of a raw BIN
// as a plain image, xorriso's complaints, and the files each peer extracts.
#include <cstdint>
#include <map>
#include <string>

class OrvekISOControl;

namespace testsupport {

// A new image holding every entry of folder at its root. 0 or the engine's code.
int BuildImageOfTree(OrvekISOControl &image, const std::string &folder);
// Sets the CD-XA form of every node of the image.
void SetXaForm(OrvekISOControl &image, uint8_t form);

// Stored sectors of a raw 2352-byte Mode 2 Form 1 image whose sync, header
// address (counting from 00:02:00), EDC or parity is wrong.
size_t CountUnframedSectors(const std::string &bin);
// Writes the 2048 user bytes of every stored sector of a raw Mode 2 Form 1
// image (or of a Mode 1 one, by each sector's mode byte) into a plain
// image. False when the BIN cannot be read.
bool UserDataOfBin(const std::string &bin, const std::string &iso);

// The lines in which xorriso, walking the whole tree, reports a WARNING or
// worse; empty when it finds nothing to say.
std::string XorrisoProblems(const std::string &iso);

// Extracts the image with "xorriso", "7z", "bsdtar" or "pycdlib" (its UDF
// tree; pycdlib opens only images that carry ISO 9660 too) into folder
// (made here) and returns every extracted file by its path below folder
// ("/a/b"). With refusal given, pycdlib's refusal of the image goes there
// instead of failing the test.
std::map<std::string, std::string> ExtractWith(const std::string &tool, const std::string &iso,
                                               const std::string &folder, std::string *refusal = nullptr);

// Adds a test failure unless what a peer extracted (got) is the source: by
// path when namesKept, else as a collection of contents (for images whose
// names are shortened).
void ExpectSameFiles(const std::map<std::string, std::string> &source, const std::map<std::string, std::string> &got,
                     bool namesKept, const std::string &who);

} // namespace testsupport
