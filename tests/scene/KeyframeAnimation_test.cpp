// Keyframe handlers and rotation controllers: their values and matrices, and
// their records in the object stream.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persistence/dynamic_factory.h"
#include "persistence/persistent_memory.h"
#include "scene/KeyframeHandler.h"
#include "scene/PersistentClasses.h"
#include "scene/RotationController.h"

namespace {

// The stored classes' factories, registered as the show's entry does once
// its device exists.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

constexpr float kTolerance = 1e-6f;

void expectNear(const Vector3& expected, const Vector3& actual, const std::string& what) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}

std::unique_ptr<Envelope> line(float v0, float v1) {  // from v0 at 0 s to v1 at 1 s
  auto e = std::make_unique<Envelope>();
  Envelope::Key k;
  k.shape = Envelope::kShapeLinear;
  k.value = v0;
  e->addKey(k);
  k.time = 1.0f;
  k.value = v1;
  e->addKey(k);
  return e;
}

std::unique_ptr<Envelope> constant(float v) {
  auto e = std::make_unique<Envelope>();
  e->addKey(0.0f, v);
  return e;
}

// --- Handlers -------------------------------------------------------------------

TEST(KeyframeHandlers, ConstantAndEnvelopeHandlers) {
  const ConstantKeyframeHandler fixed({1, 2, 3});
  Vector3 out;
  EXPECT_EQ(&out, &fixed.evaluate(out, 5.0f));
  EXPECT_EQ(Vector3(1, 2, 3), out);
  EXPECT_TRUE(fixed.isConstant());

  // x runs 0 -> 2, y holds one key, z has no keys and gives its default.
  const LW6KeyframeHandler animated(line(0, 2), constant(5), std::make_unique<Envelope>(7.0f));
  EXPECT_EQ(&out, &animated.evaluate(out, 0.5f));
  expectNear({1, 5, 7}, out, "envelopes at 0.5 s");
  EXPECT_FALSE(animated.isConstant());

  // A handler without envelopes (as a new one read from a file starts) gives zeros.
  const LW6KeyframeHandler empty;
  expectNear({0, 0, 0}, empty.evaluate(out, 1.0f), "no envelopes");
}

// --- Rotation controllers ---------------------------------------------------------

// Where a rotation sends the three axes, worked out by turning each axis by
// Z first, then X, then Y (right-handed: X turns Y to Z, Y turns Z to X,
// Z turns X to Y).
struct AxesCase {
  Vector3 angles;  // degrees (x, y, z)
  Vector3 ex, ey, ez;
};

