// Envelope evaluation: every key shape, every behaviour before and after the
// keys, and the degenerate key lists that files and scripts can produce.
// Expected values are worked out by hand from the curve's formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/Envelope.h"

namespace {

using Key = Envelope::Key;

// Builds one key: K(time seconds, value, shape).tcb(...).params(...)
struct K {
  Key key;
  K(float time, float value, int32_t shape = Envelope::kShapeTCB) {
    key.time = time;
    key.value = value;
    key.shape = shape;
  }
  K& tcb(float tension, float continuity, float bias) {
    key.tension = tension;
    key.continuity = continuity;
    key.bias = bias;
    return *this;
  }
  K& params(float p0, float p1, float p2 = 0.0f, float p3 = 0.0f) {
    key.p[0] = p0;
    key.p[1] = p1;
    key.p[2] = p2;
    key.p[3] = p3;
    return *this;
  }
  operator Key() const { return key; }
};

constexpr int32_t kTCB = Envelope::kShapeTCB;
constexpr int32_t kHermite = Envelope::kShapeHermite;
constexpr int32_t kBezier = Envelope::kShapeBezier;
constexpr int32_t kLinear = Envelope::kShapeLinear;
constexpr int32_t kStepped = Envelope::kShapeStepped;
constexpr int32_t kBezier2D = Envelope::kShapeBezier2D;

constexpr int32_t kReset = Envelope::kBehaviourReset;
constexpr int32_t kConstant = Envelope::kBehaviourConstant;
constexpr int32_t kRepeat = Envelope::kBehaviourRepeat;
constexpr int32_t kOscillate = Envelope::kBehaviourOscillate;
constexpr int32_t kOffsetRepeat = Envelope::kBehaviourOffsetRepeat;
constexpr int32_t kLinearBehaviour = Envelope::kBehaviourLinear;

Envelope makeEnvelope(const std::vector<Key>& keys, int32_t pre = kConstant, int32_t post = kConstant) {
  Envelope e;
  for (const Key& k : keys) e.addKey(k);
  e.setBehaviours(pre, post);
  return e;
}

struct Case {
  const char* name;
  std::vector<Key> keys;
  int32_t pre, post;
  float time;  // seconds
  float expected;
  float tolerance = 1e-5f;
};

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Envelope e = makeEnvelope(c.keys, c.pre, c.post);
    EXPECT_NEAR(c.expected, e.evaluate(c.time), c.tolerance) << c.name << " at t=" << c.time;
  }
}

// --- Shapes -----------------------------------------------------------------
// Notation in the comments: s is the position in the span, h1..h4 the Hermite
// weights (at s = 0.5: 0.5, 0.5, 0.125, -0.125; at s = 0.25: 0.84375,
// 0.15625, 0.140625, -0.046875), out/in the span's tangents.

