// Convex volumes: adding planes, containment, box and point rejection, and
// the nearest hit along a line.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/Camera.h"
#include "render/ConvexVolume.h"

namespace {

// A 90-degree frustum from the origin down +Z, near 1, far 100: its side
// planes are x = +-z and y = +-z, so points on them are exactly on them.
Camera squareCamera() { return Camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 100, 1, 1); }

enum Face { Near, Far, Right, Left, Top, Bottom };

TEST(ConvexVolume, AddPlaneAppendsANormalisedCopy) {
  ConvexVolume volume;
  EXPECT_EQ(0, volume.count());
  const Plane3d plane({0, 0, 2}, {0, 0, 3});
  EXPECT_EQ(1, volume.addPlane(plane));
  EXPECT_EQ(2, volume.addPlane(Plane3d({3, 0, 0}, {1, 0, 0})));
  EXPECT_EQ(Vector3(0, 0, 1), volume.plane(0).normal());
  EXPECT_EQ(-3.0f, volume.plane(0).d);
  EXPECT_EQ(Vector3(1, 0, 0), volume.plane(1).normal());
  EXPECT_EQ(2.0f, plane.c);  // the caller's plane is left as it was

  volume.clear();
  EXPECT_EQ(0, volume.count());
  EXPECT_TRUE(volume.contains({1e6f, -1e6f, 0}));  // no planes: everything inside
  EXPECT_EQ(1, volume.addPlane(plane));
}

TEST(ConvexVolumeDeathTest, AThirtyThirdPlaneIsRefused) {
  ConvexVolume volume;
  for (int i = 0; i < ConvexVolume::kMaxPlanes; ++i) volume.addPlane(Plane3d({0, 0, 1}, {0, 0, float(i)}));
  EXPECT_EQ(ConvexVolume::kMaxPlanes, volume.count());
  EXPECT_DEATH(volume.addPlane(Plane3d({0, 0, 1}, {0, 0, 0})), "assertion failed");
}

