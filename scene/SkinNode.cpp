// Skin nodes: the bones that moved in a frame, the deformation and the record.
#include "scene/SkinNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Log.h"
#include "render/MeshPrimitive.h"
#include "scene/Scene.h"
#include "persistence/dynamic_factory.h"


namespace {

// The cosine ramp of a limited-range bone runs from cos(0) to cos(pi). At t = 0 (distance
// rangeMin) the weight is the full strength, and at t = 1 (distance rangeMax) it is zero.
constexpr float kPi = 3.1415927f;
// Added to the distance power so a vertex on the segment gets a finite weight.
constexpr float kDistanceEpsilon = 0.000001f;

// The BoneNodes below `skin` (its children and their subtrees, not its
// siblings), depth first, children before younger siblings, without
// recursion.
std::vector<BoneNode*> bonesBelow(const SceneNode& skin) {
  std::vector<BoneNode*> bones;
  std::vector<SceneNode*> pending;
  // The walk starts at the first child only, so the skin's own siblings are never visited. Because
  // the sibling is pushed before the child and popped from the back, a node's subtree comes before
  // its younger siblings.
  if (skin.firstChild()) pending.push_back(skin.firstChild());
  while (!pending.empty()) {
    SceneNode* node = pending.back();
    pending.pop_back();
    // Nodes that are not bones are still descended into, so a bone under an intermediate transform
    // node is counted.
    if (auto* bone = dynamic_cast<BoneNode*>(node)) bones.push_back(bone);
    if (node->nextSibling()) pending.push_back(node->nextSibling());
    if (node->firstChild()) pending.push_back(node->firstChild());
  }
  return bones;
}

}  // namespace

void SkinNode::serialize(persistent_store& store, bool writing) {
  RenderableNode::serialize(store, writing);
  store.transferCount(writing, sourceIndex_);
  store.transferCount(writing, deformedIndex_);
  // -1 means none. Only this lower bound is checked here; whether the index names a mesh primitive
  // is checked when the skin joins its scene.
  if (!writing && (sourceIndex_ < -1 || deformedIndex_ < -1)) {
    krv::log("SkinNode: primitive index %d / %d", sourceIndex_, deformedIndex_);
    throw persistent::corrupt;
  }
  // The subtree has been transferred by now; its bones follow in walk order.
  std::vector<BoneNode*> bones = bonesBelow(*this);
  // Writing and reading walk the tree in the same order, so the k-th bone record belongs to the
  // k-th bone found. A differing count means the tree read does not match the stored bone data.
  uint32_t count = uint32_t(bones.size());
  store.transferCount(writing, count);
  if (!writing && count != bones.size()) {
    krv::log("SkinNode: %u bone records for %zu bones", count, bones.size());
    throw persistent::corrupt;
  }
  for (BoneNode* bone : bones) {
    // When reading, this starting value is overwritten by the stored byte. A stored 0 leaves the
    // bone's existing skin link alone; only a 1 sets it.
    uint8_t drives = bone->skin == this ? 1 : 0;
    store.transfer(writing, drives);
    store.transfer(writing, bone->restPosition);
    store.transfer(writing, bone->restAngles);
    store.transfer(writing, bone->restLength);
    store.transfer(writing, bone->strength);
    store.transfer(writing, bone->falloffExponent);
    store.transfer(writing, bone->limitedRange);
    store.transfer(writing, bone->rangeMin);
    store.transfer(writing, bone->rangeMax);
    if (!writing && drives) bone->skin = this;
  }
}

bool SkinNode::computeTransform(float /*time*/, const Matrix44& /*parentWorld*/, Matrix44& /*out*/) {
  ownBounds.empty = 1;
  isStatic = 0;
  // Clearing here works because the skin's update runs before its bones report, so the list then
  // holds only this frame's bones.
  updatedBones_.clear();
  return false;
}

void SkinNode::setScene(Scene* scene) {
  SceneNode::setScene(scene);
  // The early return makes the lookup happen once: it is skipped when a source is already linked
  // (for example by setSource) or when no index was stored.
  if (!scene || source_ || sourceIndex_ < 0) return;
  // A skin read from a file: its primitives are the scene's by index.
  auto* source = dynamic_cast<MeshPrimitive*>(scene->primitive(sourceIndex_));
  MeshPrimitive* drawn = deformed();
  // On failure source_ stays null, so boneUpdated ignores bones and deform does nothing.
  if (!source || !drawn) {
    krv::log("SkinNode: source %d or deformed %d is not a mesh primitive of the scene", sourceIndex_,
             deformedIndex_);
    return;
  }
  source_ = source;
  drawn->copyPiecesFrom(*source);
}

int32_t SkinNode::setSource(MeshPrimitive* source) {
  if (!scene_ || !source) {
    krv::log("SkinNode: a source needs a scene and a mesh");
    return -1;
  }
  auto drawn = std::make_unique<MeshPrimitive>();
  drawn->copyPiecesFrom(*source);
  // The material slots and boxes are copied too, so the deformed mesh draws with the source's
  // materials.
  drawn->materialNames = source->materialNames;
  drawn->subMeshBoxes = source->subMeshBoxes;
  drawn->materialIndices = source->materialIndices;
  drawn->localBox = source->localBox;
  source_ = source;
  sourceIndex_ = -1;
  // This is a linear search in which the last match wins. sourceIndex_ stays -1 when the source is
  // not in the scene's list, so after storing and reading back, setScene cannot relink it.
  for (size_t i = 0; i < scene_->primitives().size(); ++i)
    if (scene_->primitives()[i] == source) sourceIndex_ = int32_t(i);
  // Each call adds a new primitive to the scene.
  deformedIndex_ = scene_->addPrimitive(std::move(drawn));
  return deformedIndex_;
}

