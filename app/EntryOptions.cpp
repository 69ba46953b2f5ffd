/*
 * Reads the show program's settings into EntryOptions from two sources: the [Windrose] section of
 * an ini file through readEntryOptionsFromIni, and the command line through parseEntryOptions.
 * Both write only the fields whose keys or options they meet, so whichever runs later wins for
 * each setting it names. They share parseShowTime and parseWindowSize, which write nothing on
 * failure, and printable, which makes outside values fit for messages. Bad command-line input
 * stops parsing with kBadCommandLine and a message, while a bad ini value is only reported in the
 * warnings and skipped.
 */
#include "app/EntryOptions.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/Ini.h"

namespace krv {
namespace {

constexpr const char* kWindowedKey = "Windowed";
constexpr const char* kSizeKey = "Size";
constexpr const char* kAnswerKey = "Answer";
constexpr const char* kLogKey = "Log";
constexpr const char* kFromKey = "From";
constexpr const char* kToKey = "To";

constexpr const char* kUsage =
    "Usage: windrose [options]\n"
    "\n"
    "Plays the show from the disclaimer to the Escape key, full screen at\n"
    "800x600 (the refresh rate is \"Freq\" in section [Windrose] of\n"
    "./Windrose.ini, 60 Hz when absent).\n"
    "\n"
    "Options:\n"
    "  --windowed      an 800x600 window on the desktop instead of full screen\n"
    "  --size WxH      a window of W x H pixels (implies --windowed); the show's\n"
    "                  800x600 frame is scaled into it, aspect kept\n"
    "  --fullscreen    full screen, whatever ./Windrose.ini says\n"
    "  --yes           answer the disclaimer Yes without showing it: every scene\n"
    "                  loads before the show\n"
    "  --no            answer the disclaimer No without showing it: scenes load\n"
    "                  in the background during the show\n"
    "  --ask           show the disclaimer, whatever ./Windrose.ini says\n"
    "  --log FILE      append the engine's log to FILE (- for standard error)\n"
    "  --from S        start at show time S seconds (0 to 250), every earlier\n"
    "                  event replayed and the music put at S\n"
    "  --to S          end the show at show time S seconds, as Escape does\n"
    "  --content DIR   the folder holding the show (demo/ and data/); otherwise\n"
    "                  the current folder, the build folder beside the program,\n"
    "                  then the installation's share/windrose/\n"
    "  --version       the version\n"
    "  --help          this text\n"
    "\n"
    "The same choices may be kept in section [Windrose] of ./Windrose.ini\n"
    "(or, without it, $XDG_CONFIG_HOME/windrose/Windrose.ini):\n"
    "  Windowed=0|1  Size=WxH  Answer=ask|yes|no  Log=FILE  From=S  To=S\n"
    "The command line overrides the file; of two contradicting options the\n"
    "later wins.\n"
    "\n"
    "Exit status: 0 when the disclaimer is cancelled or after --help, 1 after\n"
    "the show ends or when the log file cannot be opened, 255 after a start-up\n"
    "failure, 2 on a bad command line.\n";

// A positive decimal number of at most kMaxWindowSide, digits only.
std::optional<int> parseSide(std::string_view text) {
  // At most five digits keeps the value within int, 99999 at most, before the range test; leading
  // zeros pass, so "0640" is 640, while signs and spaces fail.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < kMinWindowSide || value > kMaxWindowSide) return std::nullopt;
  return value;
}

// A value from a file or a command line fit for a message: control bytes
// and bytes above ASCII shown as '?', long values cut.
std::string printable(std::string_view text) {
  // Bytes beyond the 64th are dropped and "..." appended; each byte outside 0x20..0x7e, such as a
  // tab or a UTF-8 byte, shows as '?'.
  constexpr size_t kShown = 64;  // bytes
  std::string shown;
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  if (text.size() > kShown) shown += "...";
  return shown;
}

// Built from the constants, so the message always names the bounds parseSide applies.
std::string sizeWanted() {
  return "WIDTHxHEIGHT in pixels (" + std::to_string(kMinWindowSide) + " to " + std::to_string(kMaxWindowSide) + ")";
}

}  // namespace

bool parseShowTime(const std::string& text, float& seconds) {
  // Only digits and dots reach strtof, so signs, exponents, spaces and hex forms are refused
  // before parsing.
  if (text.empty() || text.size() > 16) return false;
  for (char c : text)
    if ((c < '0' || c > '9') && c != '.') return false;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  // strtof must consume the whole text: "1.2.3" stops at the second dot and "." consumes nothing,
  // so both fail; seconds stays untouched on any failure.
  if (end != text.c_str() + text.size() || !(value >= 0.0f && value <= kLatestShowTime)) return false;
  seconds = value;
  return true;
}

bool parseWindowSize(const std::string& text, int& width, int& height) {
  // The first x or X splits the text, so "640X480" works; width and height are written only when
  // both sides pass.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::optional<int> w = parseSide(std::string_view(text).substr(0, x));
  const std::optional<int> h = parseSide(std::string_view(text).substr(x + 1));
  if (!w || !h) return false;
  width = *w;
  height = *h;
  return true;
}

EntryCommand parseEntryOptions(int argc, const char* const* argv, EntryOptions& options, std::string& error) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    // A null argv entry is read as an empty word, which then ends as an unknown option.
    std::string arg = argv[i] ? argv[i] : "";
    // "--size=WxH" and "--log=FILE" carry their value in the same word.
    std::optional<std::string> attached;
    // Only words starting with "--" are split at the first '=': "--size=640x480" becomes "--size"
    // with "640x480", while "-h=1" stays whole and is unknown.
    if (const size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = arg.substr(equals + 1);
      arg.erase(equals);
    }
    const bool takesValue =
        arg == "--size" || arg == "--log" || arg == "--from" || arg == "--to" || arg == "--content";
    // A switch given a value, such as "--yes=1", is refused rather than ignored.
    if (attached && !takesValue) {
      // Appended piece by piece: a quote put before a temporary string trips
      // a false overlap warning of the compiler in optimised builds.
      error = std::string("'").append(printable(arg)).append("' takes no value");
      return EntryCommand::kBadCommandLine;
    }
    std::string value;
    if (takesValue) {
      // An attached value may be empty, as in "--log=", and is then refused by that option's own
      // check; a detached value is the next word even when it starts with "--".
      if (attached) {
        value = *attached;
      } else if (i + 1 < argc && argv[i + 1]) {
        value = argv[++i];
      } else {
        error = arg + " needs a value";
        return EntryCommand::kBadCommandLine;
      }
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--windowed") {
      options.windowed = true;
    } else if (arg == "--fullscreen") {
      options.windowed = false;
    } else if (arg == "--size") {
      if (!parseWindowSize(value, options.windowWidth, options.windowHeight)) {
        error = "--size takes " + sizeWanted() + ", not '" + printable(value) + "'";
        return EntryCommand::kBadCommandLine;
      }
      // A valid size always turns on the window, even after --fullscreen; only a later
      // --fullscreen switches back.
      options.windowed = true;
    } else if (arg == "--yes") {
      options.answer = DisclaimerAnswer::kYes;
    } else if (arg == "--no") {
      options.answer = DisclaimerAnswer::kNo;
    } else if (arg == "--ask") {
      options.answer = DisclaimerAnswer::kAsk;
    } else if (arg == "--log") {
      if (value.empty()) {
        error = "--log needs a file name";
        return EntryCommand::kBadCommandLine;
      }
      options.logFile = value;
    } else if (arg == "--from" || arg == "--to") {
      if (!parseShowTime(value, arg == "--from" ? options.from : options.to)) {
        error = arg + " takes seconds of show time (0 to 250), not '" + printable(value) + "'";
        return EntryCommand::kBadCommandLine;
      }
    } else if (arg == "--content") {
      if (value.empty()) {
        error = "--content needs a folder";
        return EntryCommand::kBadCommandLine;
      }
      options.contentFolder = value;
    } else if (arg == "--version") {
      version = true;
    } else {
      error = "unknown option '" + printable(argv[i] ? argv[i] : "") + "'";
      return EntryCommand::kBadCommandLine;
    }
  }
  // The check reads the final options, which include values the ini file put there, so the message
  // names To= and From=; a negative to means no end and is not checked.
  if (!help && !version && options.to >= 0.0f && !(options.to > options.from)) {
    error = "the end (--to, To=) must come after the start (--from, From=)";
    return EntryCommand::kBadCommandLine;
  }
  // --help wins over --version when both are given.
  if (help) return EntryCommand::kHelp;
  return version ? EntryCommand::kVersion : EntryCommand::kRun;
}

