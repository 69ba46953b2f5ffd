// krvtool convert: a LightWave scene into a scene file.
#include <memory>

#include "core/Log.h"
#include "lightwave/ImportContext.h"
#include "lightwave/LwsConvert.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "tools/krvtool.h"

namespace krvtool {

namespace {

const char* kConvertUsage =
    "usage: krvtool convert in.lws out.krv [--search DIR]... [--no-alpha]\n"
    "\n"
    "Converts the LightWave scene in.lws with its objects and pictures into the\n"
    "scene file out.krv, printing the conversion log. Objects and pictures are\n"
    "searched for in each DIR in order, then in the scene's own folder. Pictures\n"
    "with an alpha channel keep it (32-bit textures) unless --no-alpha is given:\n"
    "then every texture is stored as 24-bit colour.\n";

}  // namespace

// Arguments are read in one pass: --help or -h anywhere prints the usage and succeeds before any
// other check, while an unknown option stops at once with exit status 2. Anything not starting
// with '-' is a file, so the first two plain words become the scene to read and the scene file to
// write, in that order.
int convertCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files, search;
  uint32_t options = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kConvertUsage, stdout);
      return kExitOk;
    }
    if (args[i] == "--search") {
      if (i + 1 >= args.size()) {
        error("convert: --search needs a folder");
        return kExitUsage;
      }
      // The word after --search is taken as the folder even when it starts with '-'. Repeated
      // --search options keep their order, which is the order of the search.
      search.push_back(args[++i]);
    } else if (args[i] == "--no-alpha") {
      // --no-alpha only sets a bit in the options that loadAnyFile passes on to the LightWave
      // conversion.
      options |= LW::kLoadTexturesAs24Bit;
    } else if (!args[i].empty() && args[i][0] == '-') {
      error("convert: unknown option '%s'", args[i].c_str());
      return kExitUsage;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) {
    error("convert: needs the scene to read and the scene file to write");
    std::fputs(kConvertUsage, stderr);
    return kExitUsage;
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  // extensionOf lowercases, so "Scene.LWS" passes this check.
  if (extensionOf(in) != ".lws") {
    error("convert: %s is not a LightWave scene (.lws)", in.c_str());
    return kExitUsage;
  }

  // The conversion log goes to standard output as it happens.
  keepLog(true, stdout);
  // The device has to be open before loading, because textures and meshes upload while the scene
  // loads. Its destructor releases it on every return below.
  Device device;
  if (!openDevice(device)) return kExitFailure;
  std::unique_ptr<Scene> scene = loadAnyFile(in, search, options);
  // Flushed so the conversion log on standard output comes out before any error written to
  // standard error.
  std::fflush(stdout);
  if (!scene) return kExitFailure;
  std::string why;
  // On failure saveSceneFile leaves its reason in `why`, and only that reason is printed.
  if (!saveSceneFile(*scene, out, &why)) {
    error("convert: %s", why.c_str());
    return kExitFailure;
  }
  std::printf("\nwrote %s\n", out.c_str());
  return kExitOk;
}

}  // namespace krvtool
