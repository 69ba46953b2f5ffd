// krvtool, the authors' scene tool: converts LightWave scenes into scene
// files, describes scene, scene-file and object files, and renders a frame
// of any of them.
//
//   krvtool convert in.lws out.krv [--search DIR]...
//   krvtool info FILE [--search DIR]...
//   krvtool render FILE --time T [--camera N] -o out.png [--search DIR]...
//   krvtool [COMMAND] --help
//
// Exit status: 0 on success, 1 on a failure, 2 on a bad command line.

#include "tools/krvtool.h"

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
    "'krvtool COMMAND --help' describes a command. Exit status: 0 on success,\n"
    "1 on a failure, 2 on a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return krvtool::kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return krvtool::kExitOk;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "convert") return krvtool::convertCommand(args);
  if (command == "info") return krvtool::infoCommand(args);
  if (command == "render") return krvtool::renderCommand(args);
  krvtool::error("unknown command '%s'", command.c_str());
  std::fputs(kUsage, stderr);
  return krvtool::kExitUsage;
}
