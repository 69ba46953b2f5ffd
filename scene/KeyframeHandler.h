#pragma once
// Keyframe handlers: a Vector3 per time, for the position and scale of a
// transform node and for the Euler angles (degrees) of its rotation. Either a
// constant or three envelopes, one per component.
//
// TransformNode knows the base as TransformNode::KeyframeHandler. Handlers are
// owned by their transform node or rotation controller and are immutable
// while playing.

#include <memory>

#include "core/Vector.h"
#include "persistence/persistent.h"
#include "scene/Envelope.h"

class KeyframeHandler : public persistent {
 public:
  // No fields in the base.
  void serialize(persistent_store& store, bool writing) override;
  ~KeyframeHandler() override = default;
  // Writes the value at `time` (seconds) into `out` and returns it.
  virtual Vector3& evaluate(Vector3& out, float time) const = 0;
  // True when the value never changes with time.
  virtual bool isConstant() const = 0;
};

// Stored as "class ConstantKeyframeHandler": the value (Vector3).
class ConstantKeyframeHandler : public KeyframeHandler {
 public:
  ConstantKeyframeHandler() = default;
  explicit ConstantKeyframeHandler(const Vector3& value) : value_(value) {}

  void serialize(persistent_store& store, bool writing) override;
  Vector3& evaluate(Vector3& out, float time) const override;
  bool isConstant() const override { return true; }

  const Vector3& value() const { return value_; }

 private:
  Vector3 value_;
};

// Stored as "class LW6KeyframeHandler": the x, y and z envelopes.
class LW6KeyframeHandler : public KeyframeHandler {
 public:
  // A handler read from a file starts with no envelopes; a missing envelope
  // evaluates to 0.
  LW6KeyframeHandler() = default;
  LW6KeyframeHandler(std::unique_ptr<Envelope> x, std::unique_ptr<Envelope> y, std::unique_ptr<Envelope> z);

  // Reading replaces the envelopes by new ones (behaviours 1, default 0).
  void serialize(persistent_store& store, bool writing) override;
  // (x(time), y(time), z(time)).
  Vector3& evaluate(Vector3& out, float time) const override;
  bool isConstant() const override { return false; }

  // Component 0, 1 or 2; null when missing.
  const Envelope* envelope(int component) const { return envelopes_[component].get(); }

 private:
  std::unique_ptr<Envelope> envelopes_[3];  // owned: x, y, z
};
