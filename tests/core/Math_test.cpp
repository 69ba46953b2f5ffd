// Vectors, matrices, quaternions and planes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "core/Matrix44.h"
#include "core/Plane3d.h"
#include "core/Quaternion.h"

namespace {

constexpr float kTolerance = 1e-5f;

void expectNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void expectNear(const Matrix44& expected, const Matrix44& actual, float tolerance = kTolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

Matrix44 diagonal(float a, float b, float c, float d) {
  Matrix44 m;
  m[0] = a;
  m[5] = b;
  m[10] = c;
  m[15] = d;
  return m;
}

// --- Vector3 ---------------------------------------------------------------

TEST(Vector3, CrossDotLengthNormalize) {
  expectNear({0, 0, 1}, cross({1, 0, 0}, {0, 1, 0}));
  expectNear({-3, 6, -3}, cross({1, 2, 3}, {4, 5, 6}));
  EXPECT_FLOAT_EQ(32.0f, dot({1, 2, 3}, {4, 5, 6}));
  EXPECT_FLOAT_EQ(5.0f, Vector3(3, 4, 0).length());
  expectNear({0.6f, 0.8f, 0}, Vector3(3, 4, 0).normalized());
  // A zero vector stays zero instead of turning into NaNs.
  expectNear({0, 0, 0}, Vector3().normalized());
}

TEST(Vector3, LexicographicOrderComparesXThenYThenZ) {
  struct Case {
    Vector3 a, b;
    bool less;
  };
  const Case cases[] = {
      {{0, 9, 9}, {1, 0, 0}, true},   // x decides
      {{1, 0, 9}, {1, 1, 0}, true},   // equal x: y decides
      {{1, 1, 0}, {1, 1, 1}, true},   // equal x and y: z decides
      {{1, 1, 1}, {1, 1, 1}, false},  // strict
      {{2, 0, 0}, {1, 9, 9}, false},
      {{-1, 0, 0}, {0, -9, -9}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.less, c.a < c.b) << c.a.x << "," << c.a.y << "," << c.a.z;
    if (c.less) {
      EXPECT_FALSE(c.b < c.a);
    }
  }
  // Usable as an ordered-map key: equal vectors share one entry.
  std::map<Vector3, int> map;
  map[{1, 2, 3}] = 1;
  map[{1, 2, 3}] = 2;
  map[{1, 2, 4}] = 3;
  EXPECT_EQ(2u, map.size());
  EXPECT_EQ(2, (map[{1, 2, 3}]));
}

// --- Matrix44 --------------------------------------------------------------

TEST(Matrix44, DegreeConstantUsesTheTruncatedPi) {
  // pi taken as 3.141592654; in single precision this rounds to the same
  // float as the exact value, so the builders agree with std::sin on degrees.
  EXPECT_EQ(static_cast<float>(3.141592654 / 180.0), kDegToRad);
  Matrix44 m;
  m.rotationZ(30);
  EXPECT_NEAR(0.5f, m[1], 1e-7f);
}

TEST(Matrix44, FromRowsStoresColumnMajor) {
  const float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  const Matrix44 m(rows);
  const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], m[i]);
}

TEST(Matrix44, ProductAppliesTheRightOperandFirst) {
  Matrix44 t, s;
  t.translation(1, 2, 3);
  s.scale(2, 2, 2);
  // T.S scales first, then translates.
  expectNear({3, 4, 5}, (t * s).transformPoint({1, 1, 1}));
  expectNear({4, 6, 8}, (s * t).transformPoint({1, 1, 1}));
}

TEST(Matrix44, ProductMayAliasEitherOperand) {
  Matrix44 a, b;
  a.rotationX(30);
  a[12] = 1;
  a[13] = -2;
  b.rotationZ(50);
  b[14] = 4;
  const Matrix44 expected = a * b;

  Matrix44 left = a;
  left.product(left, b);  // out aliases this
  expectNear(expected, left);

  Matrix44 right = b;
  a.product(right, right);  // out aliases rhs
  expectNear(expected, right);

  Matrix44 both = a;
  both.product(both, both);  // squares in place
  expectNear(a * a, both);

  Matrix44 inPlace = a;
  inPlace *= b;
  expectNear(expected, inPlace);
}

TEST(Matrix44, TransformDirectionIgnoresTranslation) {
  Matrix44 m;
  m.translation(5, 6, 7);
  expectNear({1, 2, 3}, m.transformDirection({1, 2, 3}));
  expectNear({6, 8, 10}, m.transformPoint({1, 2, 3}));
}

