// The viewing camera: its basis, matrices, frustum and caches.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "render/Camera.h"

namespace {

constexpr float kTolerance = 1e-5f;
constexpr int kViewportWidth = 800;   // pixels
constexpr int kViewportHeight = 600;  // pixels

void expectNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Normalised device coordinates of a world point: projection . view . p,
// divided by w. `w` receives the clip-space w.
Vector3 toNdc(const Camera& camera, const Vector3& p, float* w = nullptr) {
  const Matrix44 m = camera.projectionMatrix() * camera.viewMatrix();
  const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  if (w) *w = cw;
  return m.transformPoint(p) / cw;
}

// Planes and matrices equal element by element.
void expectSameCaches(const Camera& expected, const Camera& actual) {
  EXPECT_EQ(expected.viewMatrix(), actual.viewMatrix());
  EXPECT_EQ(expected.projectionMatrix(), actual.projectionMatrix());
  const ClipVolume& a = expected.frustum();
  const ClipVolume& b = actual.frustum();
  ASSERT_EQ(a.count(), b.count());
  for (int i = 0; i < a.count(); ++i) {
    EXPECT_EQ(a.plane(i).normal(), b.plane(i).normal()) << "plane " << i;
    EXPECT_EQ(a.plane(i).d, b.plane(i).d) << "plane " << i;
  }
}

Camera standardCamera() { return Camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 100.0f, 0.4f, 0.3f); }

TEST(Camera, BasisOfTheStandardCamera) {
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 10, 1, 1);
  EXPECT_EQ(Vector3(0, 0, 1), camera.forward());
  EXPECT_EQ(Vector3(1, 0, 0), camera.right());
  EXPECT_EQ(Vector3(0, 1, 0), camera.trueUp());
}

TEST(Camera, BasisIsOrthonormalForAnUpNotAtRightAngles) {
  const Camera camera({1, 2, 3}, {4, -2, 3}, {0.3f, 1, 0.2f}, 1, 10, 1, 1);
  expectNear({0.6f, -0.8f, 0}, camera.forward());
  for (const Vector3* v : {&camera.forward(), &camera.right(), &camera.trueUp()})
    EXPECT_NEAR(1.0f, v->length(), kTolerance);
  EXPECT_NEAR(0.0f, dot(camera.forward(), camera.right()), kTolerance);
  EXPECT_NEAR(0.0f, dot(camera.forward(), camera.trueUp()), kTolerance);
  EXPECT_NEAR(0.0f, dot(camera.right(), camera.trueUp()), kTolerance);
  // trueUp stays on the side of the given up.
  EXPECT_GT(dot(camera.trueUp(), camera.up()), 0.0f);
}

TEST(Camera, ProjectionIsTheFrustumMatrix) {
  const float hw = 0.4f, hh = 0.3f, n = 1.5f, f = 250.0f;
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, f, hw, hh);
  // The general frustum matrix for left, right, bottom, top, near, far.
  const float l = -hw, r = hw, b = -hh, t = hh;
  const float rows[4][4] = {{2 * n / (r - l), 0, (r + l) / (r - l), 0},
                            {0, 2 * n / (t - b), (t + b) / (t - b), 0},
                            {0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)},
                            {0, 0, -1, 0}};
  const Matrix44 expected(rows);
  const Matrix44& p = camera.projectionMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], p[i], 1e-6f * std::fabs(expected[i]) + 1e-7f) << i;
  EXPECT_EQ(0.0f, p[15]);
  EXPECT_EQ(-1.0f, p[11]);
}

TEST(Camera, ViewMatrixMovesTheEyeToTheOriginLookingDownMinusZ) {
  const Camera camera({3, -1, 2}, {3, 5, 10}, {0, 0, 1}, 1, 10, 1, 1);
  const Matrix44& v = camera.viewMatrix();
  expectNear({0, 0, 0}, v.transformPoint(camera.eye()));
  expectNear({0, 0, -10}, v.transformPoint(camera.target()));
  expectNear({1, 0, 0}, v.transformPoint(camera.eye() + camera.right()));
  expectNear({0, 1, 0}, v.transformPoint(camera.eye() + camera.trueUp()));
  EXPECT_EQ(1.0f, v[15]);
}

