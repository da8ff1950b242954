// The libFuzzer entry of one target, chosen when the target is built.
#include "fuzz/fuzz_targets.h"

int ORVEK_FUZZ_TARGET(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return ORVEK_FUZZ_TARGET(data, size); }
