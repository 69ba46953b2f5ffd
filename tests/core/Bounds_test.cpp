// Axis-aligned and oriented bounding boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/Bounds.h"

namespace {

// Compares component by component, each within the tolerance, which defaults to 1e-5.
void expectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(AABox, ExtendStartsFromTheFirstPoint) {
  AABox box;
  EXPECT_TRUE(box.empty);
  // The first point sets both corners, even far from the origin.
  box.extend({5, 6, 7});
  EXPECT_FALSE(box.empty);
  EXPECT_EQ(Vector3(5, 6, 7), box.min);
  EXPECT_EQ(Vector3(5, 6, 7), box.max);
  box.extend({-1, 8, 7});
  EXPECT_EQ(Vector3(-1, 6, 7), box.min);
  EXPECT_EQ(Vector3(5, 8, 7), box.max);
  // Centre is the midpoint of the corners, ((-1 + 5) / 2, (6 + 8) / 2, 7) = (2, 7, 7); half-size
  // is (max - min) / 2 = (3, 1, 0).
  expectNear({2, 7, 7}, box.center());
  expectNear({3, 1, 0}, box.halfSize());
}

TEST(AABox, MergeIgnoresEmptyBoxes) {
  AABox a, b, empty;
  a.extend({1, 1, 1});
  // Merging an empty box changes nothing, while merging into an empty box copies the other box's
  // corners outright.
  a.merge(empty);
  EXPECT_EQ(Vector3(1, 1, 1), a.min);
  EXPECT_EQ(Vector3(1, 1, 1), a.max);

  b.extend({-2, 0, 3});
  b.extend({0, 4, 5});
  empty.merge(b);
  EXPECT_FALSE(empty.empty);
  EXPECT_EQ(b.min, empty.min);
  EXPECT_EQ(b.max, empty.max);

  a.merge(b);
  EXPECT_EQ(Vector3(-2, 0, 1), a.min);
  EXPECT_EQ(Vector3(1, 4, 5), a.max);
}

TEST(OBox, FromTransformedCarriesTheBoxThroughTheMatrix) {
  AABox box;
  box.extend({-1, -2, -3});
  box.extend({1, 2, 3});
  Matrix44 scale, rotation, translation;
  scale.scale(2, 1, 1);
  rotation.rotationZ(90);
  translation.translation(10, 0, 0);
  // Going by the expected values, scale applies first: the x half-extent 1 becomes 2, the 90° turn
  // about Z carries x onto +y and y onto -x, and the translation moves the centre to (10, 0, 0).
  const Matrix44 m = translation * rotation * scale;

  const OBox o = OBox::fromTransformed(box, m);
  EXPECT_FALSE(o.empty);
  expectNear({10, 0, 0}, o.center);
  // Axes are unit length; the scale moves into the half-extents.
  expectNear({0, 1, 0}, o.axis[0]);
  expectNear({-1, 0, 0}, o.axis[1]);
  expectNear({0, 0, 1}, o.axis[2]);
  EXPECT_FLOAT_EQ(2.0f, o.halfExtent[0]);
  EXPECT_FLOAT_EQ(2.0f, o.halfExtent[1]);
  EXPECT_FLOAT_EQ(3.0f, o.halfExtent[2]);

  // Every corner is the transformed corner of the source box.
  Vector3 corners[8];
  o.corners(corners);
  // Checks three of the eight source corners, including a mixed-sign one, against the box's
  // corners.
  for (const Vector3& source : {Vector3(-1, -2, -3), Vector3(1, 2, 3), Vector3(1, -2, 3)}) {
    const Vector3 carried = m.transformPoint(source);
    const bool found = std::any_of(std::begin(corners), std::end(corners), [&](const Vector3& c) {
      return (c - carried).length() < 1e-5f;
    });
    EXPECT_TRUE(found) << carried.x << "," << carried.y << "," << carried.z;
  }

  const AABox around = o.enclosingBox();
  // Each world axis spans the half-extent of the box axis lying along it: x from axis 1, giving 10
  // ± 2; y from axis 0, giving ±2; z from axis 2, giving ±3.
  expectNear({8, -2, -3}, around.min);
  expectNear({12, 2, 3}, around.max);
}

TEST(OBox, EmptyStaysEmpty) {
  const OBox o = OBox::fromTransformed(AABox(), Matrix44());
  EXPECT_TRUE(o.empty);
  EXPECT_TRUE(o.enclosingBox().empty);
}

TEST(OBox, EnclosingBoxOfARotatedBox) {
  OBox o;
  // Filled in by hand, so the empty flag has to be cleared explicitly; the centre is left at its
  // default.
  o.empty = 0;
  const float h = std::sqrt(0.5f);
  o.axis[0] = {h, h, 0};
  o.axis[1] = {-h, h, 0};
  o.axis[2] = {0, 0, 1};
  o.halfExtent[0] = 1;
  o.halfExtent[1] = 1;
  o.halfExtent[2] = 0.5f;
  const AABox around = o.enclosingBox();
  // Each world coordinate sums |axis component| × half-extent over the three axes: for x that is
  // h·1 + h·1 = 2h, and for z it is 0.5.
  expectNear({-2 * h, -2 * h, -0.5f}, around.min);
  expectNear({2 * h, 2 * h, 0.5f}, around.max);
}

}  // namespace
