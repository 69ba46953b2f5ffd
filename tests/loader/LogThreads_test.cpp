// The log's nesting belongs to each thread: a loader thread indenting and
// unindenting never shifts (nor races with) the main thread's lines.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/Log.h"

namespace {

TEST(LogThreads, EachThreadKeepsItsOwnIndentation) {
  krv::LogScope outer;
  const std::string expected = "\n  main %d";
  ASSERT_EQ(std::string(krv::composeLogLine("main %d")), expected);

  std::atomic<bool> stop{false};
  std::string loaderLine;
  std::thread loader([&] {
    EXPECT_EQ(std::string(krv::composeLogLine("x")), "\nx") << "a new thread starts unindented";
    do {
      krv::LogScope a;
      krv::LogScope b;
      loaderLine = krv::composeLogLine("x");
    } while (!stop.load());
  });
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(std::string(krv::composeLogLine("main %d")), expected);
  stop = true;
  loader.join();
  EXPECT_EQ(loaderLine, "\n    x");
}

}  // namespace
