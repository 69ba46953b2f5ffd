#pragma once
// Plain float vectors shared by every subsystem: texture coordinates, points,
// directions, Euler triples, RGB and RGBA colours.

#include <cmath>

struct Vector2 {
  float u = 0.0f;
  float v = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float u_, float v_) : u(u_), v(v_) {}
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(const Vector3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  constexpr Vector3& operator-=(const Vector3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3& b) const { return x == b.x && y == b.y && z == b.z; }

  // Strict lexicographic order (x, then y, then z): the order used wherever
  // vectors are sorted, used as map keys or compared for the larger.
  constexpr bool operator<(const Vector3& b) const {
    if (x != b.x) return x < b.x;
    if (y != b.y) return y < b.y;
    return z < b.z;
  }

  float length() const { return std::sqrt(x * x + y * y + z * z); }

  // Scales to unit length. A zero vector is left as it is.
  Vector3& normalize() {
    const float len = length();
    if (len > 0.0f) *this *= 1.0f / len;
    return *this;
  }
  Vector3 normalized() const { Vector3 r = *this; return r.normalize(); }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3 normalize(const Vector3& v) { return v.normalized(); }

struct Vector4 {
  float x = 0.0f;  // red for colours
  float y = 0.0f;  // green
  float z = 0.0f;  // blue
  float w = 0.0f;  // alpha

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  constexpr float r() const { return x; }
  constexpr float g() const { return y; }
  constexpr float b() const { return z; }
  constexpr float a() const { return w; }
  constexpr Vector3 xyz() const { return {x, y, z}; }
  constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  const float* data() const { return &x; }
};
