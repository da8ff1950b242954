#pragma once
// Every SCSI/MMC command routine of the device layer, and the MSF helpers.
#include "engine/device/mmc_capabilities.h"
#include "engine/device/mmc_configuration.h"
#include "engine/device/mmc_disc_info.h"
#include "engine/device/mmc_format.h"
#include "engine/device/mmc_performance.h"
#include "engine/device/mmc_read.h"
#include "engine/device/mmc_toc.h"
#include "engine/device/mmc_unit.h"
#include "engine/device/mmc_write.h"
#include "engine/device/msf.h"
