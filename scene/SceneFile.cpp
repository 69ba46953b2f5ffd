// Scene files: load and save a whole scene.
#include "scene/SceneFile.h"

#include <cstdio>

#include "core/Log.h"
#include "persistence/persistent_file.h"
#include "platform/Paths.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"

namespace {

// Logs the reason, and copies it into `error` only when the caller passed one; a null `error` just
// logs.
void report(std::string* error, const std::string& why) {
  krv::log("%s", why.c_str());
  if (error) *error = why;
}

}  // namespace

std::unique_ptr<Scene> loadSceneFile(const std::string& path, std::string* error) {
  // Whoever reads a scene file needs every stored class; registering twice
  // does nothing.
  registerPersistentClasses();
  std::unique_ptr<persistent> root;
  try {
    root = readRecordFile(platform::nativePath(path), true);
  } catch (persistent::exception e) {
    report(error, "scene file " + path + ": " + persistentExceptionName(e));
    return nullptr;
  }
  if (!root) {
    report(error, "scene file " + path + ": cannot be opened");
    return nullptr;
  }
  // For a moment both pointers own the same object. On a failed cast `scene` is null and `root`
  // frees the record. On success `root` must let go, or the scene would be deleted twice.
  std::unique_ptr<Scene> scene(dynamic_cast<Scene*>(root.get()));
  if (!scene) {
    report(error, "scene file " + path + ": the root record is not a scene");
    return nullptr;
  }
  root.release();
  scene->prepare();
  return scene;
}

bool saveSceneFile(const Scene& scene, const std::string& path, std::string* error) {
  registerPersistentClasses();
  const std::string native = platform::nativePath(path);
  if (!writeRecordFile(native, scene, true)) {
    // The partly written file is removed, so no truncated scene file stays at the path.
    std::remove(native.c_str());
    report(error, "scene file " + path + ": not written");
    return false;
  }
  return true;
}
