#pragma once
// How the LightWave readers stop on bad input: the message is logged as
// "Error !! " + message + two line feeds (formatted, at most 4 KB) and the
// bool value false is thrown to the loader's caller, who catches `bool`.
// Parts of a file that are not supported are skipped with a warning in the
// log instead. The trace channel marks the reader's steps for debugging; its
// lines are discarded unless a trace sink is installed.

#include <cstdarg>

namespace LW {

// Logs the error and throws false.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line of the trace channel.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each trace line, formatted, without a line feed.
using TraceSink = void (*)(const char* line);
// Installs the sink (null: lines are discarded, the default) and returns the
// previous one.
TraceSink setTraceSink(TraceSink sink);

}  // namespace LW
