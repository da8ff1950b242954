#pragma once
// Finding a volume descriptor set inside a file whose sectors may be stored
// raw (2352 bytes), without sync (2336), or at some other spacing: the file
// is scanned as one byte stream for the ISO 9660 and ECMA-167 volume
// structure identifiers, wherever they lie.
#include <cstddef>
#include <cstdint>
#include <functional>

class OrvekRAWFile;

// What the 7 bytes at a position (type, 5-byte identifier, version) say.
enum class DescriptorProbe {
  None,         // no volume structure identifier here
  OtherVersion, // an identifier, but not version 1
  Opens,        // a primary descriptor, or a type-0 ECMA-167 descriptor
  Other,        // any other version-1 descriptor (boot record, supplementary, terminator)
};

// Bytes ProbeVolumeDescriptor looks at.
inline constexpr size_t kDescriptorProbeBytes = 7;

// Classifies the 7 bytes at p: "CD001", "BEA01", "BOOT2", "TEA01" or
// "NSR0x" behind the type byte. Only a primary descriptor or an ECMA-167
// descriptor can head a set; a boot record met first means the head is
// missing, so "CD001" with type 0 is Other.
DescriptorProbe ProbeVolumeDescriptor(const uint8_t *p);

// Scans file from offset 0 and calls visit(offset, probe) for every
// version-1 descriptor position in file order, until visit returns false.
// Positions whose 7 bytes end past `limit` bytes (0: no limit) are not
// looked at. Returns false when the file cannot be rewound, or when a read
// fails before the file's end (that ends the scan too: a caller must not
// take what it did not see for the file's contents). The file position is
// left where the scan ended.
bool FindDescriptorPositions(OrvekRAWFile *file, uint64_t limit,
                             const std::function<bool(uint64_t offset, DescriptorProbe probe)> &visit);
