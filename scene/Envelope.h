#pragma once
// The animation curve of the whole system: one float keyed over time with the
// key shapes and end behaviours of LightWave 6 envelopes. Transform handlers
// use three per vector, brushes use them as their animated channels.
//
// Keys are kept in ascending time order (addKey inserts in order). Evaluation
// keeps no state between calls and never divides by a zero-length span.

#include <cstddef>
#include <cstdint>
#include <vector>

class persistent_store;

class Envelope {
 public:
  // The shape of a key governs the interval that ends at that key.
  enum Shape : int32_t {
    kShapeTCB = 0,       // Kochanek-Bartels
    kShapeHermite = 1,   // p0 incoming, p1 outgoing tangent
    kShapeBezier = 2,    // p0 incoming, p1 outgoing tangent
    kShapeLinear = 3,
    kShapeStepped = 4,
    kShapeBezier2D = 5,  // (p0, p1) incoming, (p2, p3) outgoing handle as (seconds, value) offsets
  };

  // What the curve does before its first key (pre) and after its last (post).
  enum Behaviour : int32_t {
    kBehaviourReset = 0,         // value 0
    kBehaviourConstant = 1,      // value of the end key
    kBehaviourRepeat = 2,
    kBehaviourOscillate = 3,     // repeat, mirrored every second cycle
    kBehaviourOffsetRepeat = 4,  // repeat, each cycle shifted by last - first value
    kBehaviourLinear = 5,        // continue with the end key's slope
  };

  struct Key {
    float value = 0.0f;
    float time = 0.0f;  // seconds
    int32_t shape = kShapeTCB;  // a Shape; other values come from files and evaluate to the offset
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // shape parameters p0..p3
  };

  explicit Envelope(float defaultValue = 0.0f) : defaultValue_(defaultValue) {}

  // The curve's value at `time` (seconds). Without keys: the default value.
  float evaluate(float time) const;

  // Inserts a key after every key whose time is not later than its own, so
  // keys given in time order are appended in that order.
  void addKey(const Key& key);
  // A TCB key, as the show script writes them.
  void addKey(float time, float value, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f);
  void clearKeys() { keys_.clear(); }

  const std::vector<Key>& keys() const { return keys_; }
  int32_t keyCount() const { return static_cast<int32_t>(keys_.size()); }

  int32_t preBehaviour() const { return preBehaviour_; }
  int32_t postBehaviour() const { return postBehaviour_; }
  void setPreBehaviour(int32_t behaviour) { preBehaviour_ = behaviour; }
  void setPostBehaviour(int32_t behaviour) { postBehaviour_ = behaviour; }
  void setBehaviours(int32_t pre, int32_t post) { preBehaviour_ = pre; postBehaviour_ = post; }

  float defaultValue() const { return defaultValue_; }
  void setDefaultValue(float value) { defaultValue_ = value; }

  // Writes the keys and behaviours, or replaces them by those read from the
  // store (the default value is not stored). Reading throws
  // persistent::exception::truncated when the stream ends inside the keys.
  void serialize(persistent_store& store, bool writing);

 private:
  // Tangents of the span from key k0 to key k0 + 1, leaving k0 and arriving at k0 + 1.
  float outgoing(std::size_t k0) const;
  float incoming(std::size_t k0) const;
  // The two-dimensional Bezier span from key k0 to k0 + 1 at time u (seconds).
  float bezier2D(std::size_t k0, float u) const;
  // Value before the first / after the last key under the linear behaviour.
  float linearBefore(float time) const;
  float linearAfter(float time) const;

  std::vector<Key> keys_;  // ascending time
  int32_t preBehaviour_ = kBehaviourConstant;
  int32_t postBehaviour_ = kBehaviourConstant;
  float defaultValue_ = 0.0f;
};
