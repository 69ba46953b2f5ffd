#include "scene/Envelope.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "persistence/persistent.h"

namespace {

using Key = Envelope::Key;

// Distance under which a 2D Bezier handle counts as vertical (seconds), and
// the slope factor used in its place.
constexpr float kFlatHandle = 0.00001f;
constexpr float kSteepHandleFactor = 100000.0f;
// One third, as the default handle length of a span that is not a 2D Bezier.
constexpr float kThird = 0.33333334f;
// Bytes of one stored key: value, time, shape, tension, continuity, bias, p0..p3.
constexpr size_t kStoredKeyBytes = 10 * 4;

// Time tolerance of the 2D Bezier bisection (seconds).
constexpr float kBisectionTolerance = 0.0001f;
// The bisection stops earlier when its parameter stops changing; this bound
// only guards against anything float rounding might still do.
constexpr int kMaxBisectionSteps = 200;

// a / b, or 0 when b is 0: the ratio of two spans that are both empty.
float ratioOrZero(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Brings v into [lo, hi] by whole cycles of r = hi - lo and returns in
// `cycles` how many were taken off (a whole float, so no time overflows it).
// Cycles are counted from lo, so a repeat starts over at the first key right
// after the last one. Counting them from time 0 instead (lo + v - r *
// floor(v / r)) gives the same for keys starting at 0 but shifts the cycles
// of any other curve and lets an oscillation mirror out of its keys.
float wrap(float v, float lo, float hi, float& cycles) {
  const float r = hi - lo;
  if (r == 0.0f) {
    cycles = 0.0f;
    return lo;
  }
  cycles = std::floor((v - lo) / r);
  const float w = lo + (v - lo) - r * cycles;
  // Rounding may leave w a hair outside the keys.
  return std::min(std::max(w, lo), hi);
}

// Time order of keys, with keys of NaN time after all others so that the
// order stays strict and weak whatever a file holds.
bool earlier(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

bool isOdd(float wholeNumber) { return std::fmod(wholeNumber, 2.0f) != 0.0f; }

// The cubic Bezier through control values x0..x3 at parameter s in [0, 1].
float bezier(float x0, float x1, float x2, float x3, float s) {
  const float c = 3.0f * (x1 - x0);
  const float b = 3.0f * (x2 - x1) - c;
  const float a = x3 - x0 - c - b;
  return ((a * s + b) * s + c) * s + x0;
}

bool isHermiteFamily(int32_t shape) {
  return shape == Envelope::kShapeTCB || shape == Envelope::kShapeHermite || shape == Envelope::kShapeBezier;
}

}  // namespace

void Envelope::addKey(const Key& key) {
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float time, const Key& k) { return earlier(time, k.time); });
  keys_.insert(at, key);
}

void Envelope::addKey(float time, float value, float tension, float continuity, float bias) {
  Key key;
  key.time = time;
  key.value = value;
  key.tension = tension;
  key.continuity = continuity;
  key.bias = bias;
  addKey(key);
}

float Envelope::outgoing(size_t i0) const {
  const Key& k0 = keys_[i0];
  const Key& k1 = keys_[i0 + 1];
  const Key* prev = i0 > 0 ? &keys_[i0 - 1] : nullptr;
  const float d = k1.value - k0.value;
  // Scales the tangent by the share of this span in the two spans around k0.
  const float f = prev ? ratioOrZero(k1.time - k0.time, k1.time - prev->time) : 1.0f;

  switch (k0.shape) {
    case kShapeTCB: {
      const float a = (1.0f - k0.tension) * (1.0f + k0.continuity) * (1.0f + k0.bias);
      const float b = (1.0f - k0.tension) * (1.0f - k0.continuity) * (1.0f - k0.bias);
      return prev ? f * (a * (k0.value - prev->value) + b * d) : b * d;
    }
    case kShapeLinear:
      return prev ? f * (k0.value - prev->value + d) : d;
    case kShapeHermite:
    case kShapeBezier:
      return prev ? k0.p[1] * f : k0.p[1];
    case kShapeBezier2D: {
      const float span = k1.time - k0.time;  // seconds
      return std::fabs(k0.p[2]) > kFlatHandle ? k0.p[3] * span / k0.p[2] : k0.p[3] * span * kSteepHandleFactor;
    }
    default:  // stepped and unknown shapes
      return 0.0f;
  }
}

