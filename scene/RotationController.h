#pragma once
// Rotation controllers: the rotation matrix of a transform node per time.
// The base is the identity and usable itself (TransformNode knows it as
// TransformNode::RotationControler); the others give a constant quaternion or
// Euler angles read from a keyframe handler.

#include <memory>

#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "persistence/persistent.h"
#include "scene/KeyframeHandler.h"

// Stored as "struct TransformNode::RotationControler", with no fields.
class RotationControler : public persistent {
 public:
  // No fields in the base.
  void serialize(persistent_store& store, bool writing) override;
  ~RotationControler() override = default;
  // Writes the rotation at `time` (seconds) into `out` and returns it. The
  // base writes the identity.
  virtual Matrix44& matrix(Matrix44& out, float time) const;
  // True when the rotation never changes with time. The base is constant.
  virtual bool isConstant() const { return true; }
};

// Stored as "class QuaternionRotationControler": the quaternion (w, x, y, z).
class QuaternionRotationControler : public RotationControler {
 public:
  QuaternionRotationControler() = default;
  explicit QuaternionRotationControler(const Quaternion& rotation) : rotation_(rotation) {}

  void serialize(persistent_store& store, bool writing) override;
  // The quaternion's rotation matrix (Quaternion::toRotationMatrix over the
  // identity).
  Matrix44& matrix(Matrix44& out, float time) const override;
  bool isConstant() const override { return true; }

  const Quaternion& rotation() const { return rotation_; }

 private:
  Quaternion rotation_;
};

// Stored as "class EulerAnglesRotationControler": an object reference to its
// angle handler. The handler gives (x, y, z) angles in degrees; the rotation
// is RotY(y) . RotX(x) . RotZ(z): Z acts first, then X, then Y.
class EulerAnglesRotationControler : public RotationControler {
 public:
  // A controller read from a file starts without a handler; without one the
  // rotation is the identity and constant.
  EulerAnglesRotationControler() = default;
  explicit EulerAnglesRotationControler(std::unique_ptr<KeyframeHandler> angles) : angles_(std::move(angles)) {}

  // Reading replaces the handler by the one read (which must be a new object).
  void serialize(persistent_store& store, bool writing) override;
  Matrix44& matrix(Matrix44& out, float time) const override;
  // The handler's isConstant.
  bool isConstant() const override;

  const KeyframeHandler* angles() const { return angles_.get(); }

 private:
  std::unique_ptr<KeyframeHandler> angles_;  // owned
};
