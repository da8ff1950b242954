/*
 * Checks DeleteObjectInBackground against ThreadGroup: an object handed over as a Base pointer is
 * destroyed once and off the calling thread, and its group's WaitAll, its group's end and
 * ProcessThreads().WaitAll each wait for that deletion; a null pointer returns false and starts
 * nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/image/background_delete.h"

namespace {

struct Base {
  // Virtual so that deleting through a Base pointer runs Tracked's destructor; without it the
  // counter would stay 0.
  virtual ~Base() = default;
};

// Records where and that it was destroyed; reached only through Base's
// virtual destructor.
struct Tracked : Base {
  Tracked(std::atomic<int> &deleted, std::thread::id *deleter = nullptr) : deleted_(deleted), deleter_(deleter) {}
  ~Tracked() override {
    // Null when a test only counts deletions.
    if (deleter_)
      *deleter_ = std::this_thread::get_id();
    ++deleted_;
  }
  std::atomic<int> &deleted_;
  std::thread::id *deleter_;
};

TEST(DeleteObjectInBackground, DeletesThroughTheBaseOnAnotherThread) {
  std::atomic<int> deleted{0};
  std::thread::id deleter;
  platform::ThreadGroup group;
  Base *object = new Tracked(deleted, &deleter);
  EXPECT_TRUE(DeleteObjectInBackground(object, group));
  group.WaitAll();
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(deleter, std::this_thread::get_id());
}

TEST(DeleteObjectInBackground, OwnerGroupWaitsForEveryDeletionWhenItEnds) {
  std::atomic<int> deleted{0};
  constexpr int kObjects = 50;
  {
    platform::ThreadGroup group;
    for (int i = 0; i < kObjects; ++i)
      DeleteObjectInBackground(new Tracked(deleted), group);
  }
  // The group went out of scope above, so all 50 deletions had finished before this check.
  EXPECT_EQ(deleted, kObjects);
}

TEST(DeleteObjectInBackground, ProcessGroupCountsTheDeletionsToo) {
  std::atomic<int> deleted{0};
  platform::ThreadGroup group;
  ASSERT_TRUE(DeleteObjectInBackground(new Tracked(deleted), group));
  platform::ProcessThreads().WaitAll();
  EXPECT_EQ(deleted, 1);
}

TEST(DeleteObjectInBackground, NullIsIgnored) {
  platform::ThreadGroup group;
  EXPECT_FALSE(DeleteObjectInBackground(static_cast<Base *>(nullptr), group));
  EXPECT_EQ(group.Running(), 0u);
}

} // namespace
