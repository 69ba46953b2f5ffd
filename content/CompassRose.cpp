/*
 * Draws the rose onto the canvas from back to front: first two concentric rings with 64 radial
 * ticks, then the sixteen points in three passes by rank, then a small hub disc, and last the four
 * letters when a font is given. Every position comes from polar(), which measures angles clockwise
 * from up, so adding style.rotation turns the whole figure. All sizes are fractions of the radius,
 * taken from the constants at the top.
 */
#include "content/CompassRose.h"

#include <cmath>
#include <numbers>

#include "content/Font.h"

namespace content {

namespace {

constexpr int kPoints = 16;              // star points
constexpr int kTicks = 64;               // ticks on the outer ring
constexpr float kCardinalLength = 0.92f; // point lengths, fractions of the radius
constexpr float kDiagonalLength = 0.66f;
constexpr float kMinorLength = 0.46f;
constexpr float kValleyRadius = 0.11f;   // where two neighbouring points meet
constexpr float kOuterRing = 0.78f;      // ring radii, fractions of the radius
constexpr float kInnerRing = 0.70f;
constexpr float kRingWidth = 0.012f;
constexpr float kLetterRadius = 1.04f;

float toRadians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

Point2 polar(Point2 c, float r, float degrees) {
  // Degrees clockwise from north (up) in picture coordinates.
  const float a = toRadians(degrees);
  // Picture y grows downwards, so the cosine is subtracted. At 0 degrees the point lies r above
  // the centre, and at 90 degrees (sin 1, cos 0) it lies r to the right.
  return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

}  // namespace

void drawCompassRose(Canvas& canvas, Point2 centre, float radius, const CompassRoseStyle& style,
                     const Font* letterFont) {
  const float ringWidth = kRingWidth * radius;
  canvas.fillRing(centre, kOuterRing * radius - ringWidth, kOuterRing * radius + ringWidth, style.ring);
  canvas.fillRing(centre, kInnerRing * radius - ringWidth * 0.5f, kInnerRing * radius + ringWidth * 0.5f, style.ring);
  for (int i = 0; i < kTicks; ++i) {
    const float angle = style.rotation + 360.0f * static_cast<float>(i) / kTicks;
    // Ticks 0, 4, 8 and so on run from the inner ring to the outer, giving 16 long ticks in line
    // with the points. The rest start halfway between the rings, at 0.74 of the radius.
    const float inner = (i % 4 == 0) ? kInnerRing : (kInnerRing + kOuterRing) * 0.5f;
    canvas.strokeLine(polar(centre, inner * radius, angle), polar(centre, kOuterRing * radius, angle),
                      ringWidth * 0.8f, style.ring);
  }

  // Minor points first, so the longer ones lie on top.
  const float step = 360.0f / kPoints;
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < kPoints; ++i) {
      // Rank 2 goes to i divisible by 4 (0, 90, 180, 270 degrees), rank 1 to the other even i, and
      // rank 0 to odd i. Pass p draws only rank p.
      const int rank = (i % 4 == 0) ? 2 : (i % 2 == 0) ? 1 : 0;
      if (rank != pass) continue;
      const float length = rank == 2 ? kCardinalLength : rank == 1 ? kDiagonalLength : kMinorLength;
      // This is an angle in degrees, a share of the 22.5-degree step: 20.25 for rank 2, 18 for
      // rank 1 and 13.5 for rank 0.
      const float halfWidth = rank == 2 ? step * 0.9f : rank == 1 ? step * 0.8f : step * 0.6f;
      const float angle = style.rotation + step * static_cast<float>(i);
      const Point2 tip = polar(centre, length * radius, angle);
      // Valley points sit at 0.11, 0.22 or 0.33 of the radius for ranks 0, 1 and 2, so the kites
      // get wider as their rank rises.
      const Point2 left = polar(centre, kValleyRadius * radius * (1.0f + static_cast<float>(rank)), angle - halfWidth);
      const Point2 right = polar(centre, kValleyRadius * radius * (1.0f + static_cast<float>(rank)), angle + halfWidth);
      // Each kite is two triangles that share the centre-to-tip ridge. The counter-clockwise half
      // takes the light colour, the clockwise half the shade.
      canvas.fillPolygon({centre, left, tip}, style.light);
      canvas.fillPolygon({centre, tip, right}, style.shade);
    }
  }
  canvas.fillDisc(centre, radius * 0.035f, style.ring);

  if (letterFont) {
    const char* const letters[] = {"N", "E", "S", "W"};
    const float size = radius * 0.16f;
    for (int i = 0; i < 4; ++i) {
      const Point2 p = polar(centre, kLetterRadius * radius, style.rotation + 90.0f * static_cast<float>(i));
      // The baseline is moved down by 0.36 of the letter size, so the letter sits around the point
      // at 1.04 radii rather than above it.
      letterFont->drawCentred(canvas, letters[i], p.x, p.y + size * 0.36f, size, style.letters);
    }
  }
}

}  // namespace content
