#pragma once
// A mesh deformed by the bones of the scene graph. Each BoneNode that is
// updated in a frame reports itself to the skin it drives; the skin's own
// update, which comes before its bones', empties that list first.
//
// Skins are made by the modeller conversion and are not stored in scene
// files (there is no factory for them).

#include <vector>

#include "scene/SceneNode.h"

class BoneNode;

class SkinNode : public RenderableNode {
 public:
  explicit SkinNode(Scene* scene = nullptr) : RenderableNode(scene) {}

  // Only the SceneNode fields.
  void serialize(persistent_store& store, bool writing) override;
  // Empty own bounds, never static, forgets the bones of the last frame;
  // uses the parent's matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;
  // Draws the deformed primitive with renderMatrix.
  void render(const Camera& camera, RetainedModeData& buckets) override;
  // Slot 9: a bone driving this skin was updated this frame. Ignored while
  // the skin has no source.
  virtual void boneUpdated(BoneNode* bone);

  // The bones reported since the skin's last update.
  const std::vector<BoneNode*>& updatedBones() const { return updatedBones_; }

  // The undeformed mesh, and the index in the scene's primitives of the one
  // drawn. Set by the conversion.
  Primitive* source = nullptr;   // not owned: the scene's
  int32_t deformedIndex = -1;    // into the scene's primitives; -1 = none

 private:
  std::vector<BoneNode*> updatedBones_;  // not owned
};
