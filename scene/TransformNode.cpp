// Transform nodes: the local matrix from the handlers and the controller.
#include "scene/TransformNode.h"

namespace {

std::unique_ptr<KeyframeHandler> constantHandler(const Vector3& value) {
  return std::make_unique<ConstantKeyframeHandler>(value);
}

}  // namespace

// Every member starts non-null, which lets localMatrix and computeTransform use the handlers
// without checks.
TransformNode::TransformNode(Scene* scene)
    : SceneNode(scene),
      rotation_(std::make_unique<RotationControler>()),
      scale_(constantHandler({1.0f, 1.0f, 1.0f})),
      position_(constantHandler({0.0f, 0.0f, 0.0f})) {}

TransformNode::~TransformNode() = default;

void TransformNode::setRotationControler(std::unique_ptr<RotationControler> controller) {
  // A null argument restores the default, keeping the never-null rule.
  rotation_ = controller ? std::move(controller) : std::make_unique<RotationControler>();
}

void TransformNode::setScaleHandler(std::unique_ptr<KeyframeHandler> handler) {
  scale_ = handler ? std::move(handler) : constantHandler({1.0f, 1.0f, 1.0f});
}

void TransformNode::setPositionHandler(std::unique_ptr<KeyframeHandler> handler) {
  position_ = handler ? std::move(handler) : constantHandler({0.0f, 0.0f, 0.0f});
}

// Applied to a point from right to left: shift so the pivot sits at the origin, scale, rotate,
// then translate. The pivot point itself therefore ends at the position P. For example, a pivot of
// (1,0,0) maps to P whatever the scale and rotation.
Matrix44& TransformNode::localMatrix(Matrix44& out, float time) const {
  Vector3 position;
  Vector3 scale;
  position_->evaluate(position, time);
  scale_->evaluate(scale, time);
  Matrix44 rotation;
  rotation_->matrix(rotation, time);

  out.translation(position);
  out *= rotation;
  Matrix44 scaling;
  out *= scaling.scale(scale);
  if (hasPivot) {
    Matrix44 unpivot;
    out *= unpivot.translation(-pivot);
  }
  return out;
}

bool TransformNode::computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) {
  Matrix44 local;
  localMatrix(local, time);
  parentWorld.product(out, local);
  ownBounds.empty = 1;
  // The node counts as static only when all three inputs are constant; a single animated one makes
  // it non-static.
  isStatic = (rotation_->isConstant() && scale_->isConstant() && position_->isConstant()) ? 1 : 0;
  return true;
}

void TransformNode::serialize(persistent_store& store, bool writing) {
  SceneNode::serialize(store, writing);
  store.transfer(writing, hasPivot);
  store.transfer(writing, pivot);
  // tag is stored with the count encoding.
  store.transferCount(writing, tag);
  // Complete records, not references: the node is their only owner.
  if (writing) {
    writeRecord(*rotation_, store);
    writeRecord(*scale_, store);
    writeRecord(*position_, store);
  } else {
    // Each is kept as soon as it is read, so a failure frees it with the node.
    rotation_.reset(readRecordAs<RotationControler>(store));
    scale_.reset(readRecordAs<KeyframeHandler>(store));
    position_.reset(readRecordAs<KeyframeHandler>(store));
  }
}
