#pragma once
// The traversal that draws a scene: culls each node's world box against the
// camera's view volume (a culled node's subtree is not walked) and lets every
// visible renderable node queue its geometry into the per-material buckets.

#include <cstddef>
#include <cstdint>

#include "render/RetainedModeData.h"
#include "scene/NodeVisitor.h"

class Camera;
class Scene;

class RenderVisitor : public krv::NodeVisitor {
 public:
  // One empty bucket per material of `scene` (`materialCount` of them).
  RenderVisitor(const Camera& camera, Scene* scene, size_t materialCount)
      : camera(camera), buckets(scene, materialCount) {}

  // descendFlag = the node's world box is empty or not wholly outside the
  // view; a visible RenderableNode then queues its geometry.
  void visit(SceneNode& node) override;
  bool descend() override { return descendFlag != 0; }
  void leave(SceneNode&) override {}

  const Camera& camera;      // not owned: the camera drawn through
  RetainedModeData buckets;  // filled by the walk, drawn by the scene
  uint8_t descendFlag = 1;
};
