// krvtool render: one 800x600 frame of a scene, written as a picture.
#include <FreeImage.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/GL.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "tools/krvtool.h"

namespace krvtool {

namespace {

// Printed to standard output for --help or -h, and to standard error after a command line that
// lacks the file, --time or -o.
const char* kRenderUsage =
    "usage: krvtool render FILE --time T [--camera N] -o out.png [--search DIR]... [-v]\n"
    "       krvtool render FILE --time A..B --fps N [--camera N] -o DIR [--search DIR]... [-v]\n"
    "\n"
    "Renders one 800x600 frame of a scene file (.krv), a LightWave scene (.lws)\n"
    "or a LightWave object (.lwo) at time T (seconds) through camera N (0 unless\n"
    "given) on headless OpenGL and writes it as a picture (its format from its\n"
    "extension). Cameras are numbered in the order of the LightWave scene, the\n"
    "same for a .lws and for the .krv converted from it (a camera below another\n"
    "item comes with that item). An object is framed by a camera and a light of\n"
    "its own. Objects\n"
    "and pictures are searched for in each DIR, then in the file's own folder.\n"
    "With a range, frames from A to B (seconds, B included when it falls on a\n"
    "frame) at N frames per second go to DIR (made when missing) as\n"
    "frame_000000.png, frame_000001.png and so on.\n"
    "-v prints the engine's log on standard error.\n";

// The most frames a range may ask for.
constexpr long kMostFrames = 1000000;

// Reads the whole string as a finite float. It is true only when every character is used, strtof
// reports no range error and the result is neither infinite nor NaN, so "1.5" passes while "",
// "1.5s" and "inf" fail.
bool parseFloat(const std::string& text, float& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtof(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Reads a decimal camera number from 0 to 1000000. Trailing text, a negative value or a value out
// of range makes it false and leaves out untouched.
bool parseIndex(const std::string& text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || errno != 0 || value < 0 || value > 1000000) return false;
  out = int(value);
  return true;
}

// "A..B" as two times with A <= B; false otherwise.
bool parseRange(const std::string& text, float& from, float& to) {
  // Splits at the first "..", so "0.5..2" gives 0.5 and 2. A second ".." lands in the right half
  // and fails parseFloat there.
  const size_t dots = text.find("..");
  if (dots == std::string::npos) return false;
  return parseFloat(text.substr(0, dots), from) && parseFloat(text.substr(dots + 2), to) && from <= to;
}

// Writes the frame buffer (RGBA rows, bottom first, as OpenGL reads them).
bool writePicture(const std::vector<uint8_t>& rgba, const std::string& path) {
  // The format comes from the path's extension, and falls back to PNG when FreeImage knows none.
  FreeImage_Initialise(FALSE);
  FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN) format = FIF_PNG;
  // The picture has 24 bits per pixel, so the alpha byte of each source pixel is dropped.
  FIBITMAP* dib = FreeImage_Allocate(kFrameWidth, kFrameHeight, 24);
  if (!dib) return false;
  for (int y = 0; y < kFrameHeight; ++y) {
    // FreeImage keeps rows bottom first too.
    BYTE* line = FreeImage_GetScanLine(dib, y);
    // Each source row is kFrameWidth*4 bytes, so row 1 starts at byte 3200 for an 800-wide frame.
    // Rows are copied without flipping because both buffers count from the bottom.
    const uint8_t* source = &rgba[size_t(y) * kFrameWidth * 4];
    for (int x = 0; x < kFrameWidth; ++x) {
      // FI_RGBA_* give FreeImage's byte order for the platform, so red, green and blue land in the
      // right bytes whatever that order is.
      line[3 * x + FI_RGBA_RED] = source[4 * x];
      line[3 * x + FI_RGBA_GREEN] = source[4 * x + 1];
      line[3 * x + FI_RGBA_BLUE] = source[4 * x + 2];
    }
  }
  const bool ok = FreeImage_Save(format, dib, path.c_str(), 0) != 0;
  FreeImage_Unload(dib);
  return ok;
}

// The camera nodes under `node` in the order of the LightWave scene they
// were converted from: a node's children lie in reverse order of attachment
// and the converter attaches items in file order.
// `first` and its younger siblings are visited last first.
void camerasInItemOrder(const SceneNode* first, std::vector<const CameraNode*>& out) {
  // Siblings are gathered first because the list only runs forward, then walked backwards.
  // Children attached as A, B, C are listed C, B, A and visited A, B, C.
  std::vector<const SceneNode*> nodes;
  for (const SceneNode* c = first; c; c = c->nextSibling()) nodes.push_back(c);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    // A camera is pushed before its children are walked, so it comes before any camera below it.
    if (const auto* camera = dynamic_cast<const CameraNode*>(*it)) out.push_back(camera);
    camerasInItemOrder((*it)->firstChild(), out);
  }
}

// The scene's camera list index of camera `n` in item order, or -1.
int cameraIndex(const Scene& scene, int n) {
  // Cameras are found by walking the node tree, then matched by Camera address against
  // scene.cameras(), because setCamera takes a slot in that list.
  std::vector<const CameraNode*> cameras;
  camerasInItemOrder(scene.root(), cameras);
  // An n past the cameras found, or a camera missing from the scene's list, gives -1.
  if (n < 0 || size_t(n) >= cameras.size()) return -1;
  const Camera* wanted = &cameras[size_t(n)]->camera();
  for (size_t i = 0; i < scene.cameras().size(); ++i)
    if (scene.cameras()[i] == wanted) return int(i);
  return -1;
}

}  // namespace

int renderCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files, search;
  std::string output;
  float time = 0.0f, rangeEnd = 0.0f, fps = 0.0f;
  bool timeGiven = false, verbose = false, ranged = false;
  int camera = 0;
  // Options may come in any order. A repeated option keeps its last value, while --search gathers
  // every value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kRenderUsage, stdout);
      return kExitOk;
    }
    const bool takesValue = a == "--time" || a == "--camera" || a == "-o" || a == "--search" || a == "--fps";
    if (takesValue && i + 1 >= args.size()) {
      error("render: %s needs a value", a.c_str());
      return kExitUsage;
    }
    if (a == "--time") {
      // Any ".." makes this --time a range, and a later --time decides again.
      ranged = args[i + 1].find("..") != std::string::npos;
      if (ranged ? !parseRange(args[++i], time, rangeEnd) : !parseFloat(args[++i], time)) {
        error("render: --time takes seconds or A..B (A not after B), not '%s'", args[i].c_str());
        return kExitUsage;
      }
      timeGiven = true;
    } else if (a == "--camera") {
      if (!parseIndex(args[++i], camera)) {
        error("render: --camera takes a camera number, not '%s'", args[i].c_str());
        return kExitUsage;
      }
    } else if (a == "--fps") {
      if (!parseFloat(args[++i], fps) || !(fps > 0.0f) || fps > 1000.0f) {
        error("render: --fps takes frames per second (above 0, at most 1000), not '%s'", args[i].c_str());
        return kExitUsage;
      }
    } else if (a == "-o") {
      output = args[++i];
    } else if (a == "--search") {
      search.push_back(args[++i]);
    } else if (a == "-v") {
      verbose = true;
    } else if (!a.empty() && a[0] == '-') {
      error("render: unknown option '%s'", a.c_str());
      return kExitUsage;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1 || !timeGiven || output.empty()) {
    error("render: needs one file, --time and -o");
    std::fputs(kRenderUsage, stderr);
    return kExitUsage;
  }
  // fps stays 0 unless --fps was given, so this requires --fps exactly when --time was a range.
  if (ranged != (fps > 0.0f)) {
    error("render: --fps goes with a range of --time (A..B), and a range needs --fps");
    return kExitUsage;
  }
  // Counts the frames at A, A+1/fps and so on up to B. For example, 0..1 at 24 fps gives
  // floor(24+0.0001)+1 = 25 frames, the last at 1 s. The 0.0001 keeps B when rounding leaves the
  // product a hair below a whole number.
  const double frameCount = ranged ? std::floor((double(rangeEnd) - time) * fps + 1e-4) + 1.0 : 1.0;
  if (frameCount > double(kMostFrames)) {
    error("render: %.0f frames asked for; at most %ld", frameCount, kMostFrames);
    return kExitUsage;
  }
  // frameCount is at most kMostFrames here, so it fits in a long.
  const long frames = long(frameCount);
  if (ranged) {
    std::error_code made;
    // The folder is made before the device opens, so a bad -o fails without starting OpenGL.
    std::filesystem::create_directories(output, made);
    if (made || !std::filesystem::is_directory(output)) {
      error("render: the folder %s cannot be made", output.c_str());
      return kExitFailure;
    }
  }

  keepLog(verbose);
  Device device;
  if (!openDevice(device)) return kExitFailure;
  std::unique_ptr<Scene> scene = loadAnyFile(files[0], search);
  if (!scene) return kExitFailure;
  // camera counts in item order, and cameraSlot is its place in scene->cameras().
  const int cameraSlot = cameraIndex(*scene, camera);
  if (cameraSlot < 0) {
    error("render: %s has %zu cameras; there is no camera %d", files[0].c_str(), scene->cameras().size(), camera);
    return kExitFailure;
  }

  const float firstTime = time;
  // One RGBA buffer of 800*600*4 = 1,920,000 bytes is reused for every frame.
  std::vector<uint8_t> pixels(size_t(kFrameWidth) * kFrameHeight * 4);
  for (long k = 0; k < frames; ++k) {
    // Each time is computed from the frame number instead of adding 1/fps again and again, so
    // rounding does not build up over long ranges. A single frame keeps the --time value.
    if (ranged) time = float(double(firstTime) + double(k) / fps);
    // The frame state the show's frame loop starts every frame with.
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(scene->colourB.x, scene->colourB.y, scene->colourB.z, 1.0f);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // setCamera and animate run before render, so the frame is drawn through the chosen camera at
    // this time.
    scene->setCamera(cameraSlot);
    scene->animate(time);
    scene->render();
    // Waits for all drawing to finish before the pixels are read back.
    glFinish();
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // An OpenGL error is reported, but the frame is still written.
    if (const GLenum glError = glGetError(); glError != GL_NO_ERROR)
      error("render: OpenGL reported error 0x%x while drawing", unsigned(glError));
    std::string path = output;
    if (ranged) {
      char name[32];
      // k=7 gives frame_000007.png. Six digits cover every k below kMostFrames, so the names sort
      // in frame order. Range frames are always named .png, whatever -o holds.
      std::snprintf(name, sizeof name, "frame_%06ld.png", k);
      path = (std::filesystem::path(output) / name).string();
    }
    if (!writePicture(pixels, path)) {
      error("render: cannot write %s", path.c_str());
      return kExitFailure;
    }
  }
  // For a single frame, time still holds the --time value here.
  if (!ranged)
    std::printf("wrote %s (%dx%d, time %g s, camera %d)\n", output.c_str(), kFrameWidth, kFrameHeight, time, camera);
  else
    std::printf("wrote %ld frames in %s (%dx%d, %g s to %g s at %g frames/s, camera %d)\n", frames, output.c_str(),
                kFrameWidth, kFrameHeight, firstTime, rangeEnd, fps, camera);
  return kExitOk;
}

}  // namespace krvtool