TEST(EnvelopeShapes, EachShapeInterpolatesItsSpan) {
  const std::vector<Key> tcbThree = {K(0, 0), K(1, 10).tcb(0, 0.5f, 0), K(3, 4)};
  const std::vector<Key> hermiteThree = {K(0, 0, kHermite).params(0, 2), K(2, 4, kHermite).params(-1, 3),
                                         K(6, 0, kHermite).params(1, 0)};
  expectCases({
      // out = in = d = 10: the curve is the straight line.
      {"TCB, two plain keys", {K(0, 0), K(1, 10)}, kConstant, kConstant, 0.25f, 2.5f},
      // Tension 1 on the first key: out = 0, in = 10 -> 0.15625*10 - 0.046875*10.
      {"TCB, tension 1 flattens the outgoing tangent", {K(0, 0).tcb(1, 0, 0), K(1, 10)}, kConstant, kConstant,
       0.25f, 1.09375f},
      // out of key 1 = 2/3 * (1.5*10 + 0.5*(-6)) = 8, in of key 2 = -6 -> 5 + 2 + 1 + 0.75.
      {"TCB, continuity on the outgoing side", tcbThree, kConstant, kConstant, 2.0f, 8.75f},
      // in of key 1 = 1/3 * (1.5*(-6) + 0.5*10) = -4/3, out of key 0 = 10 -> 5 + 1.25 + 1/6.
      {"TCB, continuity on the incoming side", tcbThree, kConstant, kConstant, 0.5f, 6.4166667f},
      // Bias 1 on key 1: out = 2/3 * (2*10 + 0) = 40/3 -> 7 + 5/3 + 0.75.
      {"TCB, bias on the outgoing side", {K(0, 0), K(1, 10).tcb(0, 0, 1), K(3, 4)}, kConstant, kConstant, 2.0f,
       9.4166667f},
      // Bias 0.5 on key 1: in = 1/3 * (0.5*(-6) + 1.5*10) = 4 -> 5 + 1.25 - 0.5.
      {"TCB, bias on the incoming side", {K(0, 0), K(1, 10).tcb(0, 0, 0.5f), K(3, 4)}, kConstant, kConstant, 0.5f,
       5.75f},
      // out = p1 = 2, in = p0 = -1, s = 0.25 -> 0.15625*4 + 0.140625*2 + 0.046875.
      {"Hermite, two keys", {K(0, 0, kHermite).params(0, 2), K(2, 4, kHermite).params(-1, 0)}, kConstant,
       kConstant, 0.5f, 0.953125f},
      // out of key 1 = 3 * 4/6 = 2, in of key 2 = 1 -> 2 + 0.25 - 0.125.
      {"Hermite, outgoing tangent scaled by the spans", hermiteThree, kConstant, kConstant, 4.0f, 2.125f},
      // out of key 0 = 2, in of key 1 = -1 * 2/6 -> 2 + 0.25 + 0.125/3.
      {"Hermite, incoming tangent scaled by the spans", hermiteThree, kConstant, kConstant, 1.0f, 2.2916667f},
      // Bezier keys use the Hermite weights with p0/p1 as tangents: 0.5 + 0.125*4.
      {"Bezier", {K(0, 0, kBezier).params(0, 4), K(1, 1, kBezier).params(0, 0)}, kConstant, kConstant, 0.5f,
       1.0f},
      {"linear", {K(0, 1), K(2, 5, kLinear)}, kConstant, kConstant, 0.5f, 2.0f},
      // A linear key's outgoing tangent ignores tension: 2/3 * (10 + (-6)) = 8/3 -> 7 + 1/3 + 0.75.
      {"linear key's tangent into a TCB span", {K(0, 0, kLinear), K(1, 10, kLinear).tcb(0.5f, 0, 0), K(3, 4)},
       kConstant, kConstant, 2.0f, 8.0833333f},
      {"stepped holds the previous key", {K(0, 3), K(1, 7, kStepped)}, kConstant, kConstant, 0.9f, 3.0f},
      // A stepped key leaves with a zero tangent: same as tension 1.
      {"stepped key's tangent into a TCB span", {K(0, 0, kStepped), K(1, 10)}, kConstant, kConstant, 0.25f,
       1.09375f},
      // 2D Bezier key leaving: out = p3 * span / p2 = 1 * 2 / 0.5 = 4 -> 0.125 * 4.
      {"2D Bezier key's tangent into a Hermite span", {K(0, 0, kBezier2D).params(0, 0, 0.5f, 1), K(2, 0, kHermite)},
       kConstant, kConstant, 1.0f, 0.5f},
      // A vertical handle (|p2| <= 0.00001): out = p3 * span * 100000 = 2.
      {"2D Bezier key's vertical handle", {K(0, 0, kBezier2D).params(0, 0, 0, 0.00001f), K(2, 0, kHermite)},
       kConstant, kConstant, 1.0f, 0.25f},
      // Time handles at thirds make X(s) = 3s, so u = 1.5 is s = 0.5 and u = 0.75 is
      // s = 0.25; values (0, 2, 4, 3): (0 + 6 + 12 + 3) / 8 and 0.84375 + 0.5625 + 0.046875.
      {"2D Bezier, straight time", {K(0, 0, kBezier2D).params(0, 0, 1, 2), K(3, 3, kBezier2D).params(-1, 1)},
       kConstant, kConstant, 1.5f, 2.625f},
      {"2D Bezier, straight time, bisected", {K(0, 0, kBezier2D).params(0, 0, 1, 2),
                                              K(3, 3, kBezier2D).params(-1, 1)},
       kConstant, kConstant, 0.75f, 1.453125f},
      // After a key of another shape the first handle sits at a third of the span
      // (time) and a third of p1 (value): values (0, 1, 4, 3) at s = 0.5.
      {"2D Bezier after a Hermite key", {K(0, 0, kHermite).params(0, 3), K(3, 3, kBezier2D).params(-1, 1)},
       kConstant, kConstant, 1.5f, 2.25f, 1e-4f},
      // Time and value run along the same smoothstep-shaped Bezier, so the
      // value equals the time to within the bisection's tolerance.
      {"2D Bezier, curved time", {K(0, 0, kBezier2D), K(1, 1, kBezier2D)}, kConstant, kConstant, 0.3f, 0.3f,
       1.5e-4f},
      {"2D Bezier, curved time, near the start", {K(0, 0, kBezier2D), K(1, 1, kBezier2D)}, kConstant, kConstant,
       0.01f, 0.01f, 1.5e-4f},
      {"unknown shape gives the offset only", {K(0, 5), K(1, 7, 9)}, kConstant, kConstant, 0.5f, 0.0f},
      {"unknown shape under offset repeat", {K(0, 5), K(1, 7, 9)}, kConstant, kOffsetRepeat, 1.5f, 2.0f},
  });
}

