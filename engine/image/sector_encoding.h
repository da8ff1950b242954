#pragma once
#include "platform/sector_encoding.h" // the sector codes moved down to the platform layer