MeshPrimitive* SkinNode::deformed() const {
  return scene_ ? dynamic_cast<MeshPrimitive*>(scene_->primitive(deformedIndex_)) : nullptr;
}

void SkinNode::boneUpdated(BoneNode* bone) {
  if (source_) updatedBones_.push_back(bone);
}

void SkinNode::deform() {
  MeshPrimitive* drawn = deformed();
  if (!source_ || !drawn || updatedBones_.empty()) return;

  Matrix44 skinInverse;
  try {
    renderMatrix.inverse(skinInverse);
  } catch (const char*) {
    // The deformed positions keep whatever they held last frame.
    if (!warnedSingular_) krv::log("SkinNode: the skin's matrix cannot be inverted; not deformed");
    warnedSingular_ = true;
    return;
  }

  // The bones that take part: a bone of rest length 0 has no segment to
  // measure a distance to, so it gives no weight.
  std::vector<const BoneNode*> bones;
  boneRecords_.clear();
  boneRecords_.reserve(updatedBones_.size());
  for (const BoneNode* bone : updatedBones_) {
    Matrix44 rest, rx, rz;
    rx.rotationX(bone->restAngles.x);
    rz.rotationZ(bone->restAngles.z);
    // The rest rotation is built as Ry x Rx x Rz.
    rest.rotationY(bone->restAngles.y);
    rest *= rx;
    rest *= rz;
    BoneRecord record;
    record.axis = Vector3(rest.m[8], rest.m[9], rest.m[10]) * bone->restLength;
    record.squaredLength = dot(record.axis, record.axis);
    // Written as a negated comparison so that a NaN length is also rejected.
    if (!(record.squaredLength > 0.0f)) {
      if (!warnedZeroLength_) krv::log("SkinNode: a bone of rest length 0 has no influence");
      warnedZeroLength_ = true;
      continue;
    }
    try {
      rest.inverse(record.inverseRest);
    } catch (const char*) {
      continue;  // a rotation is always invertible; only a broken angle lands here
    }
    // carry maps the bone's local space into the skin's space.
    skinInverse.product(record.carry, bone->renderMatrix);
    boneRecords_.push_back(record);
    bones.push_back(bone);
  }
  if (bones.empty()) return;

  // Only pieces present in both meshes are processed. A piece whose position counts differ keeps
  // its old positions and box.
  const size_t pieces = std::min(drawn->pieces().size(), source_->pieces().size());
  for (size_t p = 0; p < pieces; ++p) {
    const MeshPiece& from = *source_->pieces()[p].data;
    MeshPiece& to = drawn->pieceData(p);
    if (from.positions.size() != to.positions.size()) continue;
    AABox box;
    for (size_t k = 0; k + 2 < from.positions.size(); k += 3) {
      const Vector3 v(from.positions[k], from.positions[k + 1], from.positions[k + 2]);
      float wSum = 0.0f;
      Vector3 dSum(0, 0, 0);
      for (size_t b = 0; b < bones.size(); ++b) {
        const BoneNode& bone = *bones[b];
        const BoneRecord& r = boneRecords_[b];
        const Vector3 d = v - bone.restPosition;
        // g is the projection of the vertex onto the rest segment, clamped to it. For example,
        // with axis (0,0,2) (squaredLength 4) and d = (1,0,3), dot = 6, so g = 1.5, which clamps
        // to 1. The nearest point is then the segment's end, and dist = |(1,0,1)| = 1.41.
        const float g = std::clamp(dot(r.axis, d) / r.squaredLength, 0.0f, 1.0f);
        const float dist = (v - (bone.restPosition + r.axis * g)).length();
        if (bone.limitedRange && (dist < bone.rangeMin || dist > bone.rangeMax)) continue;
        const Vector3 local = r.inverseRest.transformDirection(d);
        // moved is where the vertex would be if it were rigidly attached to the bone: first
        // expressed in the bone's rest frame, then carried by the bone's current matrix.
        const Vector3 moved = r.carry.transformPoint(local);
        float w;
        if (bone.limitedRange) {
          const float span = bone.rangeMax - bone.rangeMin;
          // A zero span gives t = 0, which is full strength. Example: range 1 to 3 at dist 2 gives
          // t = 0.5 and cos(pi/2) = 0, so w = 0.5 x strength.
          const float t = span > 0.0f ? (dist - bone.rangeMin) / span : 0.0f;
          w = (1.0f - std::cos(kPi * (1.0f - t))) * 0.5f * bone.strength;
        } else {
          // Example: strength 1, exponent 2 and dist 2 give w of about 0.25.
          w = bone.strength / (std::pow(dist, bone.falloffExponent) + kDistanceEpsilon);
        }
        dSum = dSum + (moved - v) * w;
        wSum += w;
      }
      if (wSum > 0.0f) {
        // This is the weighted mean of the displacements. Weights 1 and 3 pulling by (4,0,0) and
        // (0,0,0) give v + (1,0,0). When no bone contributes, the vertex keeps its previous
        // deformed position.
        const Vector3 out = v + dSum * (1.0f / wSum);
        to.positions[k] = out.x;
        to.positions[k + 1] = out.y;
        to.positions[k + 2] = out.z;
      }
      box.extend(Vector3(to.positions[k], to.positions[k + 1], to.positions[k + 2]));
    }
    to.box = box;
    drawn->positionsChanged(p);
  }
}

void SkinNode::render(const Camera& camera, RetainedModeData& buckets) {
  // Deformation runs on every render, before the draw.
  deform();
  if (MeshPrimitive* drawn = deformed()) drawn->render(camera, renderMatrix, buckets, primitiveFlags());
}
