#include "wave_header.h"

#include <cstring>

#include "platform/byte_order.h"

void MakeWaveHeader(uint8_t *header, uint32_t dataBytes) {
  std::memcpy(header, "RIFF", 4);
  put_le32(header + 4, dataBytes + 36);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put_le32(header + 16, 16);     // format block length
  put_le16(header + 20, 1);      // PCM
  put_le16(header + 22, 2);      // channels
  put_le32(header + 24, 44100);  // samples per second
  put_le32(header + 28, 176400); // bytes per second
  put_le16(header + 32, 4);      // bytes per sample frame
  put_le16(header + 34, 16);     // bits per sample
  std::memcpy(header + 36, "data", 4);
  put_le32(header + 40, dataBytes);
}
