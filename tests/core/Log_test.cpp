// The process-wide log: composing lines, indentation, sinks.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Log.h"

namespace {

// Keeps what the log hands over: the composed line and the message it makes
// with the caller's arguments.
class CapturingLogger : public krv::Logger {
 public:
  struct Entry {
    std::string composed;
    std::string formatted;
  };

  explicit CapturingLogger(std::vector<Entry>* entries) : entries_(entries) {}

  void log(const char* format, va_list args) override {
    char text[8192];
    std::vsnprintf(text, sizeof text, format, args);
    entries_->push_back({format, text});
  }

 private:
  std::vector<Entry>* entries_;  // not owned: the test's
};

void logWithList(const char* format, ...) {
  va_list args;
  va_start(args, format);
  krv::logv(format, args);
  va_end(args);
}

// Installs a capturing sink for one test and puts the previous sink back.
class LogTest : public testing::Test {
 protected:
  void SetUp() override { previous_ = krv::setLogger(std::make_unique<CapturingLogger>(&entries_)); }
  void TearDown() override { krv::setLogger(std::move(previous_)); }

  std::vector<CapturingLogger::Entry> entries_;
  std::unique_ptr<krv::Logger> previous_;
};

TEST(LogDefault, BaseSinkIsInstalledAndHasNoVisibleEffect) {
  krv::Logger* sink = krv::currentLogger();
  ASSERT_NE(nullptr, sink);
  EXPECT_EQ(typeid(krv::Logger), typeid(*sink));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  krv::log("a message %d %s %f", 1, "two", 3.0);
  logWithList("another %s", "one");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(LogDefault, WithNoSinkTheArgumentsAreNeverTouched) {
  std::unique_ptr<krv::Logger> previous = krv::setLogger(nullptr);
  EXPECT_EQ(nullptr, krv::currentLogger());
  // Reading this pointer would crash: nothing may format the message.
  const char* poison = reinterpret_cast<const char*>(16);
  krv::log("%s", poison);
  logWithList("%s", poison);
  krv::setLogger(std::move(previous));
}

TEST_F(LogTest, SinkGetsTheComposedLineAndTheArguments) {
  krv::log("value %d of %s", 42, "x");
  logWithList("list %s %.1f", "y", 2.5);
  ASSERT_EQ(2u, entries_.size());
  // The line feed comes before the message, not after it.
  EXPECT_EQ("\nvalue %d of %s", entries_[0].composed);
  EXPECT_EQ("\nvalue 42 of x", entries_[0].formatted);
  EXPECT_EQ("\nlist %s %.1f", entries_[1].composed);
  EXPECT_EQ("\nlist y 2.5", entries_[1].formatted);
}

TEST_F(LogTest, ThreeNestedIndentsGiveSixSpaces) {
  krv::logIndent();
  krv::logIndent();
  krv::logIndent();
  krv::log("deep %d", 3);
  EXPECT_STREQ("\n      fmt", krv::composeLogLine("fmt"));
  krv::logUnindent();
  krv::log("less");
  krv::logUnindent();
  krv::logUnindent();
  krv::log("none");
  ASSERT_EQ(3u, entries_.size());
  EXPECT_EQ("\n      deep 3", entries_[0].formatted);
  EXPECT_EQ("\n    less", entries_[1].formatted);
  EXPECT_EQ("\nnone", entries_[2].formatted);
}

TEST_F(LogTest, IndentationStaysWithinItsSpaces) {
  // Unindenting at the left margin stays there.
  krv::logUnindent();
  EXPECT_STREQ("\nx", krv::composeLogLine("x"));
  // Far deeper than any loader nests: the indentation stops at 32 spaces.
  for (int i = 0; i < 40; ++i) krv::logIndent();
  EXPECT_EQ(std::string("\n") + std::string(32, ' ') + "x", krv::composeLogLine("x"));
  for (int i = 0; i < 40; ++i) krv::logUnindent();
  EXPECT_STREQ("\nx", krv::composeLogLine("x"));
}

TEST_F(LogTest, ScopeRestoresTheIndentationOnThrow) {
  try {
    krv::LogScope outer;
    krv::LogScope inner;
    krv::log("inside");
    throw std::runtime_error("bad file");
  } catch (const std::runtime_error&) {
  }
  krv::log("after");
  ASSERT_EQ(2u, entries_.size());
  EXPECT_EQ("\n    inside", entries_[0].formatted);
  EXPECT_EQ("\nafter", entries_[1].formatted);
}

TEST_F(LogTest, LongFormatIsCutToTheLineBuffer) {
  krv::LogScope scope;
  const std::string longText(6000, 'a');
  const std::string line = krv::composeLogLine(longText.c_str());
  EXPECT_EQ(4095u, line.size());  // 4096 bytes with the terminator
  EXPECT_EQ("\n  aaa", line.substr(0, 6));

  // A cut never splits a conversion, which would make the sink misread the
  // arguments: the cut moves back to before the conversion.
  struct Case {
    const char* name;
    std::string tail;
    size_t kept;  // bytes of the tail kept
  };
  const size_t room = 4092;  // 4096 minus the line feed, two spaces, terminator
  const Case cases[] = {
      {"width and length cut", "%-5ld", 0},
      {"literal percent cut", "%%", 0},
      {"whole conversion kept", "%d", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tail ends exactly at the room when kept whole, else straddles it.
    const size_t prefix = c.kept == c.tail.size() ? room - c.tail.size() : room - 1;
    const std::string format = std::string(prefix, 'b') + c.tail + "zzzz";
    const std::string composed = krv::composeLogLine(format.c_str());
    EXPECT_EQ(std::string("\n  ") + std::string(prefix, 'b') + c.tail.substr(0, c.kept), composed);
  }
}

// The file sink appends to what the file held, writes each line at once
// (a crash loses none) and says why a file does not open.
TEST(FileLoggerTest, AppendsFlushedLinesAndSaysWhyItCannotOpen) {
  const std::string path = ::testing::TempDir() + "file_logger_test.log";
  {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("kept", file);
    std::fclose(file);
  }
  const auto contents = [&path] {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    char buffer[256];
    size_t got;
    while (file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    if (file) std::fclose(file);
    return text;
  };
  std::string error;
  std::unique_ptr<krv::FileLogger> sink = krv::FileLogger::open(path.c_str(), error);
  ASSERT_NE(sink, nullptr) << error;
  std::unique_ptr<krv::Logger> previous = krv::setLogger(std::move(sink));
  krv::log("scene %s: %d nodes", "hall", 12);
  EXPECT_EQ(contents(), "kept\nscene hall: 12 nodes");
  {
    krv::LogScope scope;
    krv::log("inside");
  }
  EXPECT_EQ(contents(), "kept\nscene hall: 12 nodes\n  inside");
  krv::setLogger(std::move(previous));

  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {{::testing::TempDir() + "no such folder/x.log", "No such file or directory"},
                        {::testing::TempDir(), "Is a directory"},
                        {"", "no file name"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    error.clear();
    EXPECT_EQ(krv::FileLogger::open(c.path.c_str(), error), nullptr);
    EXPECT_EQ(error, c.reason);
  }
  std::remove(path.c_str());
}

}  // namespace
