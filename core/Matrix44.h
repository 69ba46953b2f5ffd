#pragma once
// The 4x4 transformation matrix, 16 floats in OpenGL order (column-major:
// element = 4 * column + row), handed to glLoadMatrixf unchanged. Points are
// column vectors, so in a product A.B the matrix B acts first.

#include "core/Vector.h"

// Degrees to radians, with pi taken as 3.141592654.
inline constexpr float kDegToRad = 0.0174532925222f;

// Thrown (as a text) when a matrix has no usable pivot.
inline constexpr const char* kNotInvertibleText = "oulah pas inversible";

struct Matrix44 {
  float m[16];

  Matrix44() { identity(); }
  // From a 4x4 array given row by row.
  explicit Matrix44(const float rows[4][4]) { fromRows(rows); }

  Matrix44& identity();
  Matrix44& fromRows(const float rows[4][4]);

  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  const float* data() const { return m; }
  bool operator==(const Matrix44& o) const;

  // out = this . rhs; out may alias either operand.
  Matrix44& product(Matrix44& out, const Matrix44& rhs) const;
  // this = this . rhs
  Matrix44& operator*=(const Matrix44& rhs) { return product(*this, rhs); }
  Matrix44 operator*(const Matrix44& rhs) const { Matrix44 r; product(r, rhs); return r; }

  Matrix44& translation(float x, float y, float z);
  Matrix44& translation(const Vector3& t) { return translation(t.x, t.y, t.z); }
  Matrix44& scale(float x, float y, float z);
  Matrix44& scale(const Vector3& s) { return scale(s.x, s.y, s.z); }

  // Right-handed rotations by a positive angle in degrees: about X turns Y
  // towards Z, about Y turns Z towards X, about Z turns X towards Y.
  Matrix44& rotationX(float degrees);
  Matrix44& rotationY(float degrees);
  Matrix44& rotationZ(float degrees);
  // Rotation about an axis (normalised here) that turns the other way: for a
  // unit axis it equals the right-handed rotation by -degrees. Callers rely on
  // this sign.
  Matrix44& rotationAxis(float x, float y, float z, float degrees);
  Matrix44& rotationAxis(const Vector3& axis, float degrees) { return rotationAxis(axis.x, axis.y, axis.z, degrees); }

  Vector3 transformPoint(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  Vector3 transformDirection(const Vector3& d) const {
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z,
            m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
  }

  // Gauss-Jordan elimination with an absolute pivot threshold of 0.001 and no
  // search for the largest pivot. Throws kNotInvertibleText (const char*) when
  // a column has no usable pivot; out is then left unchanged.
  Matrix44& inverse(Matrix44& out) const;
};
