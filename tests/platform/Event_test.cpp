// The manual-reset event: time-outs, signals from another thread, reset.

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using platform::Event;
using Clock = std::chrono::steady_clock;

// A fresh event is unsignalled, so wait(50) must block for about the whole 50 ms and return false.
// The check allows 45 ms to cover timer slack.
TEST(Event, StartsUnsignalledAndTimesOut) {
  Event event;
  auto start = Clock::now();
  EXPECT_FALSE(event.wait(50));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_FALSE(event.isSet());
}

// wait(0) only polls the current state and never blocks; it turns true once set has been called.
TEST(Event, ZeroTimeoutOnlyLooks) {
  Event event;
  EXPECT_FALSE(event.wait(0));
  event.set();
  EXPECT_TRUE(event.wait(0));
}

TEST(Event, CanStartSignalled) {
  Event event(true);
  EXPECT_TRUE(event.wait(0));
}

// The 10 s timeout only bounds the test if set never comes. Finishing in under 5 s shows that the
// wait ended on the signal and not on the timeout.
TEST(Event, SignalFromAnotherThreadEndsTheWait) {
  Event event;
  std::thread signaller([&event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.set();
  });
  auto start = Clock::now();
  EXPECT_TRUE(event.wait(10000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  signaller.join();
}

// The event is manual-reset: each of the three waiters sees the signal, and the event stays set
// after all of them return. Only reset clears it.
TEST(Event, StaysSignalledForEveryWaiterUntilReset) {
  Event event;
  event.set();
  bool seen[3] = {};
  std::thread waiters[3];
  for (int i = 0; i < 3; ++i) waiters[i] = std::thread([&, i] { seen[i] = event.wait(platform::kWaitForever); });
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_TRUE(event.wait(0));
  event.reset();
  EXPECT_FALSE(event.wait(0));
}

// The 20 ms sleep gives the four threads time to start waiting before set is called. One set must
// release all four. released is guarded by the mutex because the waiters increment it
// concurrently.
TEST(Event, ReleasesManyWaitersAtOnce) {
  Event event;
  int released = 0;
  std::mutex lock;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (event.wait(10000)) {
        std::lock_guard<std::mutex> guard(lock);
        ++released;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  event.set();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released, 4);
}

}  // namespace
