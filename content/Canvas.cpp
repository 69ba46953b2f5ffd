/*
 * Paints into a grid of float RGBA pixels with anti-aliased shapes and layer operations. Every
 * painting call ends in blend, which clips to the grid and mixes a colour in with straight alpha,
 * weighted by a coverage. Polygons get their coverage from scan conversion over sub-rows under a
 * non-zero winding rule, discs and rings from the distance to their centre, and lines become
 * four-corner polygons. blur smooths rows and, through a transposed copy, columns; composite and
 * addGlow combine a canvas of the same size into this one.
 */
#include "content/Canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {

namespace {

// Sub-rows per pixel row when polygons are scan-converted; horizontal
// coverage is computed exactly along each sub-row.
constexpr int kSubRows = 4;

// One point where a contour edge crosses a sub-row, with the way the edge runs; summing directions
// from left to right gives the winding number.
struct Crossing {
  float x;
  int direction;  // +1 for an edge going down, -1 going up
};

void boxBlurRows(std::vector<Rgba>& px, int width, int height, int radius) {
  // A running sum over the window, edges clamped: constant cost per pixel.
  std::vector<Rgba> row(static_cast<size_t>(width));
  // Each output is the mean of 2 * radius + 1 samples: radius 2 averages five.
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  for (int y = 0; y < height; ++y) {
    Rgba* line = &px[static_cast<size_t>(y) * static_cast<size_t>(width)];
    const auto sample = [&](int x) -> const Rgba& { return line[std::clamp(x, 0, width - 1)]; };
    Rgba sum{0, 0, 0, 0};
    // Primes the sum with the window around x = 0; samples left of the row repeat the first pixel.
    for (int k = -radius; k <= radius; ++k) {
      const Rgba& s = sample(k);
      sum.r += s.r;
      sum.g += s.g;
      sum.b += s.b;
      sum.a += s.a;
    }
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x)] = {sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
      // Slides the window one step: the pixel at x + radius + 1 comes in, the one at x - radius
      // leaves.
      const Rgba& in = sample(x + radius + 1);
      const Rgba& out = sample(x - radius);
      sum.r += in.r - out.r;
      sum.g += in.g - out.g;
      sum.b += in.b - out.b;
      sum.a += in.a - out.a;
    }
    // Results go to a separate row buffer, so the running sums only ever read pixels not yet
    // blurred.
    std::copy(row.begin(), row.end(), line);
  }
}

// Swaps rows and columns so that columns can be blurred by the row routine.
std::vector<Rgba> transposed(const std::vector<Rgba>& px, int width, int height) {
  std::vector<Rgba> out(px.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y)] =
          px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return out;
}

}  // namespace

Rgba mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba withAlpha(const Rgba& c, float a) { return {c.r, c.g, c.b, a}; }

float luminance(const Rgba& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Canvas::Canvas(int width, int height, const Rgba& fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("a canvas needs a positive size");
}

void Canvas::blend(int x, int y, const Rgba& colour, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // The weight is the paint's alpha times the coverage; a weight of zero leaves the pixel
  // untouched.
  const float w = std::clamp(colour.a * coverage, 0.0f, 1.0f);
  if (w <= 0.0f) return;
  // Straight (not premultiplied) alpha, so painting on a transparent layer
  // keeps the paint's own colour at soft edges.
  Rgba& p = at(x, y);
  // The over operator: the new alpha is w plus the part of the old alpha that shows through, so w
  // 0.5 over alpha 0.5 gives 0.5 + 0.25 = 0.75.
  const float under = p.a * (1.0f - w);
  const float out = w + under;
  // A fully transparent result keeps its old colour instead of dividing by zero.
  if (out > 0.0f) {
    p.r = (colour.r * w + p.r * under) / out;
    p.g = (colour.g * w + p.g * under) / out;
    p.b = (colour.b * w + p.b * under) / out;
  }
  p.a = out;
}

void Canvas::fillContours(const std::vector<Contour>& contours, const Rgba& colour) {
  float minY = 1e30f;
  float maxY = -1e30f;
  float minX = 1e30f;
  float maxX = -1e30f;
  for (const Contour& c : contours)
    for (const Point2& p : c) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
  // The shape's bounding box clipped to the canvas; a shape wholly outside leaves it empty and
  // returns below.
  const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
  const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(maxX)));
  if (y0 > y1 || x0 > x1) return;

  const int spanWidth = x1 - x0 + 1;
  std::vector<float> coverage(static_cast<size_t>(spanWidth));
  std::vector<Crossing> crossings;
  constexpr float kSubWeight = 1.0f / static_cast<float>(kSubRows);

  for (int y = y0; y <= y1; ++y) {
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    for (int s = 0; s < kSubRows; ++s) {
      // Samples at sub-row centres: row 10 is probed at 10.125, 10.375, 10.625 and 10.875.
      const float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * kSubWeight;
      crossings.clear();
      for (const Contour& c : contours) {
        const size_t n = c.size();
        for (size_t i = 0; i < n; ++i) {
          const Point2& a = c[i];
          const Point2& b = c[(i + 1) % n];
          // Skips edges that do not straddle the sub-row; the half-open test counts a vertex lying
          // exactly on it once and skips horizontal edges.
          if ((a.y <= sy) == (b.y <= sy)) continue;
          const float t = (sy - a.y) / (b.y - a.y);
          crossings.push_back({a.x + (b.x - a.x) * t, b.y > a.y ? 1 : -1});
        }
      }
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
      // Non-zero rule: a span between two crossings is inside while the running sum is not zero,
      // so an inner contour running the other way cuts a hole.
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].direction;
        if (winding == 0) continue;
        // Span [xa, xb) is inside: add its exact horizontal coverage.
        const float xa = std::clamp(crossings[i].x, static_cast<float>(x0), static_cast<float>(x1 + 1));
        const float xb = std::clamp(crossings[i + 1].x, static_cast<float>(x0), static_cast<float>(x1 + 1));
        if (xb <= xa) continue;
        const int pa = static_cast<int>(std::floor(xa));
        const int pb = static_cast<int>(std::floor(xb));
        // A span within one pixel adds its length: 3.2 to 3.7 adds 0.5 * 0.25 = 0.125 to pixel 3.
        if (pa == pb) {
          coverage[static_cast<size_t>(pa - x0)] += (xb - xa) * kSubWeight;
          continue;
        }
        coverage[static_cast<size_t>(pa - x0)] += (static_cast<float>(pa + 1) - xa) * kSubWeight;
        for (int px = pa + 1; px < pb; ++px) coverage[static_cast<size_t>(px - x0)] += kSubWeight;
        // xb can be clamped to x1 + 1, a pixel past the coverage buffer, so the right partial
        // pixel is added only when it lies inside.
        if (pb <= x1) coverage[static_cast<size_t>(pb - x0)] += (xb - static_cast<float>(pb)) * kSubWeight;
      }
    }
    for (int x = x0; x <= x1; ++x) blend(x, y, colour, std::min(1.0f, coverage[static_cast<size_t>(x - x0)]));
  }
}

