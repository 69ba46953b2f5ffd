#include "core/Log.h"

#include <cerrno>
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

// Points into kSpaces; the end of the text is no indentation. Each thread
// nests on its own: a background loader's scopes neither race with nor shift
// the main thread's lines.
thread_local const char* indentation = kSpaces + kSpaceCount;

// The composed line: a line feed, the indentation, then the format. The
// line feed precedes each message rather than ending it.
thread_local char line[kLineSize];

// The longest prefix of `format`, at most `room` bytes, that does not cut a
// conversion in two: a cut "%-5d" or "%%" would make the sink misread the
// arguments.
size_t cutLength(const char* format, size_t room) {
  size_t i = 0;
  while (i < room && format[i] != '\0') {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;  // past flags, width, precision and length to the conversion
    while (format[j] != '\0' && std::strchr("-+ #0'123456789.*hlLqjzt", format[j])) ++j;
    if (format[j] == '\0' || j >= room) return i;
    i = j + 1;
  }
  return i;
}

}  // namespace

void Logger::log(const char*, va_list) {}

void PrintLogger::log(const char* format, va_list args) {
  std::vfprintf(out_, format, args);
  std::fflush(out_);
}

std::unique_ptr<FileLogger> FileLogger::open(const char* path, std::string& error) {
  FILE* file = path && path[0] != '\0' ? std::fopen(path, "a") : nullptr;
  if (!file) {
    error = path && path[0] != '\0' ? std::strerror(errno) : "no file name";
    return nullptr;
  }
  return std::unique_ptr<FileLogger>(new FileLogger(file));
}

FileLogger::~FileLogger() { std::fclose(file_); }

std::unique_ptr<LogRedirect> LogRedirect::open(const std::string& target, std::string& error) {
  std::unique_ptr<LogRedirect> redirect(new LogRedirect);
  if (target.empty()) return redirect;
  std::unique_ptr<Logger> sink;
  if (target == kLogToStandardError) {
    sink = std::make_unique<PrintLogger>(stderr);
  } else {
    sink = FileLogger::open(target.c_str(), error);
    if (!sink) return nullptr;
  }
  redirect->previous_ = setLogger(std::move(sink));
  redirect->installed_ = true;
  return redirect;
}

LogRedirect::~LogRedirect() {
  if (installed_) setLogger(std::move(previous_));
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
  if (n > room) n = cutLength(format, room);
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
