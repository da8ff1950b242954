#pragma once
// Where the fields of an ISO 9660 primary or supplementary volume
// descriptor lie (ECMA-119 8.4 and 8.5): the one table the descriptors'
// readers and writers share. Offsets are bytes from the descriptor's start;
// numbers of two byte orders ("both-endian") hold the little-endian copy
// first.
#include <cstddef>

inline constexpr size_t kVolDescType = 0;             // 1 primary, 2 supplementary, 255 set terminator
inline constexpr size_t kVolDescStandardId = 1;       // "CD001"
inline constexpr size_t kVolDescVersion = 6;          // 1
inline constexpr size_t kVolDescSystemId = 8;         // system identifier, 32 bytes
inline constexpr size_t kVolDescVolumeId = 40;        // volume identifier, 32 bytes
inline constexpr size_t kVolDescSpaceSize = 80;       // volume space size in sectors, both-endian 32
inline constexpr size_t kVolDescEscapes = 88;         // escape sequences (Joliet's "%/@" and kin), 32 bytes
inline constexpr size_t kVolDescSetSize = 120;        // volume set size, both-endian 16
inline constexpr size_t kVolDescSequenceNumber = 124; // volume sequence number, both-endian 16
inline constexpr size_t kVolDescBlockSize = 128;      // logical block size, both-endian 16
inline constexpr size_t kVolDescPathTableSize = 132;  // path table size in bytes, both-endian 32
inline constexpr size_t kVolDescPathTableL = 140;     // sector of the type L (little-endian) path table
inline constexpr size_t kVolDescOptionalPathTableL = 144;
inline constexpr size_t kVolDescPathTableM = 148; // sector of the type M (big-endian) path table
inline constexpr size_t kVolDescOptionalPathTableM = 152;
inline constexpr size_t kVolDescRootRecord = 156;       // the root's directory record, 34 bytes
inline constexpr size_t kVolDescVolumeSetId = 190;      // 128 bytes
inline constexpr size_t kVolDescPublisherId = 318;      // 128 bytes
inline constexpr size_t kVolDescPreparerId = 446;       // data preparer identifier, 128 bytes
inline constexpr size_t kVolDescApplicationId = 574;    // 128 bytes
inline constexpr size_t kVolDescCopyrightId = 702;      // copyright file identifier, 37 bytes
inline constexpr size_t kVolDescAbstractId = 739;       // abstract file identifier, 37 bytes
inline constexpr size_t kVolDescBibliographicId = 776;  // bibliographic file identifier, 37 bytes
inline constexpr size_t kVolDescCreated = 813;          // volume creation date and time, 17 bytes
inline constexpr size_t kVolDescModified = 830;         // volume modification date and time, 17 bytes
inline constexpr size_t kVolDescStructureVersion = 881; // file structure version, 1
inline constexpr size_t kVolDescApplicationUse = 883;   // 512 bytes the standard leaves to applications
inline constexpr size_t kVolDescXaMarker = 1024;        // "CD-XA001" on a CD-XA disc, in the application use
