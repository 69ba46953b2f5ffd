// krvtool: the device, loading any of the three file kinds into a scene,
// error messages.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "lightwave/ImportContext.h"
#include "lightwave/LwsConvert.h"
#include "lightwave/ObjectReader.h"
#include "platform/Paths.h"
#include "render/GLBinding.h"
#include "render/LensFlare.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "scene/KeyframeHandler.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/TransformNode.h"
#include "tools/krvtool.h"

namespace krvtool {

namespace {
// The stream a printing log left in the middle of a line: each log line
// starts with its line feed, so the last one is open until something ends it.
FILE* openLogLine = nullptr;  // not owned
}  // namespace

void error(const char* format, ...) {
  if (openLogLine) {
    std::fputc('\n', openLogLine);
    std::fflush(openLogLine);
    openLogLine = nullptr;
  }
  std::fputs("krvtool: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void LogKeeper::log(const char* format, va_list args) {
  char line[4096];
  std::vsnprintf(line, sizeof line, format, args);
  if (print_) {
    std::fputs(line, out_);
    openLogLine = out_;
  }
  lines_.emplace_back(line);
  if (lines_.size() > kKeptLines) lines_.pop_front();
}

void LogKeeper::dump() const {
  if (print_) return;  // already shown
  std::fputs("krvtool: the end of the log:", stderr);
  for (const std::string& line : lines_) std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

LogKeeper* keepLog(bool print, FILE* out) {
  auto keeper = std::make_unique<LogKeeper>(print, out);
  LogKeeper* raw = keeper.get();
  krv::setLogger(std::move(keeper));
  return raw;
}

namespace {

// Shows the kept log after a failure, when the log is being kept.
void showLog() {
  if (auto* keeper = dynamic_cast<LogKeeper*>(krv::currentLogger())) keeper->dump();
}

}  // namespace

Device::~Device() {
  if (device) {
    releaseLensFlares();
    device->release();
  }
  device.reset();
  surface.reset();
  resetGLBinding();
  resetRenderStateCache();
}

bool openDevice(Device& d) {
  std::string why;
  d.surface = platform::HeadlessSurface::open(kFrameWidth, kFrameHeight, &why);
  if (!d.surface) {
    error("no headless OpenGL: %s", why.c_str());
    return false;
  }
  try {
    d.device = std::make_unique<KV_3Ddevice>(d.surface->deviceContext());
  } catch (KV_3Ddevice::EError e) {
    error("no OpenGL device on the headless surface (error %d)", int(e));
    d.surface.reset();
    return false;
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t nameStart = path.size() - platform::fileNamePart(path).size();
  if (nameStart == 0) return ".";
  return nameStart == 1 ? "/" : path.substr(0, nameStart - 1);
}

std::string extensionOf(const std::string& path) {
  const std::string_view name = platform::fileNamePart(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string ext(name.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

namespace {

// A lone object in a scene of its own: its surfaces as materials, one shape
// node, and a camera and a light in front of it (looking along +Z, the
// modeller's forward) that frame its bounds.
std::unique_ptr<Scene> objectScene(const std::string& path, const std::vector<std::string>& searchDirectories) {
  LW::ImportContext context;
  context.searchDirectories = searchDirectories;
  context.searchDirectories.push_back(folderOf(path));
  context.options = 0;
  std::unique_ptr<MeshPrimitive> mesh = LW::loadMeshPrimitive(path, context);
  if (!mesh) {
    error("%s holds no mesh (an LWOB object)", path.c_str());
    return nullptr;
  }
  auto scene = std::make_unique<Scene>();
  LW::convertSurfaces(context, *scene);
  AABox box = mesh->localBox;
  if (box.empty) {
    box.extend({-1, -1, -1});
    box.extend({1, 1, 1});
  }
  const int32_t index = scene->addPrimitive(std::move(mesh));
  auto* root = new TransformNode(scene.get());
  scene->setRoot(root);
  (new ShapeNode(scene.get(), index))->attachTo(root);

  const Vector3 centre = box.center();
  const float radius = std::max(box.halfSize().length(), 1e-3f);
  // A vertical field of view of 60 degrees: the bounding sphere fits with a
  // margin at distance 2.2 radii.
  const float distance = 2.2f * radius;
  const float nearDist = 0.05f * radius;
  const float halfHeight = nearDist * std::tan(30.0f * kDegToRad);
  const float halfWidth = halfHeight * float(kFrameWidth) / float(kFrameHeight);
  const Vector3 eye = centre - Vector3(0, 0, distance);
  (new CameraNode(Camera(eye, centre, {0, 1, 0}, nearDist, distance + 4.0f * radius, halfWidth, halfHeight),
                  scene.get()))
      ->attachTo(root);
  LightParams light;
  light.colour = {1, 1, 1, 1};
  (new LightNode(light, eye + Vector3(radius, radius, 0), scene.get()))->attachTo(root);
  scene->colourA = {0.2f, 0.2f, 0.2f, 1.0f};
  scene->prepare();
  return scene;
}

}  // namespace

std::unique_ptr<Scene> loadAnyFile(const std::string& path, const std::vector<std::string>& searchDirectories,
                                   uint32_t lwsOptions) {
  const std::string ext = extensionOf(path);
  try {
    if (ext == ".krv") {
      std::string why;
      std::unique_ptr<Scene> scene = loadSceneFile(path, &why);
      if (!scene) {
        showLog();
        error("%s", why.c_str());
      }
      return scene;
    }
    if (ext == ".lws") {
      std::vector<std::string> directories = searchDirectories;
      directories.push_back(folderOf(path));
      std::unique_ptr<Scene> scene = LW::loadScene(path, lwsOptions, directories);
      scene->prepare();
      return scene;
    }
    if (ext == ".lwo") return objectScene(path, searchDirectories);
  } catch (bool) {
    showLog();
    error("cannot read %s", path.c_str());
    return nullptr;
  } catch (persistent::exception e) {
    error("cannot read %s: %s", path.c_str(), persistentExceptionName(e));
    return nullptr;
  } catch (const char* what) {
    error("cannot read %s: %s", path.c_str(), what);
    return nullptr;
  }
  error("%s: unknown file kind '%s' (expected .krv, .lws or .lwo)", path.c_str(), ext.c_str());
  return nullptr;
}

}  // namespace krvtool
