// Skin nodes: the bookkeeping of the bones that moved in a frame.
#include "scene/SkinNode.h"

#include "render/Primitive.h"
#include "scene/Scene.h"

void SkinNode::serialize(persistent_store& store, bool writing) { SceneNode::serialize(store, writing); }

bool SkinNode::computeTransform(float /*time*/, const Matrix44& /*parentWorld*/, Matrix44& /*out*/) {
  ownBounds.empty = 1;
  isStatic = 0;
  updatedBones_.clear();
  return false;
}

void SkinNode::boneUpdated(BoneNode* bone) {
  if (source) updatedBones_.push_back(bone);
}

void SkinNode::render(const Camera& camera, RetainedModeData& buckets) {
  // Deformation of the vertices comes with the skinning work; until then the
  // deformed primitive is drawn as it is.
  Primitive* deformed = scene_ ? scene_->primitive(deformedIndex) : nullptr;
  if (deformed) deformed->render(camera, renderMatrix, buckets, primitiveFlags());
}
