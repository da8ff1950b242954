// The read-ahead cache over a source in memory: the bytes come out in order
// whatever the ring size and the request sizes, the start and limit bound
// them, a short source read ends the data, and closing never waits for a
// filler that sits on a full ring.
// thread lane: a filler thread reads ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/image/container_base.h"
#include "engine/device/read_cache.h"

namespace {

// A source of known bytes that can fail from a given offset on and records
// the size of every read.
class MemoryFile : public OrvekFile {
public:
  explicit MemoryFile(size_t size, size_t failAt = SIZE_MAX) : failAt_(failAt) {
    data_.resize(size);
    for (size_t i = 0; i < size; ++i)
      data_[i] = char(i * 13 + i / 4099);
  }
  size_t Read(void *buffer, size_t count) override {
    const size_t end = std::min({position_ + count, data_.size(), std::max(failAt_, position_)});
    const size_t n = end > position_ ? end - position_ : 0;
    std::copy_n(data_.data() + position_, n, static_cast<char *>(buffer));
    position_ += n;
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.push_back(count);
    return n;
  }
  int Seek(int64_t offset, int whence) override {
    position_ = size_t(whence == 2 ? int64_t(data_.size()) + offset : offset);
    return 0;
  }
  uint64_t Tell() override { return position_; }
  std::vector<size_t> Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  std::string data_;

private:
  size_t position_ = 0;
  size_t failAt_;
  std::mutex mutex_;
  std::vector<size_t> reads_;
};

// Everything the cache hands out, asking `request` bytes at a time.
std::string Drain(_READ_CACHE *cache, uint32_t request) {
  std::string out;
  std::vector<char> buffer(request);
  while (uint32_t got = ReadFromCache(cache, buffer.data(), request))
    out.append(buffer.data(), got);
  return out;
}

TEST(ReadCache, HandsOutTheSourceInOrderAcrossTheRingsEnd) {
  const struct {
    uint32_t ring, request;
    uint64_t start, limit;
  } cases[] = {
      {100000, 30000, 0, 0},        // requests straddle the ring's end
      {65536, 65536, 0, 0},         // request as large as the ring
      {8388608, 65536, 0, 0},       // the burns' size: the whole source in one fill
      {50000, 4096, 12345, 0},      // from a start to the end
      {50000, 7000, 2048, 300000},  // a start and a limit inside the source
      {50000, 7000, 2048, 9000000}, // a limit beyond the source is cut to it
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "ring " << c.ring << " request " << c.request << " start " << c.start
                                    << " limit " << c.limit);
    MemoryFile source(1000000);
    _READ_CACHE *cache = OpenReadCache(&source, c.ring, c.start, c.limit);
    ASSERT_NE(cache, nullptr);
    const std::string out = Drain(cache, c.request);
    CloseReadCache(cache);
    std::string expected = source.data_.substr(c.start);
    if (c.limit != 0 && expected.size() > c.limit)
      expected.resize(c.limit);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    // Each fill step reads the free space in at most two reads (split at the
    // ring's end), never more than the ring holds.
    for (size_t read : source.Reads())
      EXPECT_LE(read, c.ring);
    EXPECT_EQ(source.Reads().front(), std::min<size_t>(c.ring, expected.size()));
  }
}

