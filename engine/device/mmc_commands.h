#pragma once
// Every SCSI/MMC command routine of the device layer, and the MSF helpers.
#include "mmc_capabilities.h"
#include "mmc_configuration.h"
#include "mmc_disc_info.h"
#include "mmc_format.h"
#include "mmc_performance.h"
#include "mmc_read.h"
#include "mmc_toc.h"
#include "mmc_unit.h"
#include "mmc_write.h"
#include "msf.h"