TEST(EnvelopeShapes, KeyTimeGivesTheKeyValueWhateverTheShape) {
  for (int32_t shape : {kTCB, kHermite, kBezier, kLinear, kStepped, kBezier2D, int32_t{9}}) {
    const std::vector<Key> keys = {K(0, 1, shape).params(5, 5, 5, 5), K(1, 2, shape).params(5, 5, 5, 5),
                                   K(2, 3, shape).params(5, 5, 5, 5)};
    SCOPED_TRACE("shape " + std::to_string(shape));
    const Envelope e = makeEnvelope(keys, kOffsetRepeat, kOffsetRepeat);
    EXPECT_EQ(1.0f, e.evaluate(0.0f));
    EXPECT_EQ(2.0f, e.evaluate(1.0f));
    EXPECT_EQ(3.0f, e.evaluate(2.0f));
    // One cycle after the end: the middle key plus last - first.
    EXPECT_EQ(4.0f, e.evaluate(3.0f));
    // One cycle before the start: the middle key minus last - first.
    EXPECT_EQ(0.0f, e.evaluate(-1.0f));
  }
}

// --- Behaviours ---------------------------------------------------------------

// A straight line v = 1 + 2t from (0, 1) to (2, 5), so every wrapped time is
// easy to read back: t = 0.5 -> 2, 1 -> 3, 1.5 -> 4.
const std::vector<Key> kLine = {K(0, 1, kLinear), K(2, 5, kLinear)};

TEST(EnvelopeBehaviours, AfterTheLastKey) {
  expectCases({
      {"reset", kLine, kConstant, kReset, 3.0f, 0.0f},
      {"constant", kLine, kConstant, kConstant, 3.0f, 5.0f},
      {"repeat", kLine, kConstant, kRepeat, 3.0f, 3.0f},
      {"repeat, second cycle", kLine, kConstant, kRepeat, 4.5f, 2.0f},
      {"repeat, at a cycle start", kLine, kConstant, kRepeat, 4.0f, 1.0f},
      // Odd cycles run backwards: 2.5 -> 1.5, 3.5 -> 0.5; even ones forwards.
      {"oscillate, first cycle mirrored", kLine, kConstant, kOscillate, 2.5f, 4.0f},
      {"oscillate, first cycle mirrored later", kLine, kConstant, kOscillate, 3.5f, 2.0f},
      {"oscillate, second cycle forwards", kLine, kConstant, kOscillate, 4.5f, 2.0f},
      // Each cycle adds last - first = 4.
      {"offset repeat", kLine, kConstant, kOffsetRepeat, 2.5f, 6.0f},
      {"offset repeat, one cycle after the end", kLine, kConstant, kOffsetRepeat, 4.0f, 9.0f},
      {"offset repeat, second cycle", kLine, kConstant, kOffsetRepeat, 4.5f, 10.0f},
      // in = d = 4 over a 2 s span: slope 2.
      {"linear", kLine, kConstant, kLinearBehaviour, 3.0f, 7.0f},
      // TCB end key, tension 0.5: in = 0.5 * -6, slope -1.5 per second.
      {"linear after TCB keys", {K(0, 0), K(1, 10), K(3, 4).tcb(0.5f, 0, 0)}, kConstant, kLinearBehaviour, 4.0f,
       2.5f},
      // 2D Bezier end key: in = p1 * span / p0 = -1 * 2 / -0.5 = 4, slope 2.
      {"linear after a 2D Bezier key", {K(0, 0), K(2, 4, kBezier2D).params(-0.5f, -1)}, kConstant,
       kLinearBehaviour, 3.0f, 6.0f},
      // Vertical incoming handle: in = p1 * span * 100000 = 2, slope 1.
      {"linear after a vertical 2D Bezier handle", {K(0, 0), K(2, 4, kBezier2D).params(0, 0.00001f)}, kConstant,
       kLinearBehaviour, 3.0f, 5.0f},
      {"unknown behaviour holds the end value", kLine, kConstant, 17, 3.0f, 5.0f},
  });
}

