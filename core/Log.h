#pragma once
// The process-wide diagnostic log: printf-style messages, indented two spaces
// per nesting level, handed to a replaceable sink. The default sink discards
// everything, so the show itself writes no log text.

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace krv {

// A log sink. The base class discards every message.
class Logger {
 public:
  virtual ~Logger() = default;
  // `format` is the composed line (a line feed, the indentation, then the
  // caller's format); `args` are the caller's arguments for it.
  virtual void log(const char* format, va_list args);
};

// A sink that formats each message and writes it to a stdio stream.
class PrintLogger : public Logger {
 public:
  explicit PrintLogger(FILE* out = stderr) : out_(out) {}
  void log(const char* format, va_list args) override;

 private:
  FILE* out_;  // not owned
};

// Replaces the current sink (null uninstalls it) and returns the previous one.
std::unique_ptr<Logger> setLogger(std::unique_ptr<Logger> sink);
Logger* currentLogger();

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// Deepens or undoes one nesting level (two spaces), within the 33 spaces.
// The nesting belongs to the calling thread.
void logIndent();
void logUnindent();

// Indents for the life of the object, so an early return or a throw restores
// the indentation on the way out.
class LogScope {
 public:
  LogScope() { logIndent(); }
  ~LogScope() { logUnindent(); }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
};

// The composed line that a message with `format` would hand to the sink now.
// For tests.
const char* composeLogLine(const char* format);

}  // namespace krv