TEST(ConvexVolume, PointsOnAFrustumPlaneAreInside) {
  const Camera camera = squareCamera();
  const ClipVolume& frustum = camera.frustum();
  struct Case {
    const char* name;
    Vector3 point;
    bool inside;
  };
  const Case cases[] = {
      {"on near", {0.2f, -0.3f, 1}, true},
      {"on far", {10, 20, 100}, true},
      {"on right", {5, 1, 5}, true},
      {"on top", {-2, 7, 7}, true},
      {"on an edge", {3, 3, 3}, true},
      {"centre", {0, 0, 50}, true},
      {"before near", {0, 0, 0.999f}, false},
      {"past far", {0, 0, 100.01f}, false},
      {"past right", {5.01f, 0, 5}, false},
      {"behind the eye", {0, 0, -5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.inside, frustum.contains(c.point)) << c.name;
    EXPECT_EQ(!c.inside, frustum.outside(c.point)) << c.name;
  }
}

TEST(ConvexVolume, RejectsPointsWhenOnePlaneHasThemAllOnOrBehindIt) {
  const Camera camera = squareCamera();
  const ClipVolume& frustum = camera.frustum();
  struct Case {
    const char* name;
    std::vector<Vector3> points;
    bool rejected;
  };
  const std::vector<Case> cases = {
      {"all exactly on the right plane", {{2, -1, 2}, {5, 0, 5}, {3, 3, 3}, {50, 49, 50}}, true},
      {"all exactly on the near plane", {{0, 0, 1}, {0.5f, 0.5f, 1}, {-1, 1, 1}}, true},
      {"all past the far plane", {{0, 0, 101}, {1, 1, 200}}, true},
      {"one inside", {{0, 0, 101}, {0, 0, 50}}, false},
      // Each point is outside, but past different planes: kept (the test is
      // conservative).
      {"outside on two sides", {{10, 0, 5}, {-10, 0, 5}}, false},
      {"one on the plane, one inside", {{5, 0, 5}, {4, 0, 5}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rejected, frustum.rejectsPoints(c.points.data(), int(c.points.size()))) << c.name;
}

TEST(ConvexVolume, RejectsBoxOnlyWhenWhollyBehindOnePlane) {
  const Camera camera = squareCamera();
  const ClipVolume& frustum = camera.frustum();
  struct Case {
    const char* name;
    Vector3 min, max;
    bool rejected;
  };
  const Case cases[] = {
      {"inside", {-1, -1, 10}, {1, 1, 12}, false},
      {"straddling near", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 1.5f}, false},
      {"straddling far", {-1, -1, 99}, {1, 1, 101}, false},
      {"straddling right", {4, -1, 4}, {7, 1, 6}, false},
      {"touching near from before", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}, false},
      {"enclosing the frustum", {-1000, -1000, -1000}, {1000, 1000, 1000}, false},
      {"before near", {-0.5f, -0.5f, 0.1f}, {0.5f, 0.5f, 0.9f}, true},
      {"past far", {-1, -1, 101}, {1, 1, 102}, true},
      {"past right", {6, -1, 4}, {7, 1, 5}, true},
      {"past left", {-7, -1, 4}, {-6, 1, 5}, true},
      {"past top", {-1, 6, 4}, {1, 7, 5}, true},
      {"past bottom", {-1, -7, 4}, {1, -6, 5}, true},
      {"behind the eye", {-1, -1, -5}, {1, 1, -4}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rejected, frustum.rejectsBox(c.min, c.max)) << c.name;
}

TEST(ConvexVolume, RejectsOrientedBoxByItsCorners) {
  const Camera camera = squareCamera();
  const ClipVolume& frustum = camera.frustum();
  const float h = std::sqrt(0.5f);

  // A slab lying along the right plane (x = z), just outside it.
  OBox slab;
  slab.empty = 0;
  slab.axis[0] = {h, 0, h};   // along the plane
  slab.axis[1] = {-h, 0, h};  // the plane's inward normal
  slab.axis[2] = {0, 1, 0};
  slab.halfExtent[0] = 3;
  slab.halfExtent[1] = 0.5f;
  slab.halfExtent[2] = 0.5f;
  slab.center = {6, 0, 4};  // sqrt(2) past the plane
  EXPECT_TRUE(frustum.rejectsOrientedBox(slab));
  // The world-axis box around it reaches into the frustum, so only the
  // oriented test can drop it.
  const AABox around = slab.enclosingBox();
  EXPECT_FALSE(frustum.rejectsBox(around.min, around.max));

  // Moved across the plane it straddles it and is kept.
  OBox straddling = slab;
  straddling.center = {5, 0, 5};
  EXPECT_FALSE(frustum.rejectsOrientedBox(straddling));

  // A box carried by a transform, wholly inside, and the same behind the eye.
  AABox unit;
  unit.extend({-1, -1, -1});
  unit.extend({1, 1, 1});
  Matrix44 rotation, translation;
  rotation.rotationAxis(1, 1, 0, 30);
  translation.translation(0, 0, 20);
  EXPECT_FALSE(frustum.rejectsOrientedBox(OBox::fromTransformed(unit, translation * rotation)));
  translation.translation(0, 0, -20);
  EXPECT_TRUE(frustum.rejectsOrientedBox(OBox::fromTransformed(unit, translation * rotation)));
}

// A volume of the given planes, in that order.
ConvexVolume volumeOf(std::initializer_list<Plane3d> planes) {
  ConvexVolume volume;
  for (const Plane3d& p : planes) volume.addPlane(p);
  return volume;
}

TEST(ConvexVolume, NearestHitPicksTheSmallestPositiveParameter) {
  const Plane3d z1({0, 0, 1}, {0, 0, 1}), z10({0, 0, -1}, {0, 0, 10}), x4({-1, 0, 0}, {4, 0, 0}),
      zMinus5({0, 0, 1}, {0, 0, -5}), zMinus8({0, 0, 1}, {0, 0, -8});
  const Vector3 origin(0, 0, 0), diagonal(1, 0, 1);
  struct Case {
    const char* name;
    ConvexVolume volume;
    uint32_t mask;
    Vector3 direction;
    float t;
  };
  const Case cases[] = {
      {"first is nearest", volumeOf({z1, z10, x4}), 0x7, diagonal, 1},
      {"last is nearest", volumeOf({z10, x4, z1}), 0x7, diagonal, 1},
      {"middle is nearest", volumeOf({z10, x4, z1}), 0x3, diagonal, 4},
      {"mask picks one plane", volumeOf({z1, z10, x4}), 0x2, diagonal, 10},
      {"parallel plane skipped", volumeOf({x4, z10}), 0x3, {0, 0, 1}, 10},
      {"hit behind is replaced by one in front", volumeOf({zMinus5, z10, x4}), 0x7, diagonal, 4},
      {"only hits behind: the first stands", volumeOf({zMinus5, zMinus8}), 0x3, {0, 0, 1}, -5},
      {"bits past the count are ignored", volumeOf({z10}), 0xffffffffu, diagonal, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float t = 0;
    ASSERT_NO_THROW(t = c.volume.nearestHit(origin, c.direction, c.mask));
    EXPECT_FLOAT_EQ(c.t, t);
  }
}

TEST(ConvexVolume, NearestHitFailsWhenNoSelectedPlaneIsHit) {
  ConvexVolume volume = volumeOf({Plane3d({0, 0, 1}, {0, 0, 1}), Plane3d({-1, 0, 0}, {4, 0, 0})});
  struct Case {
    const char* name;
    uint32_t mask;
    Vector3 direction;
  };
  const Case cases[] = {
      {"mask 0", 0, {1, 0, 1}},
      {"only parallel planes selected", 0x2, {0, 1, 1}},
      {"every plane parallel", 0x3, {0, 1, 0}},
      {"bits only past the count", 0x4, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      volume.nearestHit({0, 0, 0}, c.direction, c.mask);
      ADD_FAILURE() << "no exception";
    } catch (ConvexVolume::Exception e) {
      EXPECT_EQ(0, static_cast<int>(e));
    }
  }

  // Planes left over from before a clear are not in the volume any more.
  volume.clear();
  volume.addPlane(Plane3d({0, 0, -1}, {0, 0, 10}));
  EXPECT_FLOAT_EQ(10.0f, volume.nearestHit({0, 0, 0}, {1, 0, 1}, 0x3));
}

TEST(ConvexVolume, ClipVolumeBehavesThroughTheBase) {
  const Camera camera = squareCamera();
  const ConvexVolume& base = camera.frustum();
  EXPECT_EQ(6, base.count());
  EXPECT_TRUE(base.contains({0, 0, 50}));
  const ConvexVolume copy = base;  // a plain copy keeps the planes
  EXPECT_TRUE(copy.outside({0, 0, -1}));
  EXPECT_EQ(6, copy.count());
}

}  // namespace