TEST(EnvelopeBehaviours, BeforeTheFirstKey) {
  expectCases({
      {"reset", kLine, kReset, kConstant, -1.0f, 0.0f},
      {"constant", kLine, kConstant, kConstant, -1.0f, 1.0f},
      {"repeat", kLine, kRepeat, kConstant, -0.5f, 4.0f},
      {"oscillate, cycle -1 mirrored", kLine, kOscillate, kConstant, -0.5f, 2.0f},
      {"oscillate, cycle -2 forwards", kLine, kOscillate, kConstant, -2.5f, 4.0f},
      {"offset repeat, cycle -1", kLine, kOffsetRepeat, kConstant, -0.5f, 0.0f},
      {"offset repeat, cycle -2", kLine, kOffsetRepeat, kConstant, -2.5f, -4.0f},
      // out = d = 4 over 2 s.
      {"linear", kLine, kLinearBehaviour, kConstant, -1.0f, -1.0f},
      // TCB first key: out = 10 over 1 s.
      {"linear before TCB keys", {K(0, 0), K(1, 10), K(3, 4)}, kLinearBehaviour, kConstant, -1.0f, -10.0f},
      {"unknown behaviour holds the end value", kLine, -3, kConstant, -1.0f, 1.0f},
  });
}

// Keys from 1 s to 3 s (v = 2t - 1): cycles are counted from the first key,
// so a repeat starts over at the first key's value right after the last key.
TEST(EnvelopeBehaviours, CyclesCountFromTheFirstKey) {
  const std::vector<Key> late = {K(1, 1, kLinear), K(3, 5, kLinear)};
  expectCases({
      {"repeat", late, kConstant, kRepeat, 3.5f, 2.0f},
      {"repeat, second cycle", late, kConstant, kRepeat, 5.5f, 2.0f},
      {"oscillate, mirrored", late, kConstant, kOscillate, 3.5f, 4.0f},
      {"oscillate, forwards", late, kConstant, kOscillate, 5.5f, 2.0f},
      {"offset repeat", late, kConstant, kOffsetRepeat, 3.5f, 6.0f},
      {"pre repeat", late, kRepeat, kConstant, 0.5f, 4.0f},
      {"pre oscillate", late, kOscillate, kConstant, 0.5f, 2.0f},
      {"pre offset repeat", late, kOffsetRepeat, kConstant, 0.5f, 0.0f},
  });
  // Continuous where the cycles meet.
  const Envelope repeat = makeEnvelope(late, kRepeat, kRepeat);
  EXPECT_NEAR(repeat.evaluate(1.001f), repeat.evaluate(3.001f), 1e-4f);
  EXPECT_NEAR(repeat.evaluate(2.999f), repeat.evaluate(0.999f), 1e-4f);
  for (int32_t b : {kOscillate, kOffsetRepeat}) {
    const Envelope e = makeEnvelope(late, b, b);
    EXPECT_NEAR(5.0f, e.evaluate(3.001f), 0.01f) << "behaviour " << b;
    EXPECT_NEAR(1.0f, e.evaluate(0.999f), 0.01f) << "behaviour " << b;
  }
}

// --- Degenerate key lists --------------------------------------------------------

TEST(EnvelopeDegenerate, NoKeysGiveTheDefaultAndOneKeyItsValue) {
  Envelope empty(2.5f);
  empty.setBehaviours(kReset, kReset);
  for (float t : {-10.0f, 0.0f, 10.0f}) EXPECT_EQ(2.5f, empty.evaluate(t));

  for (int32_t b : {kReset, kConstant, kRepeat, kOscillate, kOffsetRepeat, kLinearBehaviour}) {
    const Envelope one = makeEnvelope({K(1, 7)}, b, b);
    for (float t : {-10.0f, 1.0f, 10.0f}) EXPECT_EQ(7.0f, one.evaluate(t)) << "behaviour " << b;
  }
}

