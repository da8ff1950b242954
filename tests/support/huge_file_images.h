#pragma once
// Images holding one file past 4 GiB, kept sparse: only directories,
// descriptors and a few marks in the file's data are ever written, so a
// test works at the real size without gigabytes on disk. The peers read
// the file back whole through pipes and sparse extraction, compared with a
// sparse file of the contents it must have.
#include <cstdint>
#include <string>

namespace testsupport {

// The file: 4,294,965,248 + 1,048,576 bytes, zeros but for the marks.
inline constexpr uint64_t kHugeFileBytes = 0xFFFFF800ull + (1u << 20);
// The first extent of its two in the crafted image.
inline constexpr uint32_t kHugeFirstExtentBytes = 0xFFFFF800u;

// Writes the file's contents (marks at its start, at both sides of the
// 4 GiB line, in the middle and at its end) as a sparse file at path.
// False when it could not be written.
bool WriteHugeFileBytes(const std::string &path);

// An ISO 9660 image (primary tree only, volume "HUGE") whose HUGE.BIN is
// that file in two extents from sector 32 on, records of one name, the
// first flagged multi-extent, as level-3 writers store it. False on failure.
bool MakeHugeMultiExtentIso(const std::string &path);

// A genisoimage -udf image of a folder holding that file as huge.bin: its
// UDF tree names it whole in extents of under 1 GiB, its ISO 9660 record
// with a size cut to 32 bits. The image goes through a pipe into a sparse
// file. False when the peer failed.
bool MakeHugeUdfIso(const std::string &folder, const std::string &path);

// Which of xorriso, 7z and bsdtar do not read the one file of `image` as
// the huge file's contents: "" when all do, else their names and what
// differed. xorriso extracts into the folder scratch (sparse, removed again).
std::string PeersMisreadHugeFile(const std::string &image, const std::string &scratch);

// Blocks of 512 bytes the file takes on disk: the proof that it stayed
// sparse.
uint64_t DiskBlocks(const std::string &path);

} // namespace testsupport
