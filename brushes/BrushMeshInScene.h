#pragma once
// One mesh of the mesh stock drawn through the current camera of a scene of
// the scene stock, into the viewport, lights and depth that the preceding
// brushes left: drawn right after a krv::BrushScene of the same scene, the
// mesh becomes part of that scene's view. Uses no channel and does not honour
// the visible flag.

#include <string>
#include <utility>
#include <vector>

#include "show/Brush.h"

namespace krv {

class Material;

class BrushMeshInScene : public Brush {
 public:
  BrushMeshInScene() = default;
  BrushMeshInScene(std::string scene, std::string mesh) : sceneName(std::move(scene)), meshName(std::move(mesh)) {}
  ~BrushMeshInScene() override = default;
  void render(float localTime) override;

  std::string sceneName;             // the scene stock key
  std::string meshName;              // the mesh stock key
  // A piece with material slot s uses entry s modulo the size; empty draws
  // nothing.
  std::vector<Material*> materials;  // not owned

 private:
  // Whether a missing scene or mesh has been logged: told once, not every
  // frame.
  bool reportedScene_ = false;
  bool reportedMesh_ = false;
};

}  // namespace krv
