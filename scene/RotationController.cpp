#include "scene/RotationController.h"

void RotationControler::serialize(persistent_store& store, bool writing) { persistent::serialize(store, writing); }

Matrix44& RotationControler::matrix(Matrix44& out, float /*time*/) const { return out.identity(); }

void QuaternionRotationControler::serialize(persistent_store& store, bool writing) {
  RotationControler::serialize(store, writing);
  store.transfer(writing, rotation_);
}

Matrix44& QuaternionRotationControler::matrix(Matrix44& out, float /*time*/) const {
  out.identity();
  rotation_.toRotationMatrix(out);
  return out;
}

void EulerAnglesRotationControler::serialize(persistent_store& store, bool writing) {
  RotationControler::serialize(store, writing);
  if (writing) {
    writeOwned(store, angles_.get());
  } else {
    // The handler is owned here, so the stream must bring a new object (or
    // null), never a second reference to one owned elsewhere.
    angles_.reset(readOwned<KeyframeHandler>(store));
  }
}

Matrix44& EulerAnglesRotationControler::matrix(Matrix44& out, float time) const {
  if (!angles_) return out.identity();
  Vector3 a;  // degrees
  angles_->evaluate(a, time);
  // The builders' kDegToRad (0.0174532925222) is the same float as 0.017453292.
  Matrix44 rx, rz;
  rx.rotationX(a.x);
  rz.rotationZ(a.z);
  out.rotationY(a.y);
  out *= rx;
  out *= rz;
  return out;
}

bool EulerAnglesRotationControler::isConstant() const { return !angles_ || angles_->isConstant(); }
