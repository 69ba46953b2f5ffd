#pragma once
// Scene files (".krv") as a whole: the one place that opens, reads, checks
// and prepares a stored scene, and the mirror that saves one.

#include <memory>
#include <string>

class Scene;

// Opens `path` (a system name such as "demo\\mosquee.krv", or a native
// one), reads the root record through a compressing file store, requires
// it to be a Scene (anything else is freed and refused) and calls the
// scene's prepare (a current OpenGL context is needed for its textures and
// meshes). Null on any failure, with the reason in `error` and the log.
std::unique_ptr<Scene> loadSceneFile(const std::string& path, std::string* error = nullptr);

// Writes `scene` to `path` as a compressed scene file. False on any failure
// (the file cannot be made, a class cannot be stored, a write fails), with
// the reason in `error` and the log.
bool saveSceneFile(const Scene& scene, const std::string& path, std::string* error = nullptr);