// A negative inner radius makes the inner ramp 1 everywhere, so the ring fills right to the
// centre.
void Canvas::fillDisc(Point2 centre, float radius, const Rgba& colour) { fillRing(centre, -1.0f, radius, colour); }

void Canvas::fillRing(Point2 centre, float innerRadius, float outerRadius, const Rgba& colour) {
  // Scans the box around the outer circle, with one pixel of margin for the edge ramp.
  const int x0 = std::max(0, static_cast<int>(std::floor(centre.x - outerRadius - 1)));
  const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(centre.x + outerRadius + 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(centre.y - outerRadius - 1)));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(centre.y + outerRadius + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - centre.x, static_cast<float>(y) + 0.5f - centre.y);
      // Analytic edge coverage: one pixel wide ramp across each circle.
      const float outer = std::clamp(outerRadius - d + 0.5f, 0.0f, 1.0f);
      const float inner = std::clamp(d - innerRadius + 0.5f, 0.0f, 1.0f);
      blend(x, y, colour, std::min(outer, inner));
    }
}

void Canvas::strokeLine(Point2 from, Point2 to, float width, const Rgba& colour) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float len = std::hypot(dx, dy);
  if (len <= 0.0f) return;
  // The normal scaled to half the width, so the rectangle is centred on the segment; a zero-length
  // line has returned above.
  const float nx = -dy / len * width * 0.5f;
  const float ny = dx / len * width * 0.5f;
  fillPolygon({{from.x + nx, from.y + ny}, {to.x + nx, to.y + ny}, {to.x - nx, to.y - ny}, {from.x - nx, from.y - ny}},
              colour);
}

void Canvas::blur(int radius) {
  if (radius <= 0) return;
  // Three box passes in a row approximate a Gaussian blur.
  constexpr int kPasses = 3;
  for (int pass = 0; pass < kPasses; ++pass) boxBlurRows(pixels_, width_, height_, radius);
  // Columns are blurred as the rows of a transposed copy, which is then swapped back.
  std::vector<Rgba> t = transposed(pixels_, width_, height_);
  for (int pass = 0; pass < kPasses; ++pass) boxBlurRows(t, height_, width_, radius);
  pixels_ = transposed(t, height_, width_);
}

void Canvas::composite(const Canvas& layer) {
  if (layer.width_ != width_ || layer.height_ != height_) throw std::invalid_argument("layer size differs");
  // Blends each layer pixel over this canvas at full coverage, so the layer's own alpha is the
  // weight.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) blend(x, y, layer.at(x, y), 1.0f);
}

void Canvas::addGlow(const Canvas& layer, const Rgba& tint) {
  if (layer.width_ != width_ || layer.height_ != height_) throw std::invalid_argument("layer size differs");
  for (size_t i = 0; i < pixels_.size(); ++i) {
    // Adds the tint weighted by the layer's alpha and the tint's alpha, with no clamping; this
    // canvas's alpha stays as it is.
    const float w = layer.pixels_[i].a * tint.a;
    pixels_[i].r += tint.r * w;
    pixels_[i].g += tint.g * w;
    pixels_[i].b += tint.b * w;
  }
}

}  // namespace content
