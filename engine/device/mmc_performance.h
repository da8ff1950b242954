#pragma once
// GET PERFORMANCE and SET STREAMING: write speeds of the current medium.
#include "engine/device/cdc_records.h"
#include "engine/device/mmc_records.h"

// The first write-speed descriptor of GET PERFORMANCE, in a zeroed record.
// False when not sent or the answer's data length is below 20.
bool GetPerformance(_CDC_HANDLE1 *drive, _CDC_PERFORMANCE &performance);
// SET STREAMING with one performance descriptor. True when sent.
bool SetStreaming(_CDC_HANDLE1 *drive, const _CDC_STREAMING_DESC &desc);
