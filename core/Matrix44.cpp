/*
 * Builds and combines column-major transforms. Each builder first resets the matrix to identity or
 * zeros and then writes only the elements it needs, so the result never depends on what the matrix
 * held before. product works in a temporary and copies it out at the end, which is what lets out
 * alias an operand. inverse eliminates on a row-major augmented copy and writes out only after
 * every column has found a pivot.
 */
#include "core/Matrix44.h"

#include <cmath>
#include <cstring>

Matrix44& Matrix44::identity() {
  std::memset(m, 0, sizeof m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return *this;
}

// Transposes into column-major order: rows[r][c] goes to m[4c+r], so rows[0][3], the x
// translation, lands in m[12].
Matrix44& Matrix44::fromRows(const float rows[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[4 * c + r] = rows[r][c];
  return *this;
}

bool Matrix44::operator==(const Matrix44& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

// Element (r, c) is row r of this times column c of rhs. The temporary keeps a.product(a, b) from
// reading elements it has already overwritten.
Matrix44& Matrix44::product(Matrix44& out, const Matrix44& rhs) const {
  float t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      t[4 * c + r] = m[r] * rhs.m[4 * c] + m[4 + r] * rhs.m[4 * c + 1] + m[8 + r] * rhs.m[4 * c + 2] +
                     m[12 + r] * rhs.m[4 * c + 3];
  std::memcpy(out.m, t, sizeof t);
  return out;
}

Matrix44& Matrix44::translation(float x, float y, float z) {
  identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return *this;
}

Matrix44& Matrix44::scale(float x, float y, float z) {
  identity();
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return *this;
}

// For 90 degrees, c = 0 and s = 1, so m[6] = 1 sends +Y to +Z.
Matrix44& Matrix44::rotationX(float degrees) {
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  identity();
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
  return *this;
}

Matrix44& Matrix44::rotationY(float degrees) {
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  identity();
  m[0] = c;
  m[2] = -s;
  m[8] = s;
  m[10] = c;
  return *this;
}

Matrix44& Matrix44::rotationZ(float degrees) {
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  identity();
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  return *this;
}

Matrix44& Matrix44::rotationAxis(float x, float y, float z, float degrees) {
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len > 0.0f) {
    x /= len;
    y /= len;
    z /= len;
  }
  // The elements below are the transpose of the usual right-handed rotation
  // matrix, so with the angle used as given they turn by -degrees, which is
  // the sign the callers rely on (about +Y by 90, X goes to +Z). Negating the
  // angle as well would cancel that and give the right-handed rotation.
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a), t = 1.0f - c;
  std::memset(m, 0, sizeof m);
  m[0] = x * x + (1.0f - x * x) * c;
  m[1] = x * y * t - z * s;
  m[2] = x * z * t + y * s;
  m[4] = x * y * t + z * s;
  m[5] = y * y + (1.0f - y * y) * c;
  m[6] = y * z * t - x * s;
  m[8] = x * z * t - y * s;
  m[9] = y * z * t + x * s;
  m[10] = z * z + (1.0f - z * z) * c;
  m[15] = 1.0f;
  return *this;
}

// Each row holds the matrix row and then the identity row. A pivot below the threshold is swapped
// with the first lower row that has a usable one, so an element of 0.0005 counts as zero.
Matrix44& Matrix44::inverse(Matrix44& out) const {
  constexpr float kPivotThreshold = 0.001f;
  float rows[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      rows[r][c] = m[4 * c + r];
      rows[r][4 + c] = (r == c) ? 1.0f : 0.0f;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(rows[i][i]) < kPivotThreshold) {
      int j = i + 1;
      while (j < 4 && std::fabs(rows[j][i]) < kPivotThreshold) ++j;
      // Throwing here, before the copy-out loop, leaves out untouched.
      if (j == 4) throw kNotInvertibleText;
      for (int k = 0; k < 8; ++k) std::swap(rows[i][k], rows[j][k]);
    }
    const float pivot = rows[i][i];
    for (int k = 0; k < 8; ++k) rows[i][k] /= pivot;
    for (int r = 0; r < 4; ++r) {
      if (r == i) continue;
      const float f = rows[r][i];
      for (int k = 0; k < 8; ++k) rows[r][k] -= f * rows[i][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[4 * c + r] = rows[r][4 + c];
  return out;
}