float Envelope::incoming(size_t i0) const {
  const Key& k0 = keys_[i0];
  const Key& k1 = keys_[i0 + 1];
  const Key* next = i0 + 2 < keys_.size() ? &keys_[i0 + 2] : nullptr;
  const float d = k1.value - k0.value;
  const float f = next ? ratioOrZero(k1.time - k0.time, next->time - k0.time) : 1.0f;

  switch (k1.shape) {
    case kShapeTCB: {
      const float a = (1.0f - k1.tension) * (1.0f - k1.continuity) * (1.0f + k1.bias);
      const float b = (1.0f - k1.tension) * (1.0f + k1.continuity) * (1.0f - k1.bias);
      return next ? f * (b * (next->value - k1.value) + a * d) : a * d;
    }
    case kShapeLinear:
      return next ? f * (next->value - k1.value + d) : d;
    case kShapeHermite:
    case kShapeBezier:
      return next ? k1.p[0] * f : k1.p[0];
    case kShapeBezier2D: {
      const float span = k1.time - k0.time;  // seconds
      return std::fabs(k1.p[0]) > kFlatHandle ? k1.p[1] * span / k1.p[0] : k1.p[1] * span * kSteepHandleFactor;
    }
    default:
      return 0.0f;
  }
}

float Envelope::bezier2D(size_t i0, float u) const {
  const Key& k0 = keys_[i0];
  const Key& k1 = keys_[i0 + 1];
  const bool k0Is2D = k0.shape == kShapeBezier2D;

  // The curve's time runs along the Bezier (k0.time, x1, x2, k1.time); find
  // the parameter at which it reaches u by bisection. The search keeps
  // X(lo) <= u < X(hi), so it converges even where X is not monotonic.
  const float x1 = k0Is2D ? k0.time + k0.p[2] : k0.time + (k1.time - k0.time) * kThird;
  const float x2 = k1.time + k1.p[0];
  float lo = 0.0f, hi = 1.0f, s = 0.5f;
  for (int step = 0; step < kMaxBisectionSteps; ++step) {
    const float x = bezier(k0.time, x1, x2, k1.time, s);
    if (!(std::fabs(u - x) > kBisectionTolerance)) break;
    if (x > u)
      hi = s;
    else
      lo = s;
    const float mid = 0.5f * (lo + hi);
    // Far from zero (long times, steep handles) float spacing can exceed the
    // tolerance; once the interval cannot shrink, s is as close as it gets.
    if (mid == s) break;
    s = mid;
  }

  const float y1 = k0Is2D ? k0.value + k0.p[3] : k0.value + k0.p[1] * kThird;
  const float y2 = k1.value + k1.p[1];
  return bezier(k0.value, y1, y2, k1.value, s);
}

float Envelope::linearBefore(float time) const {
  const Key& first = keys_[0];
  const float span = keys_[1].time - first.time;  // seconds
  // Keys sharing one time have no slope between them: stay at the value.
  if (span == 0.0f) return first.value;
  return outgoing(0) / span * (time - first.time) + first.value;
}

float Envelope::linearAfter(float time) const {
  const size_t n = keys_.size();
  const Key& last = keys_[n - 1];
  const float span = last.time - keys_[n - 2].time;  // seconds
  if (span == 0.0f) return last.value;
  return incoming(n - 2) / span * (time - last.time) + last.value;
}