TEST(RotationControllers, EulerAnglesTurnZThenXThenY) {
  const AxesCase cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{90, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 90}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      // X then Y: Y -> Z -> X.
      {{90, 90, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      // Z then X: X -> Y -> Z (the other order would leave X at Y).
      {{90, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
      {{90, 90, 90}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      // Z by 30 then X by 90: X -> (cos 30, sin 30, 0) -> (cos 30, 0, sin 30).
      {{90, 0, 30}, {0.8660254f, 0, 0.5f}, {-0.5f, 0, 0.8660254f}, {0, -1, 0}},
  };
  for (const AxesCase& c : cases) {
    const EulerAnglesRotationControler euler(std::make_unique<ConstantKeyframeHandler>(c.angles));
    Matrix44 m;
    m[12] = 9.0f;  // everything is overwritten
    EXPECT_EQ(&m, &euler.matrix(m, 0.0f));
    const std::string what = "angles " + std::to_string(c.angles.x) + " " + std::to_string(c.angles.y) + " " +
                             std::to_string(c.angles.z);
    expectNear(c.ex, m.transformDirection({1, 0, 0}), what + ", X axis");
    expectNear(c.ey, m.transformDirection({0, 1, 0}), what + ", Y axis");
    expectNear(c.ez, m.transformDirection({0, 0, 1}), what + ", Z axis");
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(0.0f, m[i]) << what << " element " << i;
    EXPECT_EQ(1.0f, m[15]);
  }
}

TEST(RotationControllers, EulerAnglesFollowTheirHandler) {
  // y runs 0 -> 90 degrees over a second: 45 degrees about Y at 0.5 s.
  const EulerAnglesRotationControler euler(
      std::make_unique<LW6KeyframeHandler>(constant(0), line(0, 90), constant(0)));
  Matrix44 m;
  euler.matrix(m, 0.5f);
  const float h = 0.70710678f;
  const float expected[16] = {h, 0, -h, 0, 0, 1, 0, 0, h, 0, h, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], m[i], kTolerance) << "element " << i;
  EXPECT_FALSE(euler.isConstant());

  // Over a constant handler the controller is constant, so a node with
  // constant position and scale can be static.
  EXPECT_TRUE(EulerAnglesRotationControler(std::make_unique<ConstantKeyframeHandler>(Vector3(1, 2, 3))).isConstant());
  // Without a handler (a record that stored none): identity, constant.
  const EulerAnglesRotationControler none;
  euler.matrix(m, 0.5f);
  EXPECT_EQ(Matrix44(), none.matrix(m, 0.5f));
  EXPECT_TRUE(none.isConstant());
}

TEST(RotationControllers, BaseIsIdentityAndQuaternionUsesItsMatrix) {
  Matrix44 m;
  m[1] = 4.0f;
  const RotationControler base;
  EXPECT_EQ(Matrix44(), base.matrix(m, 3.0f));
  EXPECT_TRUE(base.isConstant());

  // (cos 45, 0, 0, sin 45): [1] = -2wz = -1, [4] = 2wz = 1, so X goes to -Y.
  const float h = 0.70710678f;
  const QuaternionRotationControler quarter(Quaternion(h, 0, 0, h));
  m[12] = 5.0f;
  quarter.matrix(m, 0.0f);
  const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], m[i], kTolerance) << "element " << i;
  EXPECT_TRUE(quarter.isConstant());
  EXPECT_EQ(Matrix44(), QuaternionRotationControler().matrix(m, 0.0f));
}

// --- Records ---------------------------------------------------------------------

std::vector<uint8_t> recordOf(const persistent& object) {
  persistent_memory store;
  writeRecord(object, store);
  EXPECT_FALSE(store.writeFailed());
  return store.bytes();
}

template <class T>
std::unique_ptr<T> readBack(const std::vector<uint8_t>& bytes) {
  persistent_memory store(bytes);
  std::unique_ptr<T> object(readRecordAs<T>(store));
  EXPECT_EQ(bytes.size(), store.position()) << "the whole record is read";
  return object;
}

std::vector<uint8_t> nameAndVersion(const char* storedName) {
  std::vector<uint8_t> b(storedName, storedName + std::strlen(storedName) + 1);
  b.push_back(0);
  b.push_back(0);
  return b;
}

void appendFloat(std::vector<uint8_t>& b, float v) {
  uint8_t bytes[4];
  std::memcpy(bytes, &v, 4);  // the test hosts are little-endian, as the format
  b.insert(b.end(), bytes, bytes + 4);
}

void appendI32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

TEST(AnimationRecords, StoredClassNames) {
  const std::pair<const char*, const std::type_info*> names[] = {
      {"class ConstantKeyframeHandler", &typeid(ConstantKeyframeHandler)},
      {"class LW6KeyframeHandler", &typeid(LW6KeyframeHandler)},
      {"struct TransformNode::RotationControler", &typeid(RotationControler)},
      {"class EulerAnglesRotationControler", &typeid(EulerAnglesRotationControler)},
      {"class QuaternionRotationControler", &typeid(QuaternionRotationControler)},
  };
  for (const auto& [name, type] : names) {
    std::unique_ptr<persistent> object(dynamic::create(name));
    ASSERT_NE(nullptr, object) << name;
    EXPECT_EQ(*type, typeid(*object)) << name;
  }
  EXPECT_EQ(nullptr, dynamic::create("class RotationControler"));
  EXPECT_EQ(nullptr, dynamic::create("class KeyframeHandler"));
}

TEST(AnimationRecords, LayoutFieldByField) {
  std::vector<uint8_t> expected = nameAndVersion("class ConstantKeyframeHandler");
  for (float v : {1.0f, 2.0f, 3.0f}) appendFloat(expected, v);
  EXPECT_EQ(expected, recordOf(ConstantKeyframeHandler({1, 2, 3})));

  EXPECT_EQ(nameAndVersion("struct TransformNode::RotationControler"), recordOf(RotationControler()));

  expected = nameAndVersion("class QuaternionRotationControler");
  for (float v : {0.5f, 1.0f, 2.0f, 3.0f}) appendFloat(expected, v);  // w first
  EXPECT_EQ(expected, recordOf(QuaternionRotationControler(Quaternion(0.5f, 1, 2, 3))));

  // The angle handler goes as an object reference: tag 1 and its record.
  expected = nameAndVersion("class EulerAnglesRotationControler");
  expected.push_back(1);
  const std::vector<uint8_t> handler = nameAndVersion("class ConstantKeyframeHandler");
  expected.insert(expected.end(), handler.begin(), handler.end());
  for (float v : {4.0f, 5.0f, 6.0f}) appendFloat(expected, v);
  EXPECT_EQ(expected,
            recordOf(EulerAnglesRotationControler(std::make_unique<ConstantKeyframeHandler>(Vector3(4, 5, 6)))));
  expected = nameAndVersion("class EulerAnglesRotationControler");
  expected.push_back(0);
  EXPECT_EQ(expected, recordOf(EulerAnglesRotationControler()));

  // Envelopes: key count, per key value, time, shape, tension, continuity,
  // bias, p0..p3, then the behaviours.
  auto x = std::make_unique<Envelope>();
  Envelope::Key k;
  k.value = 1.5f;
  k.time = 2.0f;
  k.shape = Envelope::kShapeBezier2D;
  k.tension = 0.25f;
  k.continuity = -0.5f;
  k.bias = 0.75f;
  k.p[0] = 10;
  k.p[1] = 11;
  k.p[2] = 12;
  k.p[3] = 13;
  x->addKey(k);
  x->setBehaviours(Envelope::kBehaviourRepeat, Envelope::kBehaviourLinear);
  expected = nameAndVersion("class LW6KeyframeHandler");
  appendI32(expected, 1);
  appendFloat(expected, 1.5f);
  appendFloat(expected, 2.0f);
  appendI32(expected, 5);
  for (float v : {0.25f, -0.5f, 0.75f, 10.0f, 11.0f, 12.0f, 13.0f}) appendFloat(expected, v);
  appendI32(expected, 2);
  appendI32(expected, 5);
  for (int empty = 0; empty < 2; ++empty) {
    appendI32(expected, 0);
    appendI32(expected, 1);
    appendI32(expected, 1);
  }
  EXPECT_EQ(expected, recordOf(LW6KeyframeHandler(std::move(x), std::make_unique<Envelope>(),
                                                  std::make_unique<Envelope>())));
}

TEST(AnimationRecords, RoundTrips) {
  EXPECT_EQ(Vector3(1, -2, 3), readBack<ConstantKeyframeHandler>(recordOf(ConstantKeyframeHandler({1, -2, 3})))->value());

  const auto q = readBack<QuaternionRotationControler>(recordOf(QuaternionRotationControler(Quaternion(0.5f, 1, 2, 3))));
  EXPECT_EQ(0.5f, q->rotation().w);
  EXPECT_EQ(1.0f, q->rotation().x);
  EXPECT_EQ(2.0f, q->rotation().y);
  EXPECT_EQ(3.0f, q->rotation().z);

  EXPECT_EQ(typeid(RotationControler), typeid(*readBack<RotationControler>(recordOf(RotationControler()))));

  // Every key field and both behaviours come back; values not known to the
  // curve (shape 9, behaviour 7) are kept as they were.
  auto x = std::make_unique<Envelope>(3.0f);
  Envelope::Key k;
  for (int i = 0; i < 3; ++i) {
    k.time = float(i);
    k.value = float(i * i);
    k.shape = i == 2 ? 9 : i;
    k.tension = 0.1f * i;
    k.continuity = -0.2f * i;
    k.bias = 0.3f * i;
    for (int j = 0; j < 4; ++j) k.p[j] = float(10 * i + j);
    x->addKey(k);
  }
  x->setBehaviours(Envelope::kBehaviourOscillate, 7);
  const Envelope original = *x;
  const LW6KeyframeHandler handler(std::move(x), line(0, 2), nullptr);
  const auto back = readBack<LW6KeyframeHandler>(recordOf(handler));
  const Envelope* e = back->envelope(0);
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(3, e->keyCount());
  for (int i = 0; i < 3; ++i) {
    const Envelope::Key& a = original.keys()[i];
    const Envelope::Key& b = e->keys()[i];
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "key " << i;
  }
  EXPECT_EQ(Envelope::kBehaviourOscillate, e->preBehaviour());
  EXPECT_EQ(7, e->postBehaviour());
  EXPECT_EQ(0.0f, e->defaultValue()) << "not stored";
  // The missing z envelope comes back as an empty one: still 0.
  ASSERT_NE(nullptr, back->envelope(2));
  EXPECT_EQ(0, back->envelope(2)->keyCount());
  Vector3 a, b;
  for (float t : {-1.0f, 0.3f, 1.7f, 4.2f}) {
    handler.evaluate(a, t);
    back->evaluate(b, t);
    EXPECT_EQ(a, b) << "t=" << t;
  }

  // The Euler controller brings its handler along, and owns the copy read.
  const EulerAnglesRotationControler euler(
      std::make_unique<LW6KeyframeHandler>(line(0, 90), constant(10), line(-30, 30)));
  const auto eulerBack = readBack<EulerAnglesRotationControler>(recordOf(euler));
  ASSERT_NE(nullptr, eulerBack->angles());
  EXPECT_EQ(typeid(LW6KeyframeHandler), typeid(*eulerBack->angles()));
  Matrix44 m1, m2;
  EXPECT_EQ(euler.matrix(m1, 0.4f), eulerBack->matrix(m2, 0.4f));
  EXPECT_EQ(nullptr, readBack<EulerAnglesRotationControler>(recordOf(EulerAnglesRotationControler()))->angles());
}

TEST(AnimationRecords, KeysStoredOutOfOrderAreSorted) {
  std::vector<uint8_t> bytes = nameAndVersion("class LW6KeyframeHandler");
  appendI32(bytes, 2);
  for (float time : {1.0f, 0.0f}) {
    appendFloat(bytes, time * 10);  // value
    appendFloat(bytes, time);
    appendI32(bytes, Envelope::kShapeLinear);
    for (int i = 0; i < 7; ++i) appendFloat(bytes, 0);
  }
  for (int i = 0; i < 2 + 2 * 3; ++i) appendI32(bytes, i < 2 ? 1 : 0);
  const auto back = readBack<LW6KeyframeHandler>(bytes);
  EXPECT_EQ(0.0f, back->envelope(0)->keys()[0].time);
  Vector3 v;
  EXPECT_FLOAT_EQ(5.0f, back->evaluate(v, 0.5f).x);
}

// A memory store that does not tell its size, as a compressed file does not:
// counts can then only be checked against the bytes that really arrive.
class UnsizedMemory : public persistent_memory {
 public:
  using persistent_memory::persistent_memory;
  uint64_t remaining() const override { return kUnknownSize; }
};

// Reads `bytes` as one record and returns the exception raised (0 for none).
int readFailure(const std::vector<uint8_t>& bytes, bool sized = true) {
  persistent_memory sizedStore(bytes);
  UnsizedMemory unsizedStore(bytes);
  persistent_store& store = sized ? static_cast<persistent_store&>(sizedStore) : unsizedStore;
  try {
    delete readRecord(store);
  } catch (persistent::exception e) {
    return e;
  }
  return 0;
}

TEST(AnimationRecords, TruncatedRecordsRaiseTruncated) {
  std::unique_ptr<persistent> samples[] = {
      std::make_unique<ConstantKeyframeHandler>(Vector3(1, 2, 3)),
      std::make_unique<LW6KeyframeHandler>(line(0, 1), constant(2), line(3, 4)),
      std::make_unique<RotationControler>(),
      std::make_unique<QuaternionRotationControler>(Quaternion(1, 0, 0, 0)),
      std::make_unique<EulerAnglesRotationControler>(
          std::make_unique<LW6KeyframeHandler>(line(0, 90), constant(0), constant(0))),
  };
  for (const auto& sample : samples) {
    const std::vector<uint8_t> whole = recordOf(*sample);
    EXPECT_EQ(0, readFailure(whole));
    for (size_t n = 0; n < whole.size(); ++n) {
      const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + n);
      for (bool sized : {true, false}) {
        EXPECT_EQ(persistent::truncated, readFailure(prefix, sized))
            << typeid(*sample).name() << ", first " << n << " bytes" << (sized ? "" : ", unsized store");
      }
    }
  }
}

