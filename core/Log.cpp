#include "core/Log.h"

#include <cstring>

namespace krv {
namespace {

constexpr char kSpaces[] = "                                 ";  // 33 spaces
constexpr size_t kSpaceCount = sizeof kSpaces - 1;
constexpr size_t kLineSize = 4096;  // bytes

std::unique_ptr<Logger>& holder() {
  static std::unique_ptr<Logger> sink = std::make_unique<Logger>();
  return sink;
}

// Points into kSpaces; the end of the text is no indentation.
const char* indentation = kSpaces + kSpaceCount;

// The composed line: a line feed, the indentation, then the format. The
// line feed precedes each message rather than ending it.
thread_local char line[kLineSize];

}  // namespace

void Logger::log(const char*, va_list) {}

void PrintLogger::log(const char* format, va_list args) {
  std::vfprintf(out_, format, args);
  std::fflush(out_);
}

std::unique_ptr<Logger> setLogger(std::unique_ptr<Logger> sink) {
  std::unique_ptr<Logger> previous = std::move(holder());
  holder() = std::move(sink);
  return previous;
}

Logger* currentLogger() { return holder().get(); }

const char* composeLogLine(const char* format) {
  const size_t indent = std::strlen(indentation);
  line[0] = '\n';
  std::memcpy(line + 1, indentation, indent);
  size_t room = kLineSize - 1 - indent - 1;
  size_t n = std::strlen(format);
  if (n > room) {
    n = room;
    // Never cut a conversion in two: drop a trailing run of '%'.
    while (n > 0 && format[n - 1] == '%') --n;
  }
  std::memcpy(line + 1 + indent, format, n);
  line[1 + indent + n] = '\0';
  return line;
}

void logv(const char* format, va_list args) {
  Logger* sink = holder().get();
  if (!sink || !format) return;
  sink->log(composeLogLine(format), args);
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(format, args);
  va_end(args);
}

void logIndent() {
  if (indentation - kSpaces >= 2) indentation -= 2;
}

void logUnindent() {
  if (kSpaces + kSpaceCount - indentation >= 2) indentation += 2;
}

}  // namespace krv
