// The render traversal: culling and queueing.
#include "scene/RenderVisitor.h"

#include "render/Camera.h"
#include "scene/SceneNode.h"

void RenderVisitor::visit(SceneNode& node) {
  const AABox& box = node.worldBounds;
  // A node without bounds (a transform, a light, a camera, a bone) says
  // nothing about its subtree, so it is always walked.
  descendFlag = (box.empty || !camera.frustum().rejectsBox(box.min, box.max)) ? 1 : 0;
  if (descendFlag) {
    if (auto* renderable = dynamic_cast<RenderableNode*>(&node)) renderable->render(camera, buckets);
  }
}
