// The ISO 9660 primary and the Joliet supplementary volume descriptor with
// their default contents (ECMA-119 8.4 and 8.5), and the image's identifier
// blocks laid over them. The writers fill in what only the finished layout
// knows: volume space size, path tables and root directory record.
#include <cstdio>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_volume_descriptor.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/sector_geometry.h"

namespace {

// The product banner recorded as publisher and data preparer.
constexpr char kProductBanner[] = "OrvekISO 0.1 - Copyright (C) the OrvekISO developers";
// A Joliet field holds two bytes per character, so the banner's 2 × length bytes must fit the
// 128-byte publisher and preparer fields.
static_assert(sizeof kProductBanner - 1 <= 64, "the Joliet layout holds a banner of at most 64 characters");

// The field widths: 32-byte system and volume identifiers, 128-byte set, publisher, preparer and
// application identifiers, 37-byte file identifiers, and 17-byte dates.
constexpr size_t kIdBytes = 32, kLongIdBytes = 128, kFileIdBytes = 37, kDateBytes = 17;

void StartDescriptor(uint8_t *descriptor, uint8_t type) {
  // Zeroing the whole sector first leaves every field that no later step sets as zero bytes. The
  // block size goes in as both-endian 16-bit numbers.
  std::memset(descriptor, 0, kSectorBytes);
  descriptor[kVolDescType] = type;
  std::memcpy(descriptor + kVolDescStandardId, "CD001", 5);
  descriptor[kVolDescVersion] = 1;
  put_both16(descriptor + kVolDescBlockSize, kSectorBytes);
  descriptor[kVolDescStructureVersion] = 1;
}

// Creation and modification dates: 14 digits of the UTC time, then the
// hundredths and the zone as zero bytes.
void PutDates(uint8_t *descriptor) {
  const std::tm now = platform::NowUtc();
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min, now.tm_sec);
  // The digits fill the first 14 of each date's 17 bytes, and the memset keeps the last three
  // zero.
  for (size_t at : {kVolDescCreated, kVolDescModified}) {
    std::memset(descriptor + at, 0, kDateBytes);
    std::memcpy(descriptor + at, digits, 14);
  }
}

// The label in big-endian UCS-2, at most 16 characters: the bytes and their count.
size_t WideLabel(const char *label, uint8_t *out) {
  const _bufferPtr<char16_t> wide = ConvertAnsiToUcs2Be(label);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(wide.GetData());
  size_t length = 0;
  // The scan stops at the first 16-bit zero unit or after 32 bytes (16 characters), so "DATA"
  // gives 8 bytes.
  while (length < kIdBytes && (bytes[length] || bytes[length + 1]))
    length += 2;
  std::memcpy(out, bytes, length);
  return length;
}

void CopyField(char *out, const uint8_t *field, size_t bytes) {
  // out must hold bytes + 1 chars. The field is copied as stored, trailing padding included, and
  // then terminated.
  std::memcpy(out, field, bytes);
  out[bytes] = 0;
}

void PutField(uint8_t *descriptor, size_t at, const char *field, size_t bytes) {
  // Exactly bytes bytes are taken from field and no terminator is written, so each source must
  // hold at least that many chars.
  std::memcpy(descriptor + at, field, bytes);
}

// The volume identifier and the dates are not touched, so the label and times from the default
// build stay. The identifier bytes are laid as given, on Joliet as on the primary.
void LayIdentifiers(uint8_t *descriptor, const _VOLUME_IDENTIFIERS &ids) {
  PutField(descriptor, kVolDescSystemId, ids.SystemId, kIdBytes);
  PutField(descriptor, kVolDescVolumeSetId, ids.VolumeSetId, kLongIdBytes);
  PutField(descriptor, kVolDescPublisherId, ids.PublisherId, kLongIdBytes);
  PutField(descriptor, kVolDescPreparerId, ids.DataPreparerId, kLongIdBytes);
  PutField(descriptor, kVolDescApplicationId, ids.ApplicationId, kLongIdBytes);
  PutField(descriptor, kVolDescCopyrightId, ids.CopyrightFileId, kFileIdBytes);
  PutField(descriptor, kVolDescAbstractId, ids.AbstractFileId, kFileIdBytes);
  PutField(descriptor, kVolDescBibliographicId, ids.BibliographicFileId, kFileIdBytes);
}

} // namespace