TEST(AnimationRecords, CorruptRecordsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
    bool sized = true;
  };
  auto envelopeWithCount = [](int32_t count) {
    std::vector<uint8_t> b = nameAndVersion("class LW6KeyframeHandler");
    appendI32(b, count);
    for (int i = 0; i < 64; ++i) b.push_back(0);
    return b;
  };
  auto euler = [](std::vector<uint8_t> reference) {
    std::vector<uint8_t> b = nameAndVersion("class EulerAnglesRotationControler");
    b.insert(b.end(), reference.begin(), reference.end());
    return b;
  };
  std::vector<uint8_t> notAHandler = {1};
  const std::vector<uint8_t> quaternion = recordOf(QuaternionRotationControler());
  notAHandler.insert(notAHandler.end(), quaternion.begin(), quaternion.end());
  std::vector<uint8_t> badVersion = recordOf(ConstantKeyframeHandler());
  badVersion[std::strlen("class ConstantKeyframeHandler") + 1] = 1;

  const Case cases[] = {
      {"negative key count", envelopeWithCount(-1), persistent::corrupt},
      {"more keys than the stream holds", envelopeWithCount(0x7fffffff), persistent::truncated},
      // Without a known size the keys are read until the stream runs out.
      {"more keys than an unsized stream holds", envelopeWithCount(10000000), persistent::truncated, false},
      // The handler is owned: the stream must not point at an object read before.
      {"Euler handler as a back reference", euler({2, 0x80}), persistent::corrupt},
      {"Euler handler that is not a handler", euler(notAHandler), persistent::no_such_class},
      {"Euler handler with a bad tag", euler({3}), persistent::corrupt},
      {"version 1", badVersion, persistent::bad_version},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, readFailure(c.bytes, c.sized)) << c.name;
}

}  // namespace
