#pragma once
// Convex visibility volumes: up to 32 planes with normals pointing inwards.
// A point is inside when normal . point + d >= 0 for every plane, so a point
// lying on a plane counts as inside. Used to cull nodes, mesh pieces and lens
// flares against a camera's view frustum.

#include <cstdint>

#include "core/Bounds.h"
#include "core/Plane3d.h"

class ConvexVolume {
 public:
  // Thrown by value from nearestHit when no selected plane meets the line.
  enum Exception { NoHit = 0 };

  static constexpr int kMaxPlanes = 32;

  ConvexVolume() = default;
  ConvexVolume(const ConvexVolume&) = default;
  ConvexVolume& operator=(const ConvexVolume&) = default;

  // The virtual operations below keep this order.
  virtual ~ConvexVolume();

  // Appends a normalised copy of `plane` (d recomputed from its stored point,
  // so the plane must have a known point) and returns the new plane count.
  // A volume holds at most kMaxPlanes planes; adding more is a programmer
  // error and aborts.
  virtual int addPlane(const Plane3d& plane);
  virtual void clear();
  virtual bool contains(const Vector3& point) const;
  // True when the eight corners of the box are rejected by rejectsPoints.
  virtual bool rejectsOrientedBox(const OBox& box) const;
  // True when some plane leaves the whole axis-aligned box [min, max] strictly
  // behind it. A box touching or straddling every plane is kept.
  virtual bool rejectsBox(const Vector3& min, const Vector3& max) const;
  // True when some plane has every one of the n points on or behind it.
  virtual bool rejectsPoints(const Vector3* points, int n) const;
  virtual bool outside(const Vector3& point) const;
  // Parameter t along origin + t.direction of the nearest hit with the planes
  // selected by `planeMask` (bit i selects plane i; bits past the plane count
  // are ignored). Planes parallel to the line are skipped. The result is the
  // smallest positive t; when every hit is at t <= 0 it is the first one
  // found. Throws ConvexVolume::NoHit when no selected plane meets the line.
  virtual float nearestHit(const Vector3& origin, const Vector3& direction, uint32_t planeMask) const;

  int count() const { return count_; }
  const Plane3d& plane(int i) const { return planes_[i]; }

 private:
  Plane3d planes_[kMaxPlanes];
  int count_ = 0;  // planes in use, from the start of planes_
};

// The volume kind of a camera's view frustum.
class ClipVolume : public ConvexVolume {
 public:
  ClipVolume() = default;
  ClipVolume(const ClipVolume&) = default;
  ClipVolume& operator=(const ClipVolume&) = default;
  ~ClipVolume() override;
};
