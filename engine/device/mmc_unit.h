#pragma once
// Unit-level commands: readiness, tray, speed, cache, mode pages.
#include <cstdint>

#include "engine/device/cdc_records.h"

// TEST UNIT READY. ready = 1 when the unit answers without sense, 0 on NOT
// READY (sense key 2), which still returns true; false otherwise (ready is
// then left as the caller set it). Sends nothing before the layer starts.
bool TestUnitReady(_CDC_HANDLE1 *drive, uint8_t &ready);
// START STOP UNIT: eject 1 ejects the tray, any other value loads it.
// True when sent without sense.
bool StartStopUnit(_CDC_HANDLE1 *drive, int eject);
// MODE SELECT(10) of the caller's parameter list; pf and sp of 1 set the PF
// and SP bits. True when sent without sense.
bool ModeSelect(_CDC_HANDLE1 *drive, int pf, int sp, const void *data, uint32_t length);
// SET CD SPEED in kB/s (0xFFFF = highest). True when sent.
bool SetCDSpeed(_CDC_HANDLE1 *drive, uint16_t read_speed, uint16_t write_speed);
// REZERO UNIT. True when sent without sense.
bool RezeroUnit(_CDC_HANDLE1 *drive);
// SYNCHRONIZE CACHE(10). True when sent.
bool SynchronizeCache(_CDC_HANDLE1 *drive);
