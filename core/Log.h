#pragma once
// The process-wide diagnostic log: printf-style messages, indented two spaces
// per nesting level, handed to a replaceable sink. The default sink discards
// everything, so the show itself writes no log text.

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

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

// A sink that appends each message to a file it opens once and closes when
// it goes. Lines are flushed as they come, so a crash loses none.
class FileLogger : public PrintLogger {
 public:
  // The sink for the file at `path`, created when missing; null, with the
  // system's reason in `error`, when it cannot be opened for appending.
  static std::unique_ptr<FileLogger> open(const char* path, std::string& error);
  ~FileLogger() override;
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

 private:
  explicit FileLogger(FILE* file) : PrintLogger(file), file_(file) {}
  FILE* file_;  // owned
};

// The log target that means standard error rather than a file.
inline constexpr const char* kLogToStandardError = "-";

// Sends the log to standard error (kLogToStandardError) or appends it to a
// file for as long as it lives, then puts back the sink that was installed
// before. An empty target changes nothing.
class LogRedirect {
 public:
  // Null, with the system's reason in `error`, when the file cannot be
  // opened for appending.
  static std::unique_ptr<LogRedirect> open(const std::string& target, std::string& error);
  ~LogRedirect();
  LogRedirect(const LogRedirect&) = delete;
  LogRedirect& operator=(const LogRedirect&) = delete;

 private:
  LogRedirect() = default;
  bool installed_ = false;
  std::unique_ptr<Logger> previous_;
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
