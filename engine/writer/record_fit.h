#pragma once
// How long the texts in a directory record may be. A record's length is one
// byte and ISO 9660 keeps records even, so no record may pass 254 bytes;
// every identifier (ISO 9660, Joliet) and Rock Ridge name goes through the
// one rule here, which cuts on character boundaries and never splits a UTF-8
// sequence or a UCS-2 surrogate pair.
#include <cstddef>
#include <cstdint>
#include <string>

class OrvekISONodeObject;
class OutputRunState;

// The longest directory record.
inline constexpr uint32_t kMaxRecordLength = 254;
// Bytes of a record in front of its identifier.
inline constexpr uint32_t kRecordFixedBytes = 33;
// The CD-XA system-use field.
inline constexpr uint32_t kXaFieldBytes = 14;
// A Rock Ridge continuation ("CE") entry.
inline constexpr uint32_t kContinuationEntryBytes = 28;
// Rock Ridge entries stay in the record up to this offset; a continuation
// entry behind them still keeps the record within kMaxRecordLength.
inline constexpr uint32_t kSystemUseRecordLimit = kMaxRecordLength - kContinuationEntryBytes;
// Bytes of a Rock Ridge "NM" entry's name at most (entry length 255).
inline constexpr uint32_t kRockRidgeNameBytes = 250;
// Most identifier bytes of a Joliet name: 103 characters, the longest that
// common readers accept (a record could hold 110).
inline constexpr uint32_t kJolietIdentifierBytes = 206;

// Length of the longest prefix of text[0, length) that is at most limit bytes
// and ends on a UTF-8 character boundary.
size_t CutUtf8(const char *text, size_t length, size_t limit);
// The same for big-endian UCS-2 bytes: an even count that does not end
// between the two halves of a surrogate pair.
size_t CutUcs2Be(const uint8_t *text, size_t bytes, size_t limit);

// Most identifier bytes an ISO 9660 record can take when a CD-XA field and,
// with rockRidge, at least a continuation entry must follow the identifier.
uint32_t IsoIdentifierRoom(bool xaField, bool rockRidge);

// The identifier of a node's ISO 9660 record: its name at the image's ISO
// level, ";1" behind it when versioned, in the image's name case, cut to the
// level's limit and to room bytes. The version suffix survives every cut.
// Every character that primary identifiers cannot carry becomes '_' (see
// MapIsoCharacters).
std::string MakeIsoIdentifier(const OrvekISONodeObject *node, bool versioned, uint32_t room);
// The same, kept apart from its siblings' identifiers within the run (see
// UniqueIdentifiers). Every record writer names nodes through this one.
std::string MakeIsoIdentifier(OutputRunState &run, const OrvekISONodeObject *node, bool versioned, uint32_t room);
// Identifier bytes the ISO level allows (8.3, 31 or 207 characters).
uint32_t IsoLevelLimit(int isoLevel);

// Text with every character that a primary identifier cannot carry made
// '_': ASCII letters, digits and the punctuation that file systems take in
// names stay; control characters, the version separator ';', the characters
// / \ * ? : " < > | and every character outside ASCII (a whole UTF-8
// sequence, or a byte that starts none) become one '_' each.
std::string MapIsoCharacters(const std::string &text);

// A node's name as UTF-8 text of the characters UCS-2 can hold (others
// become '_'), cut to at most `characters` of them: what the Joliet and UDF
// trees can carry.
std::string Ucs2NamePrefix(const OrvekISONodeObject *node, size_t characters);
// A node's Joliet name: Ucs2NamePrefix cut to kJolietIdentifierBytes / 2.
std::string JolietName(const OrvekISONodeObject *node);
// The identifier of a node's Joliet record: its Joliet name in big-endian
// UCS-2.
std::string MakeJolietIdentifier(const OrvekISONodeObject *node);
// The same, kept apart from its siblings' identifiers within the run.
std::string MakeJolietIdentifier(OutputRunState &run, const OrvekISONodeObject *node);
