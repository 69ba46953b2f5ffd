#include "render/ConvexVolume.h"

#include <cmath>

#include "core/Errors.h"

ConvexVolume::~ConvexVolume() = default;

int ConvexVolume::addPlane(const Plane3d& plane) {
  KRV_ASSERT(count_ < kMaxPlanes);
  Plane3d copy = plane;
  copy.normalize();
  planes_[count_++] = copy;
  return count_;
}

void ConvexVolume::clear() { count_ = 0; }

bool ConvexVolume::contains(const Vector3& point) const {
  for (int i = 0; i < count_; ++i)
    if (planes_[i].distance(point) < 0.0f) return false;
  return true;
}

bool ConvexVolume::rejectsOrientedBox(const OBox& box) const {
  Vector3 corners[8];
  box.corners(corners);
  return rejectsPoints(corners, 8);
}

bool ConvexVolume::rejectsBox(const Vector3& min, const Vector3& max) const {
  const Vector3 c = (min + max) * 0.5f;
  const Vector3 h = (max - min) * 0.5f;
  for (int i = 0; i < count_; ++i) {
    const Plane3d& p = planes_[i];
    // The box's reach towards the plane's positive side.
    const float reach = std::fabs(p.a) * h.x + std::fabs(p.b) * h.y + std::fabs(p.c) * h.z;
    if (p.distance(c) < -reach) return true;
  }
  return false;
}

bool ConvexVolume::rejectsPoints(const Vector3* points, int n) const {
  for (int i = 0; i < count_; ++i) {
    bool allBehind = true;
    for (int k = 0; k < n && allBehind; ++k) allBehind = planes_[i].distance(points[k]) <= 0.0f;
    if (allBehind) return true;
  }
  return false;
}

bool ConvexVolume::outside(const Vector3& point) const { return !contains(point); }

float ConvexVolume::nearestHit(const Vector3& origin, const Vector3& direction, uint32_t planeMask) const {
  bool found = false;
  float best = 0.0f;
  for (int i = 0; i < count_ && planeMask != 0; ++i, planeMask >>= 1) {
    if (!(planeMask & 1u)) continue;
    const Plane3d& p = planes_[i];
    // Parallel to the line: the plane is never met (this is exactly the case
    // in which intersectLine throws).
    if (dot(p.normal(), direction) == 0.0f) continue;
    const float t = p.intersectLine(origin, direction);
    // A hit behind the origin only stands until a hit in front is found.
    if (!found || (t > 0.0f && (best < 0.0f || t < best))) best = t;
    found = true;
  }
  if (!found) throw NoHit;
  return best;
}

ClipVolume::~ClipVolume() = default;
