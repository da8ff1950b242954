#pragma once
#include "platform/byte_order.h" // the helpers moved down to the platform layer