float Envelope::evaluate(float time) const {
  if (keys_.empty()) return defaultValue_;
  if (keys_.size() == 1) return keys_[0].value;

  const Key& first = keys_.front();
  const Key& last = keys_.back();
  float offset = 0.0f;
  float u = time;  // seconds, inside the keys once the behaviours are applied

  const bool before = time < first.time;
  if (before || time > last.time) {
    const Key& end = before ? first : last;
    float cycles = 0.0f;
    switch (before ? preBehaviour_ : postBehaviour_) {
      case kBehaviourReset:
        return 0.0f;
      case kBehaviourRepeat:
        u = wrap(time, first.time, last.time, cycles);
        break;
      case kBehaviourOscillate:
        u = wrap(time, first.time, last.time, cycles);
        // Mirror within the keys: first.time + last.time - u.
        if (isOdd(cycles)) u = first.time + last.time - u;
        break;
      case kBehaviourOffsetRepeat:
        u = wrap(time, first.time, last.time, cycles);
        offset = cycles * (last.value - first.value);
        break;
      case kBehaviourLinear:
        return before ? linearBefore(time) : linearAfter(time);
      case kBehaviourConstant:
      default:  // unknown behaviours from a file hold the end value rather than extrapolate
        return end.value;
    }
  }

  // The span [k0, k0 + 1] holding u; never walks past the last span.
  size_t i0 = 0;
  while (i0 + 2 < keys_.size() && u > keys_[i0 + 1].time) ++i0;
  const Key& k0 = keys_[i0];
  const Key& k1 = keys_[i0 + 1];

  if (u == k0.time) return k0.value + offset;
  if (u == k1.time) return k1.value + offset;

  const float span = k1.time - k0.time;  // seconds
  if (!(span > 0.0f)) return k0.value + offset;  // only reachable through NaN times
  const float s = (u - k0.time) / span;

  if (isHermiteFamily(k1.shape)) {
    const float s2 = s * s, s3 = s2 * s;
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = 3.0f * s2 - 2.0f * s3;
    const float h3 = s3 - 2.0f * s2 + s;
    const float h4 = s3 - s2;
    return h1 * k0.value + h2 * k1.value + h3 * outgoing(i0) + h4 * incoming(i0) + offset;
  }
  switch (k1.shape) {
    case kShapeLinear:
      return k0.value + s * (k1.value - k0.value) + offset;
    case kShapeStepped:
      return k0.value + offset;
    case kShapeBezier2D:
      return bezier2D(i0, u) + offset;
    default:
      return offset;
  }
}

void Envelope::serialize(persistent_store& store, bool writing) {
  if (writing) {
    store.writeI32(keyCount());
    for (const Key& k : keys_) {
      store.writeFloat(k.value);
      store.writeFloat(k.time);
      store.writeI32(k.shape);
      store.writeFloat(k.tension);
      store.writeFloat(k.continuity);
      store.writeFloat(k.bias);
      for (float p : k.p) store.writeFloat(p);
    }
    store.writeI32(preBehaviour_);
    store.writeI32(postBehaviour_);
    return;
  }

  const int32_t count = store.readI32();
  // Our writer never stores a negative count.
  if (count < 0) {
    krv::log("persistent: envelope with %d keys", int(count));
    throw persistent::corrupt;
  }
  store.checkCount(static_cast<uint64_t>(count), kStoredKeyBytes);
  std::vector<Key> keys;
  int unknownShapes = 0;
  // Only a store that knows its size has vouched for the count; otherwise the
  // keys grow with the bytes that really arrive.
  if (store.remaining() != persistent_store::kUnknownSize) keys.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Key k;
    k.value = store.readFloat();
    k.time = store.readFloat();
    k.shape = store.readI32();
    k.tension = store.readFloat();
    k.continuity = store.readFloat();
    k.bias = store.readFloat();
    for (float& p : k.p) p = store.readFloat();
    if (k.shape < kShapeTCB || k.shape > kShapeBezier2D) ++unknownShapes;
    keys.push_back(k);
  }
  if (unknownShapes > 0)
    krv::log("** Warning: %d envelope keys of unknown shape; their spans evaluate to 0", unknownShapes);
  const int32_t pre = store.readI32();
  const int32_t post = store.readI32();
  for (int32_t behaviour : {pre, post}) {
    if (behaviour < kBehaviourReset || behaviour > kBehaviourLinear)
      krv::log("** Warning: envelope behaviour %d is unknown; the end value is held", int(behaviour));
  }

  // Evaluation needs keys in time order; a stream out of order is sorted
  // once here (equal times keep their stored order).
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return earlier(a.time, b.time); });
  keys_ = std::move(keys);
  preBehaviour_ = pre;
  postBehaviour_ = post;
}
