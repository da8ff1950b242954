#include "engine/device/mmc_configuration.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/mmc_request.h"

namespace {

constexpr uint32_t kConfigurationAnswer = 1024;
// The answer starts with an 8-byte feature header: the data length (bytes
// 0-3, not counting itself) and the current profile (bytes 6-7).
constexpr size_t kFeatureHeader = 8;

// GET CONFIGURATION from feature 0 with the given RT field; the answer view
// ends where the drive's data length says.
bool SendGetConfiguration(_CDC_HANDLE1 *drive, uint8_t rt, MmcRequest &request, AnswerBytes &answer) {
  request.Cdb()[1] = rt;
  put_be16(request.Cdb() + 7, kConfigurationAnswer);
  request.OwnData(kConfigurationAnswer);
  if (!request.Send(drive))
    return false;
  answer = request.Answer();
  answer.LimitTo(size_t(answer.Be32(0)) + 4);
  return true;
}

// Walks the current feature descriptors for the first one whose code is
// among codes. Returns its offset and length (header included, cut to the
// answer), or false.
bool FindCurrentFeature(_CDC_HANDLE1 *drive, std::initializer_list<uint16_t> codes, MmcRequest &request,
                        AnswerBytes &answer, size_t &at, size_t &length) {
  if (!SendGetConfiguration(drive, 0x01, request, answer) || request.HasSense())
    return false;
  // Each step moves at least 4 bytes, so the walk ends.
  for (at = kFeatureHeader; answer.Holds(at, 4); at += 4 + size_t(answer.U8(at + 3))) {
    const uint16_t code = answer.Be16(at);
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
      length = std::min(4 + size_t(answer.U8(at + 3)), answer.Size() - at);
      return true;
    }
  }
  return false;
}

} // namespace

bool GetProfiles(_CDC_HANDLE1 *drive, _Array<_CDC_DEVICE_PROFILE> &profiles, uint16_t *current) {
  profiles.Clear();
  MmcRequest request(kDirectionIn, 10, {0x46});
  AnswerBytes answer(nullptr, 0);
  if (!SendGetConfiguration(drive, 0x02, request, answer))
    return false;
  // The profile list must be there with its whole 4-byte header.
  if (answer.Be32(0) == 0 || !answer.Holds(kFeatureHeader, 4) || answer.Be16(kFeatureHeader) != kFeatureProfileList)
    return false;
  if (current)
    *current = answer.Be16(6);
  // Profile descriptors: 4 bytes each behind the feature header, as far as
  // the feature's additional length and the answer reach.
  AnswerBytes list = answer;
  list.LimitTo(kFeatureHeader + 4 + answer.U8(kFeatureHeader + 3));
  const size_t count = list.RecordsFrom(kFeatureHeader + 4, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kFeatureHeader + 4 + 4 * i;
    _CDC_DEVICE_PROFILE profile;
    profile.profile = list.Be16(at);
    profile.current = list.U8(at + 2) & 1;
    profiles.Add(profile);
  }
  return true;
}

bool HasFeature(_CDC_HANDLE1 *drive, uint16_t feature) { return GetFeatureDescriptor(drive, feature); }

bool SupportsReadCd(_CDC_HANDLE1 *drive) {
  MmcRequest request(kDirectionIn, 10, {0x46});
  AnswerBytes answer(nullptr, 0);
  size_t at = 0, length = 0;
  return FindCurrentFeature(drive, {kFeatureMultiRead, kFeatureCdRead}, request, answer, at, length);
}

bool GetFeatureDescriptor(_CDC_HANDLE1 *drive, uint16_t feature, void *buffer, uint32_t length) {
  MmcRequest request(kDirectionIn, 10, {0x46});
  AnswerBytes answer(nullptr, 0);
  size_t at = 0, found = 0;
  if (!FindCurrentFeature(drive, {feature}, request, answer, at, found))
    return false;
  if (buffer)
    std::memcpy(buffer, answer.Data() + at, std::min(found, size_t(length)));
  return true;
}
