#pragma once
// Rotation quaternion, kept and stored as w, x, y, z. Nothing normalises it.

#include "core/Matrix44.h"

struct Quaternion {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

  // Writes the upper 3x3 of `out` only (the caller sets it to identity first).
  // Read as column-major this is the rotation by the conjugate quaternion:
  // the rotation controllers rely on exactly this matrix.
  void toRotationMatrix(Matrix44& out) const {
    out.m[0] = 1.0f - 2.0f * (y * y + z * z);
    out.m[1] = 2.0f * x * y - 2.0f * w * z;
    out.m[2] = 2.0f * x * z + 2.0f * w * y;
    out.m[4] = 2.0f * x * y + 2.0f * w * z;
    out.m[5] = 1.0f - 2.0f * (x * x + z * z);
    out.m[6] = 2.0f * y * z - 2.0f * w * x;
    out.m[8] = 2.0f * x * z - 2.0f * w * y;
    out.m[9] = 2.0f * y * z + 2.0f * w * x;
    out.m[10] = 1.0f - 2.0f * (x * x + y * y);
  }
};
