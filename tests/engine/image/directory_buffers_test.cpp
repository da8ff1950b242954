// The buffers the tree loaders read directories into: one per level being
// read, kept for the next directory at that level, gone once the outermost
// read ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "engine/image/directory_buffers.h"

TEST(DirectoryBuffer, EachLevelHasItsOwnBufferAndTheNextDirectoryAtALevelReusesIt) {
  const DirectoryBuffer top;
  top.Bytes().assign(100, 7);
  const uint8_t *firstAtLevelOne = nullptr;
  {
    const DirectoryBuffer child;
    EXPECT_NE(&child.Bytes(), &top.Bytes());
    child.Bytes().resize(4096);
    firstAtLevelOne = child.Bytes().data();
  }
  {
    const DirectoryBuffer sibling;
    sibling.Bytes().resize(2048); // no larger: no new memory
    EXPECT_EQ(sibling.Bytes().data(), firstAtLevelOne);
  }
  EXPECT_EQ(top.Bytes().size(), 100u);
  EXPECT_EQ(top.Bytes()[99], 7);
}

TEST(DirectoryBuffer, TheOutermostReadFreesEveryLevel) {
  {
    const DirectoryBuffer top;
    const DirectoryBuffer child;
    top.Bytes().resize(1 << 16);
    child.Bytes().resize(1 << 16);
  }
  const DirectoryBuffer again;
  EXPECT_EQ(again.Bytes().capacity(), 0u);
}

TEST(DirectoryBuffer, ThreadsReadWithBuffersOfTheirOwn) {
  const DirectoryBuffer mine;
  const std::vector<uint8_t> *theirs = nullptr;
  std::thread([&] {
    const DirectoryBuffer buffer;
    theirs = &buffer.Bytes();
    EXPECT_EQ(buffer.Bytes().size(), 0u);
  }).join();
  EXPECT_NE(theirs, &mine.Bytes());
}