// Takes in place where the bytes lie in one piece of the ring, copies
// elsewhere, as a burn does; the bytes come out in order either way.
TEST(ReadCache, HandsOutInPlaceWhereTheBytesLieInOnePiece) {
  const struct {
    uint32_t ring, request;
    size_t size;
    bool allInPlace; // every take but a short last one lies in one piece
  } cases[] = {
      {262144, 65536, 1000000, true},  // a ring of whole requests: 15 in place, a short rest copied
      {8388608, 65536, 3 << 20, true}, // the burns' sizes
      {100000, 30000, 1000000, false}, // some requests straddle the ring's end
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "ring " << c.ring << " request " << c.request);
    MemoryFile source(c.size);
    _READ_CACHE *cache = OpenReadCache(&source, c.ring, 0, 0);
    ASSERT_NE(cache, nullptr);
    const uint8_t *ringStart = cache->Ring.get();
    std::string out;
    std::vector<char> buffer(c.request);
    size_t inPlace = 0, copied = 0;
    for (;;) {
      if (const uint8_t *bytes = PeekCache(cache, c.request)) {
        ASSERT_TRUE(bytes >= ringStart && bytes + c.request <= ringStart + c.ring);
        out.append(reinterpret_cast<const char *>(bytes), c.request);
        ReleaseFromCache(cache, c.request);
        ++inPlace;
        continue;
      }
      const uint32_t got = ReadFromCache(cache, buffer.data(), c.request);
      if (got == 0)
        break;
      out.append(buffer.data(), got);
      ++copied;
    }
    CloseReadCache(cache);
    EXPECT_TRUE(out == source.data_) << out.size();
    EXPECT_GT(inPlace, 0u);
    if (c.allInPlace)
      EXPECT_EQ(copied, c.size % c.request ? 1u : 0u);
    else
      EXPECT_GT(copied, 1u);
  }
}

TEST(ReadCache, NothingToReadGivesNoCache) {
  MemoryFile source(4096);
  EXPECT_EQ(OpenReadCache(nullptr, 65536, 0, 0), nullptr);
  EXPECT_EQ(OpenReadCache(&source, 65536, 4096, 0), nullptr);
  EXPECT_EQ(OpenReadCache(&source, 65536, 5000, 0), nullptr);
  EXPECT_EQ(ReadFromCache(nullptr, nullptr, 10), 0u);
  EXPECT_EQ(PeekCache(nullptr, 10), nullptr);
  CloseReadCache(nullptr);
}

TEST(ReadCache, EndIsReachedExactlyAndTheRestIsReturnedWhole) {
  MemoryFile source(10000);
  _READ_CACHE *cache = OpenReadCache(&source, 4096, 1000, 9000);
  ASSERT_NE(cache, nullptr);
  std::vector<char> buffer(4096);
  EXPECT_EQ(ReadFromCache(cache, buffer.data(), 4096), 4096u);
  EXPECT_EQ(ReadFromCache(cache, buffer.data(), 4096), 4096u);
  // 808 bytes remain: a larger request gets them, not 0; then 0.
  EXPECT_EQ(ReadFromCache(cache, buffer.data(), 4096), 808u);
  EXPECT_EQ(std::string(buffer.data(), 808), source.data_.substr(9192, 808));
  EXPECT_EQ(ReadFromCache(cache, buffer.data(), 4096), 0u);
  EXPECT_EQ(cache->ErrorFlag, 0u);
  CloseReadCache(cache);
}

TEST(ReadCache, ShortSourceReadDeliversWhatCameBeforeThenFallsShort) {
  MemoryFile source(200000, 150000);
  _READ_CACHE *cache = OpenReadCache(&source, 65536, 0, 0);
  ASSERT_NE(cache, nullptr);
  const std::string out = Drain(cache, 32768);
  // The step that failed is not counted: what came before it is delivered.
  EXPECT_LT(out.size(), 150000u);
  EXPECT_EQ(out.size() % 32768, 0u); // fill steps are whole takes of the consumer
  EXPECT_TRUE(out == source.data_.substr(0, out.size()));
  EXPECT_EQ(cache->ErrorFlag, 1u);
  CloseReadCache(cache);
}

TEST(ReadCache, CloseStopsAFillerWaitingOnAFullRing) {
  MemoryFile source(1000000);
  _READ_CACHE *cache = OpenReadCache(&source, 8192, 0, 0);
  ASSERT_NE(cache, nullptr);
  std::vector<char> buffer(100);
  EXPECT_EQ(ReadFromCache(cache, buffer.data(), 100), 100u);
  EXPECT_LT(CachedBytes(cache), 8192u + 1);
  CloseReadCache(cache); // returns: the filler is woken and leaves
}

} // namespace
