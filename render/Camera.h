#pragma once
// The viewing camera: where it is, where it looks, and the window on its near
// plane. Its view matrix, projection matrix and frustum volume are built on
// first request and thrown away whenever a defining value changes.

#include <optional>

#include "core/Matrix44.h"
#include "render/ConvexVolume.h"

class Camera {
 public:
  // halfWidth and halfHeight are half the size of the view window on the near
  // plane, in world units at nearDist.
  Camera(const Vector3& eye, const Vector3& target, const Vector3& up, float nearDist, float farDist,
         float halfWidth, float halfHeight);
  // Copies the seven defining values; the caches are not shared.
  Camera(const Camera& other);
  // Copies the seven defining values and discards the caches; assigning a
  // camera to itself changes nothing.
  Camera& operator=(const Camera& other);
  virtual ~Camera();

  const Vector3& eye() const { return eye_; }
  const Vector3& target() const { return target_; }
  const Vector3& up() const { return up_; }
  float nearDist() const { return nearDist_; }
  float farDist() const { return farDist_; }
  float halfHeight() const { return halfHeight_; }
  float halfWidth() const { return halfWidth_; }

  // Unit vectors derived from the defining values: forward = target - eye,
  // right = up x forward, trueUp = forward x right.
  const Vector3& forward() const { return forward_; }
  const Vector3& right() const { return right_; }
  const Vector3& trueUp() const { return trueUp_; }

  // Each setter recomputes the derived vectors and discards the caches.
  void setEye(const Vector3& eye);
  void setTarget(const Vector3& target);
  void setUp(const Vector3& up);
  void setNearDist(float nearDist);
  void setFarDist(float farDist);
  void setHalfHeight(float halfHeight);
  void setHalfWidth(float halfWidth);

  // Look-at matrix: rotation rows right, trueUp and -forward after a
  // translation by -eye. Ready for glLoadMatrixf(GL_MODELVIEW).
  const Matrix44& viewMatrix() const;
  // The glFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, nearDist,
  // farDist) matrix. Ready for glLoadMatrixf(GL_PROJECTION).
  const Matrix44& projectionMatrix() const;
  // Near, far, right, left, top and bottom planes, in that order, normals
  // inwards. The reference is good until the next change of a defining value.
  const ClipVolume& frustum() const;

 private:
  void changed();

  Vector3 eye_;
  Vector3 target_;
  Vector3 up_;
  float nearDist_;    // world units along forward
  float farDist_;     // world units along forward
  float halfHeight_;  // world units on the near plane
  float halfWidth_;   // world units on the near plane

  Vector3 forward_;
  Vector3 right_;
  Vector3 trueUp_;

  // Built on request by the const accessors; null when absent.
  // Built when first asked for after a change; kept in place, so a camera
  // made for one frame allocates nothing for its matrices.
  mutable std::optional<Matrix44> view_;
  mutable std::optional<Matrix44> projection_;
  mutable std::optional<ClipVolume> frustum_;
};