// The builders' signs: the single-axis ones are right-handed, the axis one
// turns the other way.
TEST(Matrix44, RotationBuildersTurnTheDocumentedWay) {
  enum Builder { X, Y, Z, Axis };
  struct Case {
    const char* name;
    Builder builder;
    Vector3 axis;  // for Axis only
    float degrees;
    Vector3 in, out;
  };
  const Case cases[] = {
      {"Y +90", Y, {}, 90, {1, 0, 0}, {0, 0, -1}},
      {"Y +90 on Z", Y, {}, 90, {0, 0, 1}, {1, 0, 0}},
      {"X +90", X, {}, 90, {0, 1, 0}, {0, 0, 1}},
      {"X +90 on Z", X, {}, 90, {0, 0, 1}, {0, -1, 0}},
      {"Z +90", Z, {}, 90, {1, 0, 0}, {0, 1, 0}},
      {"Z -90", Z, {}, -90, {1, 0, 0}, {0, -1, 0}},
      {"axis +Y 90", Axis, {0, 1, 0}, 90, {1, 0, 0}, {0, 0, 1}},
      {"axis +X 90", Axis, {1, 0, 0}, 90, {0, 1, 0}, {0, 0, -1}},
      {"axis +Z 90", Axis, {0, 0, 1}, 90, {1, 0, 0}, {0, -1, 0}},
      {"axis not unit", Axis, {0, 5, 0}, 90, {1, 0, 0}, {0, 0, 1}},
      {"axis -Y 90", Axis, {0, -1, 0}, 90, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Matrix44 m;
    switch (c.builder) {
      case X: m.rotationX(c.degrees); break;
      case Y: m.rotationY(c.degrees); break;
      case Z: m.rotationZ(c.degrees); break;
      case Axis: m.rotationAxis(c.axis, c.degrees); break;
    }
    SCOPED_TRACE(c.name);
    expectNear(c.out, m.transformPoint(c.in));
  }
}

TEST(Matrix44, AxisBuilderEqualsTheSingleAxisBuilderWithTheOppositeAngle) {
  for (float degrees : {-170.0f, -45.0f, 12.5f, 90.0f, 233.0f}) {
    Matrix44 axis, single;
    expectNear(single.rotationX(-degrees), axis.rotationAxis(1, 0, 0, degrees));
    expectNear(single.rotationY(-degrees), axis.rotationAxis(0, 1, 0, degrees));
    expectNear(single.rotationZ(-degrees), axis.rotationAxis(0, 0, 1, degrees));
  }
}

TEST(Matrix44, InverseOfKnownMatrices) {
  Matrix44 identity, inverse;
  identity.inverse(inverse);
  EXPECT_EQ(identity, inverse);

  Matrix44 t, expected;
  t.translation(1, 2, 3);
  t.inverse(inverse);
  expectNear(expected.translation(-1, -2, -3), inverse);

  Matrix44 s;
  s.scale(2, 4, 0.5f);
  s.inverse(inverse);
  expectNear(expected.scale(0.5f, 0.25f, 2), inverse);
}

TEST(Matrix44, InverseSwapsRowsWhenThePivotIsZero) {
  // The first diagonal entry is 0; the second row has 1 in that column.
  const float rows[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const Matrix44 swap(rows);
  Matrix44 inverse;
  swap.inverse(inverse);
  expectNear(swap, inverse);  // a permutation that is its own inverse

  // A general one needing a swap at the first column: M . M^-1 = I.
  const float rows2[4][4] = {{0, 2, 1, 3}, {1, 1, 0, -1}, {2, 0, 3, 0}, {0, 0, 0, 1}};
  const Matrix44 m(rows2);
  m.inverse(inverse);
  expectNear(Matrix44(), m * inverse);
}

TEST(Matrix44, InverseOfARigidTransformUndoesIt) {
  Matrix44 r, t, m, inverse;
  r.rotationAxis(1, 2, 3, 47);
  t.translation(-4, 5, 9);
  m = t * r;
  m.inverse(inverse);
  expectNear(Matrix44(), m * inverse);
  expectNear({1, 2, 3}, inverse.transformPoint(m.transformPoint({1, 2, 3})), 1e-4f);
}

TEST(Matrix44, InverseFailsWithoutAUsablePivot) {
  struct Case {
    const char* name;
    Matrix44 m;
  };
  Matrix44 zeroColumn;
  zeroColumn[1] = 0;
  zeroColumn[0] = 0;  // column 0 all zero
  const Case cases[] = {
      // Invertible, but every diagonal entry is below the absolute threshold.
      {"uniform scale 0.0005", diagonal(0.0005f, 0.0005f, 0.0005f, 1)},
      {"zero column", zeroColumn},
      {"all zero", diagonal(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix44 out;
    out.translation(7, 8, 9);
    const Matrix44 before = out;
    try {
      c.m.inverse(out);
      ADD_FAILURE() << "inverse did not throw";
    } catch (const char* text) {
      EXPECT_STREQ("oulah pas inversible", text);
    }
    EXPECT_EQ(before, out);  // the output is left as it was
  }
}

TEST(Matrix44, InverseAcceptsAPivotExactlyAtTheThreshold) {
  Matrix44 inverse;
  diagonal(0.001f, 1, 1, 1).inverse(inverse);
  EXPECT_NEAR(1000.0f, inverse[0], 0.01f);
}

// --- Quaternion ------------------------------------------------------------

TEST(Quaternion, MatrixIsTheRotationByTheConjugate) {
  const float h = std::sqrt(0.5f);  // cos 45 = sin 45
  const Quaternion q(h, 0, 0, h);   // 90 degrees about Z
  Matrix44 m;
  q.toRotationMatrix(m);
  expectNear({0, -1, 0}, m.transformPoint({1, 0, 0}));
  expectNear({1, 0, 0}, m.transformPoint({0, 1, 0}));

  // About Y: the conjugate turns like the axis builder does.
  const Quaternion qy(h, 0, h, 0);
  Matrix44 fromQ, fromAxis;
  qy.toRotationMatrix(fromQ);
  fromAxis.rotationAxis(0, 1, 0, 90);
  expectNear(fromAxis, fromQ);
}

TEST(Quaternion, WritesOnlyTheUpper3x3) {
  Matrix44 m;
  for (float& e : m.m) e = 42.0f;
  Quaternion().toRotationMatrix(m);
  const int written[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 16; ++i) {
    const bool isWritten = std::find(std::begin(written), std::end(written), i) != std::end(written);
    if (!isWritten) {
      EXPECT_EQ(42.0f, m[i]) << "element " << i;
    }
  }
  EXPECT_EQ(1.0f, m[0]);
  EXPECT_EQ(0.0f, m[1]);
  EXPECT_EQ(1.0f, m[10]);
}

// --- Plane3d ---------------------------------------------------------------

TEST(Plane3d, FromNormalAndPoint) {
  const Plane3d p({0, 0, 2}, {5, 5, 3});
  EXPECT_TRUE(p.pointKnown);
  EXPECT_EQ(2.0f, p.c);  // not normalised
  EXPECT_EQ(-6.0f, p.d);
  EXPECT_EQ(0.0f, p.distance({1, 2, 3}));
}

TEST(Plane3d, FromThreePoints) {
  const Vector3 p1(1, 0, 0), p2(0, 1, 0), p3(0, 0, 1);
  const Plane3d p(p1, p2, p3);
  // (p2 - p1) x (p3 - p1) = (-1, 1, 0) x (-1, 0, 1) = (1, 1, 1), not normalised.
  expectNear({1, 1, 1}, p.normal());
  EXPECT_FLOAT_EQ(-1.0f, p.d);
  EXPECT_EQ(p2, p.point);
  for (const Vector3& v : {p1, p2, p3}) EXPECT_FLOAT_EQ(0.0f, p.distance(v));
  // The order of the points picks the side.
  EXPECT_GT(p.distance({1, 1, 1}), 0.0f);
  EXPECT_LT(Plane3d(p1, p3, p2).distance({1, 1, 1}), 0.0f);
}

TEST(Plane3d, NormalizeUsesTheStoredPoint) {
  Plane3d p({0, 3, 4}, {0, 2, 0});
  p.normalize();
  expectNear({0, 0.6f, 0.8f}, p.normal());
  EXPECT_FLOAT_EQ(-1.2f, p.d);

  // Without a known point the constant comes from the origin: wrong, as
  // documented; callers must give planes a point.
  Plane3d unknown;
  unknown.c = 2;
  unknown.d = -4;
  unknown.normalize();
  EXPECT_EQ(0.0f, unknown.d);
}

TEST(Plane3d, LineIntersection) {
  const Plane3d p({0, 0, 1}, {0, 0, 5});
  EXPECT_FLOAT_EQ(5.0f, p.intersectLine({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(2.5f, p.intersectLine({3, 4, 0}, {1, 0, 2}));
  EXPECT_FLOAT_EQ(-2.0f, p.intersectLine({0, 0, 7}, {0, 0, 1}));  // behind
  // Parallel (normal . direction exactly 0): the plane's exception, value 0.
  try {
    p.intersectLine({0, 0, 0}, {1, 1, 0});
    ADD_FAILURE() << "no exception";
  } catch (Plane3d::Exception e) {
    EXPECT_EQ(0, static_cast<int>(e));
  }
}

}  // namespace