TEST(EnvelopeDegenerate, FirstAndLastKeyAtTheSameTime) {
  const std::vector<Key> keys = {K(1, 3), K(1, 7)};
  // The cycling behaviours evaluate at the first key's time.
  for (int32_t b : {kRepeat, kOscillate, kOffsetRepeat}) {
    const Envelope e = makeEnvelope(keys, b, b);
    EXPECT_EQ(3.0f, e.evaluate(0.0f)) << "behaviour " << b;
    EXPECT_EQ(3.0f, e.evaluate(2.0f)) << "behaviour " << b;
  }
  // Linear has no slope between keys at one time: it holds the end key.
  const Envelope linear = makeEnvelope(keys, kLinearBehaviour, kLinearBehaviour);
  EXPECT_EQ(3.0f, linear.evaluate(0.0f));
  EXPECT_EQ(7.0f, linear.evaluate(2.0f));
  EXPECT_EQ(3.0f, makeEnvelope(keys).evaluate(1.0f));
  EXPECT_EQ(7.0f, makeEnvelope(keys).evaluate(2.0f));
}

TEST(EnvelopeDegenerate, KeysSharingATimeInTheMiddle) {
  // A jump at 1 s: the earlier key ends the first span, the later one starts the next.
  const Envelope jump = makeEnvelope({K(0, 0, kLinear), K(1, 2, kLinear), K(1, 8, kLinear), K(2, 10, kLinear)});
  EXPECT_FLOAT_EQ(1.0f, jump.evaluate(0.5f));
  EXPECT_FLOAT_EQ(2.0f, jump.evaluate(1.0f));
  EXPECT_FLOAT_EQ(9.0f, jump.evaluate(1.5f));

  // Three keys at one time: the tangents of the spans around them stay finite.
  for (int32_t shape : {kTCB, kHermite, kLinear, kBezier2D}) {
    for (int32_t b : {kConstant, kLinearBehaviour, kRepeat}) {
      const Envelope e = makeEnvelope(
          {K(0, 0, shape), K(1, 1, shape), K(1, 2, shape), K(1, 3, shape), K(2, 4, shape), K(2, 5, shape)}, b, b);
      for (float t = -1.0f; t <= 3.0f; t += 0.125f)
        EXPECT_TRUE(std::isfinite(e.evaluate(t))) << "shape " << shape << " behaviour " << b << " t=" << t;
    }
  }
}

TEST(EnvelopeDegenerate, KeysAddedOutOfOrderAreSorted) {
  Envelope e;
  e.addKey(K(2, 5, kLinear));
  e.addKey(K(0, 1, kLinear));
  e.addKey(K(1, 9, kLinear));
  ASSERT_EQ(3, e.keyCount());
  EXPECT_EQ(0.0f, e.keys()[0].time);
  EXPECT_EQ(1.0f, e.keys()[1].time);
  EXPECT_EQ(2.0f, e.keys()[2].time);
  EXPECT_FLOAT_EQ(5.0f, e.evaluate(0.5f));
  // Equal times keep the order they were added in.
  e.addKey(K(1, 4, kLinear));
  EXPECT_EQ(9.0f, e.keys()[1].value);
  EXPECT_EQ(4.0f, e.keys()[2].value);
}

TEST(EnvelopeDegenerate, ExtremeTimesNeitherCrashNorOverflow) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (int32_t b : {kReset, kConstant, kRepeat, kOscillate, kOffsetRepeat, kLinearBehaviour}) {
    const Envelope e = makeEnvelope({K(0, 0), K(0.5f, 3, kBezier2D), K(1, 1)}, b, b);
    for (float t : {1e30f, -1e30f, 3e9f, -3e9f}) EXPECT_TRUE(std::isfinite(e.evaluate(t))) << b << " t=" << t;
    // Only that they return.
    for (float t : {kInf, -kInf, kNaN}) (void)e.evaluate(t);
  }
}

TEST(EnvelopeDegenerate, BezierBisectionAlwaysEnds) {
  // Far from 0 s the float spacing of times (0.0078 s at 100000 s) is
  // coarser than the bisection's tolerance.
  const Envelope late = makeEnvelope({K(100000, 0, kBezier2D), K(100001, 1, kBezier2D)});
  const float v = late.evaluate(100000.3f);
  EXPECT_GE(v, 0.0f);
  EXPECT_LE(v, 1.0f);
  // Huge handles: the time curve is steep and folds back on itself.
  const Envelope steep = makeEnvelope({K(0, 0, kBezier2D).params(0, 0, 1e6f, 0), K(1, 1, kBezier2D).params(-1e6f, 0)});
  for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_TRUE(std::isfinite(steep.evaluate(t))) << "t=" << t;
}

}  // namespace
