#pragma once
// The show program's choices beyond the display rate: a window on the desktop
// instead of full screen, the disclaimer answered in advance, and a log file.
// They come from keys of section "Windrose" in "./Windrose.ini" and from the
// command line, which overrides the file. Without either, the program runs
// as it always has.

#include <string>
#include <vector>

#include "core/Log.h"  // kLogToStandardError

namespace krv {

// The configuration file and its section.
inline constexpr const char* kEntryIniFile = "./Windrose.ini";
inline constexpr const char* kEntryIniSection = "Windrose";

// How the disclaimer is answered.
enum class DisclaimerAnswer {
  kAsk,  // the box is shown
  kYes,  // every scene loads before the show
  kNo,   // scenes load in the background during the show
};

struct EntryOptions {
  // A window on the desktop instead of the full-screen display mode.
  bool windowed = false;
  // The window's size; the show's 800x600 frame is scaled into it, aspect
  // kept, when it differs.
  int windowWidth = 800;   // pixels
  int windowHeight = 600;  // pixels
  DisclaimerAnswer answer = DisclaimerAnswer::kAsk;
  // The file the engine log is appended to; kLogToStandardError for
  // standard error; empty: no log is written.
  std::string logFile;
  // The show time the show starts at, every earlier event replayed, and the
  // one it ends at (negative: it plays until Escape). Seconds.
  float from = 0.0f;
  float to = -1.0f;
  // The program's own run: the show's content is looked up (in
  // contentFolder alone when that is not empty) and its folder entered once
  // the log is open. Otherwise the show plays from the current folder.
  bool lookUpContent = false;
  std::string contentFolder;
  // The configuration file the display rate is read from.
  std::string iniFile = kEntryIniFile;
};

// The show times --from and --to accept. Seconds.
inline constexpr float kLatestShowTime = 250.0f;

// `text` as a decimal number of seconds from 0 to kLatestShowTime; false,
// leaving `seconds` alone, otherwise.
bool parseShowTime(const std::string& text, float& seconds);

// The bounds of a window side.
inline constexpr int kMinWindowSide = 1;     // pixels
inline constexpr int kMaxWindowSide = 8192;  // pixels

// What the command line asks for.
enum class EntryCommand {
  kRun,             // run the show with the options
  kHelp,            // print the usage and stop
  kVersion,         // print the version and stop
  kBadCommandLine,  // the error says why
};

// Reads the command line (argv[0] is the program) over `options`: only what
// it names changes. Of two options that contradict each other, the later wins.
EntryCommand parseEntryOptions(int argc, const char* const* argv, EntryOptions& options, std::string& error);

// Reads the keys "Windowed" (0 or 1), "Size" ("WxH"), "Answer" ("ask", "yes"
// or "no"), "Log" (a file name), "From" and "To" (seconds) of section "Windrose" in the INI file at
// `path` over `options`. An empty or absent key changes nothing; a key whose
// value is not understood is left out and a line saying why is added to
// `warnings`.
void readEntryOptionsFromIni(const char* path, EntryOptions& options, std::vector<std::string>& warnings);

// `text` as "WxH" with both sides in kMinWindowSide..kMaxWindowSide
// (decimal digits only, 'x' or 'X'); false, leaving the sizes alone,
// otherwise.
bool parseWindowSize(const std::string& text, int& width, int& height);

// The command-line help, ending with a line feed.
const char* entryUsage();

}  // namespace krv
