// The millisecond counter: it advances, and it wraps as an unsigned 32-bit value.

#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::milliseconds;
using platform::setMillisecondsOffset;

class Timer : public ::testing::Test {
 protected:
  void TearDown() override { setMillisecondsOffset(0); }
};

TEST_F(Timer, Advances) {
  uint32_t start = milliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint32_t elapsed = milliseconds() - start;
  EXPECT_GE(elapsed, 25u);
  EXPECT_LT(elapsed, 5000u);
}

TEST_F(Timer, WrapsPastTheTopOfThirtyTwoBits) {
  // Put the counter 20 ms before the wrap.
  setMillisecondsOffset(0u - milliseconds() - 20u);
  uint32_t before = milliseconds();
  EXPECT_GE(before, 0xFFFFFFFFu - 25u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  uint32_t after = milliseconds();
  EXPECT_LT(after, before);  // it wrapped
  EXPECT_LT(after, 5000u);
  // Unsigned subtraction still gives the elapsed time across the wrap.
  uint32_t elapsed = after - before;
  EXPECT_GE(elapsed, 55u);
  EXPECT_LT(elapsed, 5000u);
}

TEST_F(Timer, OffsetShiftsEveryReading) {
  uint32_t plain = milliseconds();
  setMillisecondsOffset(1000000u);
  uint32_t shifted = milliseconds();
  EXPECT_GE(shifted - plain, 1000000u);
  EXPECT_LT(shifted - plain, 1005000u);
}

}  // namespace