// A point 1 to the right, 0.5 up and 5 ahead of any of these cameras lands
// at the same place on an 800 x 600 viewport.
TEST(Camera, KnownPointProjectsToKnownPixel) {
  struct Case {
    const char* name;
    Camera camera;
    Vector3 point;
  };
  const Case cases[] = {
      {"at the origin looking +Z", standardCamera(), {1, 0.5f, 5}},
      {"moved", Camera({10, 2, -3}, {10, 2, 7}, {0, 1, 0}, 1, 100, 0.4f, 0.3f), {11, 2.5f, 2}},
      // Looking down -X: right = up x forward = +Z.
      {"looking -X", Camera({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 1, 100, 0.4f, 0.3f), {-5, 0.5f, 1}},
      {"upside down", Camera({0, 0, 0}, {0, 0, 1}, {0, -1, 0}, 1, 100, 0.4f, 0.3f), {-1, -0.5f, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float w = 0;
    const Vector3 ndc = toNdc(c.camera, c.point, &w);
    EXPECT_NEAR(5.0f, w, kTolerance);  // clip w is the depth in front of the eye
    // x: 1 / 5 * (near / halfWidth) = 0.5; y: 0.5 / 5 * (1 / 0.3) = 1/3;
    // z: (-(101 / 99) * -5 - 200 / 99) / 5.
    expectNear({0.5f, 1.0f / 3.0f, (505.0f - 200.0f) / 99.0f / 5.0f}, ndc);
    const float pixelX = (ndc.x + 1) * 0.5f * kViewportWidth;
    const float pixelY = (ndc.y + 1) * 0.5f * kViewportHeight;  // from the bottom
    EXPECT_NEAR(600.0f, pixelX, 1e-3f);
    EXPECT_NEAR(400.0f, pixelY, 1e-3f);
  }
}

TEST(Camera, NearAndFarCornersReachTheEdgesOfTheDepthRange) {
  const Camera camera = standardCamera();
  expectNear({1, 1, -1}, toNdc(camera, {0.4f, 0.3f, 1}));
  expectNear({-1, -1, -1}, toNdc(camera, {-0.4f, -0.3f, 1}));
  expectNear({1, -1, 1}, toNdc(camera, {40, -30, 100}), 1e-4f);
}

// The frustum and the projection describe the same volume: a point is
// contained exactly when it lands inside the NDC cube.
TEST(Camera, FrustumAgreesWithTheProjection) {
  const Camera camera({2, 1, -4}, {-3, 2, 6}, {0.2f, 1, 0}, 0.5f, 30.0f, 0.4f, 0.25f);
  const ClipVolume& frustum = camera.frustum();
  std::mt19937 random(99);
  std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
  int inside = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vector3 p(coordinate(random), coordinate(random), coordinate(random));
    float w = 0;
    const Vector3 ndc = toNdc(camera, p, &w);
    const float margin = 1e-3f;
    const float edge = std::fmax(std::fabs(ndc.x), std::fmax(std::fabs(ndc.y), std::fabs(ndc.z)));
    if (w > 0 && std::fabs(edge - 1.0f) < margin) continue;  // too close to a face to judge
    const bool inCube = w > 0 && edge < 1.0f;
    inside += inCube;
    EXPECT_EQ(inCube, frustum.contains(p)) << p.x << "," << p.y << "," << p.z;
  }
  EXPECT_GT(inside, 20);  // the sample did reach inside
}

TEST(Camera, FrustumPlanesComeNearFarRightLeftTopBottom) {
  const Camera camera = standardCamera();
  const ClipVolume& frustum = camera.frustum();
  ASSERT_EQ(6, frustum.count());
  // A point just past each face, inside all the others.
  const Vector3 pastFace[6] = {
      {0, 0, 0.9f},    // before the near plane
      {0, 0, 101},     // beyond the far plane
      {2.1f, 0, 5},    // right: the window reaches x = 2 at depth 5
      {-2.1f, 0, 5},   // left
      {0, 1.6f, 5},    // top: y = 1.5 at depth 5
      {0, -1.6f, 5},   // bottom
  };
  for (int face = 0; face < 6; ++face) {
    for (int i = 0; i < 6; ++i) {
      const float distance = frustum.plane(i).distance(pastFace[face]);
      if (i == face) {
        EXPECT_LT(distance, 0.0f) << "face " << face;
      } else {
        EXPECT_GT(distance, 0.0f) << "face " << face << ", plane " << i;
      }
    }
    EXPECT_NEAR(1.0f, frustum.plane(face).normal().length(), kTolerance);
  }
  expectNear({0, 0, 1}, frustum.plane(0).normal());
  EXPECT_FLOAT_EQ(-1.0f, frustum.plane(0).d);
  expectNear({0, 0, -1}, frustum.plane(1).normal());
  EXPECT_FLOAT_EQ(100.0f, frustum.plane(1).d);
}

TEST(Camera, EverySetterDiscardsTheCaches) {
  struct Case {
    const char* name;
    std::function<void(Camera&)> change;
    Camera expected;
  };
  const Vector3 eye(0, 0, 0), target(0, 0, 1), up(0, 1, 0);
  const Case cases[] = {
      {"eye", [](Camera& c) { c.setEye({1, 2, -3}); }, Camera({1, 2, -3}, target, up, 1, 100, 0.4f, 0.3f)},
      {"target", [](Camera& c) { c.setTarget({1, 0, 1}); }, Camera(eye, {1, 0, 1}, up, 1, 100, 0.4f, 0.3f)},
      {"up", [](Camera& c) { c.setUp({1, 1, 0}); }, Camera(eye, target, {1, 1, 0}, 1, 100, 0.4f, 0.3f)},
      {"near", [](Camera& c) { c.setNearDist(2); }, Camera(eye, target, up, 2, 100, 0.4f, 0.3f)},
      {"far", [](Camera& c) { c.setFarDist(50); }, Camera(eye, target, up, 1, 50, 0.4f, 0.3f)},
      {"half height", [](Camera& c) { c.setHalfHeight(0.6f); }, Camera(eye, target, up, 1, 100, 0.4f, 0.6f)},
      {"half width", [](Camera& c) { c.setHalfWidth(0.8f); }, Camera(eye, target, up, 1, 100, 0.8f, 0.3f)},
      {"assignment", [](Camera& c) { c = Camera({5, 5, 5}, {0, 0, 0}, {0, 0, 1}, 0.1f, 9, 0.2f, 0.1f); },
       Camera({5, 5, 5}, {0, 0, 0}, {0, 0, 1}, 0.1f, 9, 0.2f, 0.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera = standardCamera();
    // Build every cache first so that a stale one would show.
    camera.viewMatrix();
    camera.projectionMatrix();
    camera.frustum();
    c.change(camera);
    EXPECT_EQ(c.expected.forward(), camera.forward());
    EXPECT_EQ(c.expected.right(), camera.right());
    EXPECT_EQ(c.expected.trueUp(), camera.trueUp());
    expectSameCaches(c.expected, camera);
  }
}

TEST(Camera, CopiesTakeTheValuesNotTheCaches) {
  Camera original({1, 2, 3}, {0, 0, 0}, {0, 1, 0}, 0.5f, 20, 0.3f, 0.2f);
  const Matrix44 originalView = original.viewMatrix();
  Camera copy(original);
  expectSameCaches(original, copy);
  // Changing the copy leaves the original and its caches alone.
  copy.setEye({9, 9, 9});
  EXPECT_EQ(originalView, original.viewMatrix());
  EXPECT_NE(originalView, copy.viewMatrix());

  // Self-assignment changes nothing.
  const Camera before(original);
  Camera& alias = original;
  original = alias;
  EXPECT_EQ(before.eye(), original.eye());
  expectSameCaches(before, original);
}

}  // namespace
