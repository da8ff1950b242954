#pragma once
// Minute/second/frame arithmetic for disc addresses (75 frames a second,
// 60 seconds a minute). The helpers work on plain values and add no offset:
// callers that want absolute disc time add the 150-block pregap themselves
// and convert to BCD with EncodeBcd where a format wants BCD.
#include <cstdint>

// Packed BCD of 0-99: tens in the high nibble, units in the low nibble.
uint8_t EncodeBcd(uint8_t value);
// Writes n as minute, second, frame into bytes 1-3 of a 4-byte MSF field;
// byte 0 is left alone. The minute is kept in one byte.
void LbaToMsfField(uint8_t field[4], uint32_t n);
// Adds n blocks to the minute, second, frame in bytes 1-3 of a 4-byte MSF
// field, carrying at 75 frames and 60 seconds.
void AddBlocksToMsf(uint8_t field[4], uint32_t n);
// Writes n as minute, second, frame into a 3-byte field.
void LbaToMsf(uint8_t field[3], uint32_t n);
