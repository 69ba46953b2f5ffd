/*
 * Formats reader errors and trace lines into 4096-byte stack buffers, cutting longer text; errors
 * are logged and then thrown as false, while trace lines go to the one process-wide sink.
 */
#include "lightwave/Failure.h"

#include <cstdio>

#include "core/Log.h"

namespace LW {

namespace {
constexpr size_t kMessageBytes = 4096;  // longest formatted error message
TraceSink traceSink = nullptr;
}  // namespace

void fail(const char* format, ...) {
  char message[kMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  krv::log("Error !! %s\n\n", message);
  throw false;
}

void trace(const char* format, ...) {
  // Checked before formatting, so tracing without a sink costs no formatting work.
  if (traceSink == nullptr) return;
  char line[kMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  traceSink(line);
}

TraceSink setTraceSink(TraceSink sink) {
  const TraceSink previous = traceSink;
  traceSink = sink;
  return previous;
}

}  // namespace LW
