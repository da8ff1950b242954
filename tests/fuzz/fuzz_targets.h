#pragma once
// The fuzz targets: one per reader of untrusted images. Each takes any bytes
// and must end without a crash, a hang, a leak or an allocation out of
// proportion to its input. libFuzzer drives them (ORVEK_FUZZ builds), and the
// corpus replay runs every committed input through them in the normal suite.
#include <cstddef>
#include <cstdint>

#include <vector>

// One target: the folder of its corpus (tests/fuzz/corpus/<name>) and its
// entry. Each *_target.cpp file defines Fuzz<Name>; the build lists them.
struct FuzzTarget {
  const char *name;
  int (*run)(const uint8_t *data, size_t size);
};

// Every target, in name order.
const std::vector<FuzzTarget> &FuzzTargetTable();
