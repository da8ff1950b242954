#pragma once
// GET CONFIGURATION: the drive's profiles and its current features.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "engine/device/mmc_records.h"

// Feature codes the system asks about.
enum : uint16_t {
  kFeatureProfileList = 0x0000,
  kFeatureMultiRead = 0x001D,
  kFeatureCdRead = 0x001E,
  kFeatureRandomWritable = 0x0020,
  kFeatureCdMastering = 0x002E,
};

// Profiles the burns act on.
enum : uint16_t {
  kProfileCdR = 0x09,
  kProfileCdRw = 0x0A,
  kProfileDvdMinusR = 0x11,
  kProfileDvdMinusRwRestricted = 0x13,
  kProfileDvdMinusRwSequential = 0x14,
  kProfileDvdPlusRw = 0x1A,
  kProfileDvdPlusR = 0x1B,
};

// The profile list (cleared first) and, when current is given, the current
// profile. False when not sent, the answer is empty or does not start with
// the profile list.
bool GetProfiles(_CDC_HANDLE1 *drive, _Array<_CDC_DEVICE_PROFILE> &profiles, uint16_t *current = nullptr);
// True when the drive lists the feature among its current ones.
bool HasFeature(_CDC_HANDLE1 *drive, uint16_t feature);
// True when the drive lists Multi-Read or CD Read as current.
bool SupportsReadCd(_CDC_HANDLE1 *drive);
// Like HasFeature; the found descriptor (its 4-byte header and additional
// length bytes, as far as the answer and length reach) is copied to buffer
// when one is given.
bool GetFeatureDescriptor(_CDC_HANDLE1 *drive, uint16_t feature, void *buffer = nullptr, uint32_t length = 0);
