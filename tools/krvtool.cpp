// krvtool, the authors' scene tool: converts LightWave scenes into scene
// files, describes scene, scene-file and object files, and renders a frame
// of any of them.
//
//   krvtool convert in.lws out.krv [--search DIR]...
//   krvtool info FILE [--search DIR]...
//   krvtool render FILE --time T [--camera N] -o out.png [--search DIR]...
//   krvtool [COMMAND] --help
//   krvtool --version
//
// --content DIR, anywhere on the line, names the folder holding the show's
// content, whose engine data (data/) render draws with; otherwise it is
// looked up as every program of the show looks it up.
//
// Exit status: 0 on success, 1 on a failure, 2 on a bad command line.

#include "tools/krvtool.h"

#include "platform/ContentFolder.h"
#include "platform/Version.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: krvtool COMMAND [ARGS]\n"
    "\n"
    "The authors' scene tool.\n"
    "\n"
    "Commands:\n"
    "  convert in.lws out.krv [--search DIR]...        convert a LightWave scene into a scene file\n"
    "  info FILE [--search DIR]...                     describe a .krv, .lws or .lwo file\n"
    "  render FILE --time T [--camera N] -o out.png    render one 800x600 frame of a .krv, .lws or .lwo file\n"
    "\n"
    "Options of every command:\n"
    "  --content DIR   the folder holding the show (demo/ and data/), whose engine\n"
    "                  data render draws with; otherwise the current folder, the\n"
    "                  build folder beside the program, then the installation's\n"
    "                  share/windrose/\n"
    "  --version       the version\n"
    "\n"
    "'krvtool COMMAND --help' describes a command. Exit status: 0 on success,\n"
    "1 on a failure, 2 on a bad command line.\n";

// Takes "--content DIR" out of `args` into `folder`; false when DIR is missing.
bool takeContentOption(std::vector<std::string>& args, std::string& folder) {
  for (size_t i = 0; i < args.size();) {
    if (args[i] != "--content") {
      ++i;
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) return false;
    folder = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> line(argv + 1, argv + argc);
  std::string contentFolder;
  if (!takeContentOption(line, contentFolder)) {
    krvtool::error("--content needs a folder");
    return krvtool::kExitUsage;
  }
  if (!line.empty() && line[0] == "--version") {
    std::printf("krvtool %s\n", platform::versionNumber());
    return krvtool::kExitOk;
  }
  // The scene files are named on the command line; only the engine's fixed
  // data comes from the content folder, which the tool does not enter.
  const platform::ContentLookup content = platform::findContent(platform::processContentPlaces(contentFolder));
  if (!content.folder.empty()) {
    platform::useContentData(content.folder);
  } else if (!contentFolder.empty()) {
    krvtool::error("%s", platform::contentNotFoundMessage(content).c_str());
    return krvtool::kExitFailure;
  } else if (!line.empty() && line[0] == "render") {
    krvtool::error("note: %s; lens flares may lack their pictures", platform::contentNotFoundMessage(content).c_str());
  }
  if (line.empty()) {
    std::fputs(kUsage, stderr);
    return krvtool::kExitUsage;
  }
  const std::string command = line[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return krvtool::kExitOk;
  }
  const std::vector<std::string> args(line.begin() + 1, line.end());
  if (command == "convert") return krvtool::convertCommand(args);
  if (command == "info") return krvtool::infoCommand(args);
  if (command == "render") return krvtool::renderCommand(args);
  krvtool::error("unknown command '%s'", command.c_str());
  std::fputs(kUsage, stderr);
  return krvtool::kExitUsage;
}
