#pragma once
// A node with an animated transform of its own: position and scale from
// keyframe handlers, rotation from a rotation controller, all evaluated at
// the scene time, with an optional pivot. Its children are placed by it.

#include <cstdint>
#include <memory>

#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/SceneNode.h"

class TransformNode : public SceneNode {
 public:
  // The handler and controller families, by the names the scene files use.
  using KeyframeHandler = ::KeyframeHandler;
  using RotationControler = ::RotationControler;

  // Identity rotation, scale (1, 1, 1), position (0, 0, 0), no pivot.
  explicit TransformNode(Scene* scene = nullptr);
  ~TransformNode() override;

  // The SceneNode fields, hasPivot, pivot, tag (a count), then the rotation
  // controller, the scale handler and the position handler as complete
  // records.
  void serialize(persistent_store& store, bool writing) override;
  // out = parentWorld x local matrix at `time`; empty own bounds; isStatic
  // when the controller and both handlers are constant; returns true.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;

  // translate(P) x R x scale(S), then x translate(-pivot) with a pivot; P, R
  // and S are the position, rotation and scale at `time` (seconds).
  Matrix44& localMatrix(Matrix44& out, float time) const;

  // Each setter replaces and destroys the previous object. A null argument
  // puts the default back (identity, (1, 1, 1), (0, 0, 0)).
  void setRotationControler(std::unique_ptr<RotationControler> controller);
  void setScaleHandler(std::unique_ptr<KeyframeHandler> handler);
  void setPositionHandler(std::unique_ptr<KeyframeHandler> handler);
  const RotationControler& rotationControler() const { return *rotation_; }
  const KeyframeHandler& scaleHandler() const { return *scale_; }
  const KeyframeHandler& positionHandler() const { return *position_; }

  // Sets the pivot and hasPivot.
  void setPivot(const Vector3& pivotPoint) {
    pivot = pivotPoint;
    hasPivot = 1;
  }

  // Stored and restored; not otherwise used by the scene graph.
  uint32_t tag = 0;
  // The point of the node's own space that rotation and scale turn about.
  Vector3 pivot;
  uint8_t hasPivot = 0;

 private:
  std::unique_ptr<RotationControler> rotation_;  // owned, never null
  std::unique_ptr<KeyframeHandler> scale_;       // owned, never null
  std::unique_ptr<KeyframeHandler> position_;    // owned, never null
};