void readEntryOptionsFromIni(const char* path, EntryOptions& options, std::vector<std::string>& warnings) {
  const std::optional<std::string> text = platform::readIniText(path);
  // When readIniText yields nothing, the options and warnings stay as they were.
  if (!text) return;
  // An absent key and an empty value both read as empty, and an empty value leaves its option
  // unchanged.
  const auto read = [&text](const char* key) {
    return platform::findIniValue(*text, kEntryIniSection, key).value_or(std::string());
  };
  // Warnings are only collected here, each naming the file, the key and the expected form;
  // printing them is left to the caller.
  const auto ignored = [&warnings, path](const char* key, const std::string& value, const std::string& wanted) {
    warnings.push_back(std::string(path) + ": key \"" + key + "\" of [" + kEntryIniSection +
                       "] ignored: it takes " + wanted + ", not '" + printable(value) + "'");
  };

  if (const std::string value = read(kWindowedKey); !value.empty()) {
    // Any value other than 0 or 1 becomes a warning and leaves windowed as it was.
    const int windowed = platform::iniIntValue(value, -1);
    if (windowed == 0 || windowed == 1) {
      options.windowed = windowed == 1;
    } else {
      ignored(kWindowedKey, value, "0 or 1");
    }
  }
  if (const std::string value = read(kSizeKey); !value.empty()) {
    // parseWindowSize writes nothing on failure, so the earlier size stands.
    if (!parseWindowSize(value, options.windowWidth, options.windowHeight)) ignored(kSizeKey, value, sizeWanted());
  }
  if (const std::string value = read(kAnswerKey); !value.empty()) {
    if (platform::sameIniName(value, "ask")) {
      options.answer = DisclaimerAnswer::kAsk;
    } else if (platform::sameIniName(value, "yes")) {
      options.answer = DisclaimerAnswer::kYes;
    } else if (platform::sameIniName(value, "no")) {
      options.answer = DisclaimerAnswer::kNo;
    } else {
      ignored(kAnswerKey, value, "ask, yes or no");
    }
  }
  // The log name is taken as written; whether it opens is found out only when windroseMain opens
  // it.
  if (const std::string value = read(kLogKey); !value.empty()) options.logFile = value;
  for (const char* key : {kFromKey, kToKey}) {
    // key is compared as a pointer, which works because the loop iterates over these same two
    // constants.
    float& seconds = key == kFromKey ? options.from : options.to;
    // An invalid time is reported, and because parseShowTime writes only on success, the previous
    // value stays.
    if (const std::string value = read(key); !value.empty() && !parseShowTime(value, seconds))
      ignored(key, value, "seconds of show time (0 to 250)");
  }
}

const char* entryUsage() { return kUsage; }

}  // namespace krv
