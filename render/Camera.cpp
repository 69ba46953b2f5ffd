/*
 * Holds the camera's defining values and derives from them the three unit axes and, on demand, its
 * view matrix, projection matrix and frustum volume. The constructor, the copy assignment and
 * every setter store their values and then call changed(), which recomputes forward, right and
 * trueUp and empties the three caches. Each const accessor fills its cache with emplace on first
 * request and returns a reference into it. A cached result therefore always matches the current
 * values.
 */
#include "render/Camera.h"

Camera::Camera(const Vector3& eye, const Vector3& target, const Vector3& up, float nearDist, float farDist,
               float halfWidth, float halfHeight)
    : eye_(eye),
      target_(target),
      up_(up),
      nearDist_(nearDist),
      farDist_(farDist),
      halfHeight_(halfHeight),
      halfWidth_(halfWidth) {
  // Runs only after every member is initialised, so the derived vectors exist before any accessor
  // is called.
  changed();
}

Camera::Camera(const Camera& other)
    : Camera(other.eye_, other.target_, other.up_, other.nearDist_, other.farDist_, other.halfWidth_,
             other.halfHeight_) {}

Camera& Camera::operator=(const Camera& other) {
  if (this == &other) return *this;
  eye_ = other.eye_;
  target_ = other.target_;
  up_ = other.up_;
  nearDist_ = other.nearDist_;
  farDist_ = other.farDist_;
  halfHeight_ = other.halfHeight_;
  halfWidth_ = other.halfWidth_;
  changed();
  return *this;
}

Camera::~Camera() = default;

void Camera::setEye(const Vector3& eye) {
  eye_ = eye;
  changed();
}

void Camera::setTarget(const Vector3& target) {
  target_ = target;
  changed();
}

void Camera::setUp(const Vector3& up) {
  up_ = up;
  changed();
}

void Camera::setNearDist(float nearDist) {
  nearDist_ = nearDist;
  changed();
}

void Camera::setFarDist(float farDist) {
  farDist_ = farDist;
  changed();
}

void Camera::setHalfHeight(float halfHeight) {
  halfHeight_ = halfHeight;
  changed();
}

void Camera::setHalfWidth(float halfWidth) {
  halfWidth_ = halfWidth;
  changed();
}

void Camera::changed() {
  // Note: right = up x forward (not forward x up), so the view matrix below
  // mirrors the scene left to right compared with the usual look-at; the
  // renderer's clockwise front faces go with this.
  forward_ = normalize(target_ - eye_);
  right_ = normalize(cross(up_, forward_));
  trueUp_ = normalize(cross(forward_, right_));
  view_.reset();
  projection_.reset();
  frustum_.reset();
}

const Matrix44& Camera::viewMatrix() const {
  if (!view_) {
    Matrix44& m = view_.emplace();
    m[0] = right_.x;
    m[4] = right_.y;
    m[8] = right_.z;
    m[1] = trueUp_.x;
    m[5] = trueUp_.y;
    m[9] = trueUp_.z;
    // The third row is -forward, so the camera looks down -z in eye space. For eye (0,0,5) looking
    // at the origin with up (0,1,0), forward is (0,0,-1) and right is (-1,0,0).
    m[2] = -forward_.x;
    m[6] = -forward_.y;
    m[10] = -forward_.z;
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = -dot(right_, eye_);
    m[13] = -dot(trueUp_, eye_);
    // The translation is -dot(-forward, eye). In the example this gives -5, which takes the eye to
    // z = 0.
    m[14] = dot(forward_, eye_);
    m[15] = 1.0f;
  }
  return *view_;
}

const Matrix44& Camera::projectionMatrix() const {
  if (!projection_) {
    Matrix44& m = projection_.emplace();
    for (float& e : m.m) e = 0.0f;
    // Column-major. With near 1 and halfWidth 0.5 this is 2, and m[11] = -1 copies -z into w.
    m[0] = nearDist_ / halfWidth_;
    m[5] = nearDist_ / halfHeight_;
    // With near 1 and far 101, m[10] is -1.02 and m[14] is -2.02, so a point at z = -1 lands on
    // depth -1.
    m[10] = -(farDist_ + nearDist_) / (farDist_ - nearDist_);
    m[11] = -1.0f;
    m[14] = -2.0f * farDist_ * nearDist_ / (farDist_ - nearDist_);
  }
  return *projection_;
}

const ClipVolume& Camera::frustum() const {
  if (!frustum_) {
    ClipVolume& volume = frustum_.emplace();
    volume.clear();
    const Vector3 nearCentre = eye_ + forward_ * nearDist_;
    const Vector3 farCentre = eye_ + forward_ * farDist_;
    const Vector3 across = right_ * halfWidth_;
    const Vector3 above = trueUp_ * halfHeight_;
    const Vector3 topRight = nearCentre + across + above;
    const Vector3 bottomRight = nearCentre + across - above;
    const Vector3 topLeft = nearCentre - across + above;
    const Vector3 bottomLeft = nearCentre - across - above;
    // The near plane uses forward and the far plane -forward, so both normals face into the
    // volume.
    volume.addPlane(Plane3d(forward_, nearCentre));
    volume.addPlane(Plane3d(-forward_, farCentre));
    volume.addPlane(Plane3d(eye_, bottomRight, topRight));
    volume.addPlane(Plane3d(eye_, topLeft, bottomLeft));
    volume.addPlane(Plane3d(eye_, topRight, topLeft));
    volume.addPlane(Plane3d(eye_, bottomLeft, bottomRight));
  }
  return *frustum_;
}
