// Mode 1 sector encoding throughput against a plain memory copy of the same
// bytes, both timed on this process's CPU clock so that a busy machine does
// not count against either. Prints MB/s of each and encoding/memcpy.
//   orvek-sector-bench [SECTORS [ROUNDS]]   (default 4096 sectors, 50 rounds)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/sector_encoding.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The best of `rounds` timings of `step` over the whole buffer, in MB/s.
template <typename Step> double BestMegabytesPerSecond(size_t bytes, int rounds, Step step) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    double start = CpuSeconds();
    step();
    double took = CpuSeconds() - start;
    if (took < best)
      best = took;
  }
  return double(bytes) / best / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  size_t sectors = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4096;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  if (sectors == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: orvek-sector-bench [SECTORS [ROUNDS]]\n");
    return 2;
  }
  const size_t bytes = sectors * kRawSectorBytes;
  std::vector<uint8_t> image(bytes), copy(bytes);
  std::mt19937_64 rng(27);
  for (size_t i = 0; i < bytes; i += 8) {
    uint64_t v = rng();
    std::memcpy(&image[i], &v, 8);
  }
  for (size_t s = 0; s < sectors; ++s)
    WriteSyncAndHeader(&image[s * kRawSectorBytes], int64_t(s), 1);

  double encode = BestMegabytesPerSecond(bytes, rounds, [&] {
    for (size_t s = 0; s < sectors; ++s)
      EncodeMode1Sector(&image[s * kRawSectorBytes]);
  });
  double memcpy_rate = BestMegabytesPerSecond(bytes, rounds, [&] {
    std::memcpy(copy.data(), image.data(), bytes);
    asm volatile("" : : "r"(copy.data()) : "memory"); // keep the copy
  });
  uint32_t check = 0;
  for (size_t i = 0; i < bytes; i += 509)
    check = check * 31 + image[i];
  std::printf("sectors %zu (%zu bytes), check %08x\n", sectors, bytes, unsigned(check));
  std::printf("mode1 encode %8.0f MB/s\nmemcpy       %8.0f MB/s\nencode/memcpy %.3f\n", encode, memcpy_rate,
              encode / memcpy_rate);
  return 0;
}
