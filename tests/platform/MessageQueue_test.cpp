// The message queue without a window: order, peeking, the quit message.

#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace platform;

// Every queue function used here is a free function, so the queue is shared by all tests; clearing
// it in both SetUp and TearDown keeps one test's leftovers out of the next.
class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { clearMessages(); }
  void TearDown() override { clearMessages(); }
};

TEST_F(MessageQueue, EmptyQueuePeeksNothing) {
  Message message{};
  // An empty queue makes peekMessage return false.
  EXPECT_FALSE(peekMessage(message));
}

TEST_F(MessageQueue, MessagesComeOutInPostingOrder) {
  postMessage(nullptr, WM_TIMER, 1, 2);
  // The quit message is posted second and must come out second, so it waits behind earlier
  // messages; peekMessage with no flag removes what it returns.
  postQuitMessage(0);
  Message message{};
  ASSERT_TRUE(peekMessage(message));
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, 2);
  ASSERT_TRUE(peekMessage(message));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_FALSE(peekMessage(message));
}

TEST_F(MessageQueue, PeekWithoutRemoveLeavesTheMessage) {
  postQuitMessage(3);
  Message message{};
  // Passing false leaves the message queued, so the next peek with true returns it again and then
  // removes it.
  ASSERT_TRUE(peekMessage(message, false));
  ASSERT_TRUE(peekMessage(message, true));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_FALSE(peekMessage(message));
}

TEST_F(MessageQueue, QuitCarriesTheExitCode) {
  postQuitMessage(-1);
  Message message{};
  ASSERT_TRUE(peekMessage(message));
  EXPECT_EQ(message.window, nullptr);
  // The exit code travels in the unsigned wParam; casting through intptr_t back to int turns it
  // into -1 again.
  EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(message.wParam)), -1);
}

TEST_F(MessageQueue, ThreadMessagesDispatchToNobody) {
  Message message{nullptr, WM_QUIT, 0, 0};
  translateMessage(message);
  // A message with no window has no procedure to reach, so dispatching it yields 0.
  EXPECT_EQ(dispatchMessage(message), 0);
}

TEST_F(MessageQueue, OtherThreadsMayPost) {
  std::thread poster([] {
    for (int i = 0; i < 100; ++i) postMessage(nullptr, WM_TIMER, static_cast<uintptr_t>(i));
  });
  // The join comes before any peek, so this checks that posts from another thread arrive complete
  // and in order.
  poster.join();
  Message message{};
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.wParam, static_cast<uintptr_t>(i));
  }
  EXPECT_FALSE(peekMessage(message));
}

}  // namespace
