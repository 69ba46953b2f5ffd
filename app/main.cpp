// The show program. See entryUsage() in app/EntryOptions.cpp.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "app/EntryOptions.h"
#include "platform/ContentFolder.h"
#include "platform/Version.h"

namespace {

constexpr int kExitHelp = 0;
constexpr int kExitLogFailed = 1;
constexpr int kExitBadCommandLine = 2;

}  // namespace

int main(int argc, char** argv) {
  // The file's keys first, the command line over them. The file is named
  // absolutely: the program moves into its content folder before it starts.
  krv::EntryOptions options;
  options.iniFile = platform::configFilePath("windrose", "Windrose.ini");
  std::vector<std::string> warnings;
  krv::readEntryOptionsFromIni(options.iniFile.c_str(), options, warnings);
  std::string error;
  switch (krv::parseEntryOptions(argc, argv, options, error)) {
    case krv::EntryCommand::kHelp:
      std::fputs(krv::entryUsage(), stdout);
      return kExitHelp;
    case krv::EntryCommand::kVersion:
      std::printf("windrose %s\n", platform::versionNumber());
      return kExitHelp;
    case krv::EntryCommand::kBadCommandLine:
      std::fprintf(stderr, "windrose: %s\n\n%s", error.c_str(), krv::entryUsage());
      return kExitBadCommandLine;
    case krv::EntryCommand::kRun:
      break;
  }
  for (const std::string& warning : warnings) std::fprintf(stderr, "windrose: %s\n", warning.c_str());

  options.lookUpContent = true;
  const int result = krv::windroseMain({}, options);
  return result == krv::kEntryLogFailed ? kExitLogFailed : result;
}
