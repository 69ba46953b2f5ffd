#pragma once
// A mesh deformed by the bones of the scene graph. Each BoneNode that is
// updated in a frame reports itself to the skin it drives; the skin's own
// update, which comes before its bones' (the bones hang below it), empties
// that list first. At render the skin deforms: every reported bone pulls
// every vertex with a weight that falls off with the vertex's distance from
// the bone's rest segment, by an inverse power of the distance or, for a
// limited-range bone, by a cosine ramp from rangeMin (full strength) to
// rangeMax (none).
//
// The source mesh is a primitive of the scene; the skin draws a second
// primitive of the scene, `deformed`, whose pieces are copies of the
// source's with the positions rewritten each frame.
//
// Stored as "class SkinNode": the RenderableNode fields, the source and
// deformed primitive indices, then the bone data of every BoneNode below
// the skin, which the bone records themselves do not hold.

#include <cstdint>
#include <vector>

#include "core/Matrix44.h"
#include "scene/SceneNode.h"

class BoneNode;
class MeshPrimitive;

class SkinNode : public RenderableNode {
 public:
  explicit SkinNode(Scene* scene = nullptr) : RenderableNode(scene) {}

  // The RenderableNode fields, the source and deformed primitive indices
  // (counts, -1 for none), then, for every BoneNode below the skin in
  // depth-first order, its bone data and whether it drives this skin.
  void serialize(persistent_store& store, bool writing) override;
  // Empty own bounds, never static, forgets the bones of the last frame;
  // uses the parent's matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;
  // After reading, finds the source and deformed primitives in the scene and
  // gives the deformed one copies of the source's pieces.
  void setScene(Scene* scene) override;
  // Deforms, then draws the deformed primitive with renderMatrix.
  void render(const Camera& camera, RetainedModeData& buckets) override;
  // Slot 9: a bone driving this skin was updated this frame. Ignored while
  // the skin has no source.
  virtual void boneUpdated(BoneNode* bone);

  // Makes `source` (a primitive of the skin's scene, not owned) the
  // undeformed mesh: creates the deformed primitive with copies of its
  // pieces and material slots, adds it to the scene and returns its index.
  // Needs the scene; returns -1 (nothing changed) without one or without a
  // source.
  int32_t setSource(MeshPrimitive* source);

  // Rewrites the deformed positions from the source by the bones updated
  // this frame; with none, the positions stay as they were. Uploads the
  // changed positions to the pieces' arrays when those exist.
  void deform();

  // The bones reported since the skin's last update.
  const std::vector<BoneNode*>& updatedBones() const { return updatedBones_; }
  MeshPrimitive* source() const { return source_; }
  // The scene's deformed primitive, or null.
  MeshPrimitive* deformed() const;
  int32_t deformedIndex() const { return deformedIndex_; }

 private:
  // Per updated bone, rebuilt each deform.
  struct BoneRecord {
    Matrix44 inverseRest;   // inverse of the rest rotation
    Vector3 axis;           // rest rotation's +Z times restLength
    float squaredLength;    // axis . axis
    Matrix44 carry;         // inverse(skin renderMatrix) x bone renderMatrix
  };

  MeshPrimitive* source_ = nullptr;      // not owned: the scene's
  int32_t sourceIndex_ = -1;             // into the scene's primitives; -1 = not there
  int32_t deformedIndex_ = -1;           // into the scene's primitives; -1 = none
  std::vector<BoneNode*> updatedBones_;  // not owned
  std::vector<BoneRecord> boneRecords_;
  bool warnedZeroLength_ = false;        // a bone of rest length 0 was reported once
  bool warnedSingular_ = false;          // a singular matrix was reported once
};
