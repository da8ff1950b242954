// Critical sections, events, tracked threads, and the one place threads start.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/thread_start.h"
#include "platform/tracked_thread.h"

using namespace platform;

namespace {

bool TryFromOtherThread(CriticalSection &cs) {
  bool got = false;
  std::thread([&] {
    got = cs.TryEnter();
    if (got)
      cs.Leave();
  }).join();
  return got;
}

TEST(CriticalSection, OwnerReentersOthersWaitUntilLastLeave) {
  CriticalSection cs;
  cs.Enter();
  {
    Lock again(cs); // the owner takes it again without blocking
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
  }
  EXPECT_FALSE(TryFromOtherThread(cs)) << "still held once";
  cs.Leave();
  EXPECT_TRUE(TryFromOtherThread(cs));
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  Event e(true, false);
  EXPECT_FALSE(e.Wait(0));
  EXPECT_FALSE(e.Wait(5)) << "times out unsignalled";
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(-1));
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
  EXPECT_TRUE(Event(true, true).Wait(0));
}

TEST(Event, AutoResetReleasesOneWaitAndClears) {
  Event e(false, true);
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0)) << "cleared by the first wait";
  e.Set();
  e.Set(); // setting twice is still one release
  EXPECT_TRUE(e.Wait(1));
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WakesWaitersOnOtherThreads) {
  Event go(true), done(false);
  std::atomic<int> woken{0};
  std::thread waiters[3];
  for (auto &t : waiters)
    t = std::thread([&] {
      if (go.Wait(-1) && ++woken == 3)
        done.Set();
    });
  go.Set();
  EXPECT_TRUE(done.Wait(-1));
  for (auto &t : waiters)
    t.join();
  EXPECT_EQ(woken, 3);
}

TEST(ThreadGroup, WaitAllWaitsForSlowWork) {
  ThreadGroup group;
  Event gate(true);
  std::atomic<int> finished{0};
  const size_t before = ProcessThreads().Running();
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(group.Start([&] {
      gate.Wait(-1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++finished;
    }));
  EXPECT_EQ(group.Running(), 4u);
  EXPECT_GE(ProcessThreads().Running(), before + 4);
  gate.Set();
  group.WaitAll();
  EXPECT_EQ(finished, 4);
  EXPECT_EQ(group.Running(), 0u);
}

TEST(ThreadGroup, ThrowingWorkStillEnds) {
  ThreadGroup group;
  ASSERT_TRUE(group.Start([] { throw std::runtime_error("work failed"); }));
  group.WaitAll();
  EXPECT_EQ(group.Running(), 0u);
}

TEST(ThreadGroup, DestructorWaits) {
  std::atomic<bool> finished{false};
  {
    ThreadGroup group;
    ASSERT_TRUE(group.Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      finished = true;
    }));
  }
  EXPECT_TRUE(finished);
}

// The work's captures often own what is being deleted; they must be gone
// before the owner learns that the thread has ended.
TEST(ThreadGroup, CapturesAreReleasedBeforeTheThreadCountsAsDone) {
  struct Marker {
    std::atomic<bool> *released;
    ~Marker() {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      *released = true;
    }
  };
  std::atomic<bool> released{false};
  ThreadGroup group;
  auto marker = std::make_shared<Marker>(Marker{&released});
  ASSERT_TRUE(group.Start([m = std::move(marker)] {}));
  group.WaitAll();
  EXPECT_TRUE(released);
}

// Under the address sanitizer this catches a thread touching its group after
// the owner, woken by WaitAll, has destroyed it.
TEST(ThreadGroup, OwnerMayDestroyGroupRightAfterWaitAll) {
  for (int round = 0; round < 200; ++round) {
    auto group = std::make_unique<ThreadGroup>();
    ASSERT_TRUE(group->Start([] {}));
    ASSERT_TRUE(group->Start([] {}));
    group->WaitAll();
    group.reset();
  }
  ProcessThreads().WaitAll();
  EXPECT_EQ(ProcessThreads().Running(), 0u);
}

TEST(ThreadGroup, ProcessGroupCountsItsOwnThreadsOnce) {
  ProcessThreads().WaitAll();
  Event gate(true);
  ASSERT_TRUE(ProcessThreads().Start([&] { gate.Wait(-1); }));
  EXPECT_EQ(ProcessThreads().Running(), 1u);
  gate.Set();
  ProcessThreads().WaitAll();
  EXPECT_EQ(ProcessThreads().Running(), 0u);
}

TEST(StartThread, RunsTheWorkWhereTheLaneAllowsThreads) {
  std::atomic<int> ran{0};
  StartThread([&] { ++ran; }).join();
  EXPECT_EQ(ran.load(), 1);
}

// ctest gives the tests outside the thread lane ORVEK_NO_THREADS=1: there every
// road to a thread ends the test, naming the line that puts it in the lane.
TEST(StartThread, OutsideTheThreadLaneEveryRoadToAThreadEndsTheTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<void()> roads[] = {
      [] { StartThread([] {}).join(); },
      [] {
        ThreadGroup group;
        group.Start([] {});
      },
  };
  for (const auto &road : roads)
    EXPECT_DEATH(
        {
          setenv("ORVEK_NO_THREADS", "1", 1);
          road();
        },
        "not in the thread lane.*\n// thread lane: <why>");
}

} // namespace