void CopyIdentifiersFromDescriptor(const uint8_t *descriptor, _VOLUME_IDENTIFIERS &out) {
  // All nine identifiers are copied, including VolumeId, which LayIdentifiers never writes back.
  CopyField(out.VolumeId, descriptor + kVolDescVolumeId, kIdBytes);
  CopyField(out.SystemId, descriptor + kVolDescSystemId, kIdBytes);
  CopyField(out.VolumeSetId, descriptor + kVolDescVolumeSetId, kLongIdBytes);
  CopyField(out.PublisherId, descriptor + kVolDescPublisherId, kLongIdBytes);
  CopyField(out.DataPreparerId, descriptor + kVolDescPreparerId, kLongIdBytes);
  CopyField(out.ApplicationId, descriptor + kVolDescApplicationId, kLongIdBytes);
  CopyField(out.CopyrightFileId, descriptor + kVolDescCopyrightId, kFileIdBytes);
  CopyField(out.AbstractFileId, descriptor + kVolDescAbstractId, kFileIdBytes);
  CopyField(out.BibliographicFileId, descriptor + kVolDescBibliographicId, kFileIdBytes);
}

void OrvekISOControl::BuildDefaultPrimaryDescriptor(uint8_t *descriptor) {
  StartDescriptor(descriptor, 1);
  // The label field as held: a shorter label is followed by zero bytes.
  std::memcpy(descriptor + kVolDescVolumeId, Label, kIdBytes);
  // The set identifier is padded with spaces and begins with the label up to its first NUL, at
  // most 32 bytes.
  std::memset(descriptor + kVolDescVolumeSetId, ' ', kLongIdBytes);
  std::memcpy(descriptor + kVolDescVolumeSetId, Label, strnlen(Label, kIdBytes));
  // sizeof counts the terminator, so the banner is followed by zero bytes rather than spaces in
  // the rest of the field.
  std::memcpy(descriptor + kVolDescPublisherId, kProductBanner, sizeof kProductBanner);
  std::memcpy(descriptor + kVolDescPreparerId, kProductBanner, sizeof kProductBanner);
  for (size_t at : {kVolDescCopyrightId, kVolDescAbstractId, kVolDescBibliographicId})
    std::memset(descriptor + at, ' ', kFileIdBytes);
  PutDates(descriptor);
}

void OrvekISOControl::BuildDefaultJolietDescriptor(uint8_t *descriptor) {
  StartDescriptor(descriptor, 2);
  uint8_t label[kIdBytes + 2] = {};
  const size_t labelBytes = WideLabel(Label, label);
  std::memcpy(descriptor + kVolDescVolumeId, label, labelBytes);
  std::memcpy(descriptor + kVolDescEscapes, "%/E", 3); // UCS-2 level 3
  // Each UCS-2 unit is 0x00 0x20, a big-endian space.
  for (size_t i = 0; i < kLongIdBytes; i += 2) {
    descriptor[kVolDescVolumeSetId + i] = 0;
    descriptor[kVolDescVolumeSetId + i + 1] = ' ';
  }
  std::memcpy(descriptor + kVolDescVolumeSetId, label, labelBytes);
  const _bufferPtr<char16_t> banner = ConvertAnsiToUcs2Be(kProductBanner);
  // Two bytes per character without the terminator; the rest of each field keeps the zeros from
  // StartDescriptor.
  const size_t bannerBytes = 2 * (sizeof kProductBanner - 1);
  std::memcpy(descriptor + kVolDescPublisherId, banner.GetData(), bannerBytes);
  std::memcpy(descriptor + kVolDescPreparerId, banner.GetData(), bannerBytes);
  PutDates(descriptor);
}

void OrvekISOControl::BuildPrimaryDescriptor(uint8_t *descriptor) {
  BuildDefaultPrimaryDescriptor(descriptor);
  // The defaults come first, so the identifiers laid afterwards replace them. Identifiers[0] is
  // for the primary descriptor, and Identifiers[1] is used for Joliet.
  LayIdentifiers(descriptor, Identifiers[0]);
}

void OrvekISOControl::BuildJolietDescriptor(uint8_t *descriptor) {
  BuildDefaultJolietDescriptor(descriptor);
  LayIdentifiers(descriptor, Identifiers[1]);
}
