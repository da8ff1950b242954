#include <cstring>

#include "platform/byte_order.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"

namespace {

// Every entry starts with its signature, its length and version 1.
void EntryHeader(uint8_t *at, const char *signature, uint32_t length) {
  at[0] = uint8_t(signature[0]);
  at[1] = uint8_t(signature[1]);
  at[2] = uint8_t(length);
  at[3] = 1;
}

// POSIX file modes: folders readable and searchable by all, files readable
// by all and executable by all only when their source was executable. No
// write bits: the disc is read-only, and its extraction gives the owner
// write permission back.
constexpr uint32_t kFolderMode = 040555;
constexpr uint32_t kFileMode = 0100444;
constexpr uint32_t kExecuteBits = 0111;
// TF flags: modify, access and attributes times, 7-byte form.
constexpr uint8_t kTimesRecorded = 0x0E;

} // namespace

void FillSuspSP(uint8_t *at, uint8_t skipped) {
  EntryHeader(at, "SP", kSuspSPBytes);
  at[4] = 0xBE;
  at[5] = 0xEF;
  at[6] = skipped;
}

void FillSuspPD(uint8_t *at, uint32_t length) {
  EntryHeader(at, "PD", length);
  std::memset(at + 4, 0, length - 4);
}

uint32_t FillRootSuspLead(uint8_t *at, bool xaFields) {
  if (!xaFields) {
    FillSuspSP(at);
    return kRootLeadBytes;
  }
  constexpr uint32_t half = (kRootLeadBytesXa - kSuspSPBytes) / 2;
  FillSuspSP(at, uint8_t(kRootLeadBytesXa - kSuspSPBytes));
  FillSuspPD(at + kSuspSPBytes, half);
  FillSuspPD(at + kSuspSPBytes + half, half);
  return kRootLeadBytesXa;
}

uint32_t FillSuspER(uint8_t *at, uint8_t extensionId) {
  const char *id = RockRidgeExtensionText(extensionId);
  const uint32_t idLength = uint32_t(std::strlen(id));
  const uint32_t length = 8 + idLength; // at most kSuspERBytes
  EntryHeader(at, "ER", length);
  at[4] = idLength;
  at[5] = 0; // no descriptor text
  at[6] = 0; // no source text
  at[7] = 1; // extension version
  std::memcpy(at + 8, id, idLength);
  return length;
}

void FillSuspCE(uint8_t *at, uint32_t block, uint32_t offset, uint32_t length) {
  EntryHeader(at, "CE", kSuspCEBytes);
  put_both32(at + 4, block);
  put_both32(at + 12, offset);
  put_both32(at + 20, length);
}

void FillRockRidgeRR(uint8_t *at) {
  EntryHeader(at, "RR", kRockRidgeRRBytes);
  at[4] = 0;
}

uint32_t FillRockRidgeNM(uint8_t *at, const char *name) {
  const size_t length = name ? CutUtf8(name, std::strlen(name), kRockRidgeNameBytes) : 0;
  return FillRockRidgeNMPiece(at, name, length, false);
}

uint32_t FillRockRidgeNMPiece(uint8_t *at, const char *piece, size_t length, bool continues) {
  const uint32_t entry = kRockRidgeNMHeaderBytes + uint32_t(length);
  EntryHeader(at, "NM", entry);
  at[4] = continues ? 0x01 : 0; // CONTINUE
  if (length)
    std::memcpy(at + kRockRidgeNMHeaderBytes, piece, length);
  return entry;
}

uint32_t FillRockRidgePX(uint8_t *at, bool folder, bool executable, bool withSerial, uint32_t serial) {
  const uint32_t length = withSerial ? kRockRidgeSerialPXBytes : kRockRidgePXBytes;
  EntryHeader(at, "PX", length);
  put_both32(at + 4, folder ? kFolderMode : kFileMode | (executable ? kExecuteBits : 0));
  put_both32(at + 12, 1);
  put_both32(at + 20, 0);
  put_both32(at + 28, 0);
  if (withSerial)
    put_both32(at + kRockRidgePXBytes, serial);
  return length;
}

void FillRockRidgeTF(uint8_t *at, const uint8_t *date) {
  EntryHeader(at, "TF", kRockRidgeTFBytes);
  at[4] = kTimesRecorded;
  for (int k = 0; k < 3; ++k) {
    std::memcpy(at + 5 + 7 * k, date, 6);
    at[5 + 7 * k + 6] = 0;
  }
}
