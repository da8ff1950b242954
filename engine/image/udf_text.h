#pragma once
// OSTA compressed Unicode (file identifiers and d-strings) to UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string>

// A file identifier of `length` bytes: compression id 16 gives big-endian
// UCS-2 (an odd last byte dropped); any other id gives 8-bit characters,
// taken as Latin-1. Empty for length 0.
std::string UdfIdentifierToText(const uint8_t *bytes, size_t length);

// A d-string field of `size` bytes whose last byte holds its used length
// (compression id included): empty when that length is 0 or does not fit the
// field; otherwise as UdfIdentifierToText of the used bytes.
std::string UdfDStringToText(const uint8_t *field, size_t size);
