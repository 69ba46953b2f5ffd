#pragma once
// A floating-point RGBA picture that the picture generators paint on: per-pixel
// shaders, anti-aliased polygons, discs, rings and lines, blur and layer
// compositing. Coordinates are in pixels, x to the right and y downwards, the
// top-left pixel covering [0, 1) x [0, 1). Colour components run from 0 to 1.

#include <cstddef>
#include <vector>

namespace content {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
};

// Linear blend from a (t = 0) to b (t = 1) of every component.
Rgba mix(const Rgba& a, const Rgba& b, float t);
// The colour with its alpha replaced.
Rgba withAlpha(const Rgba& c, float a);
// Brightness used when a colour picture is turned into an 8-bit one.
float luminance(const Rgba& c);

using Contour = std::vector<Point2>;

class Canvas {
 public:
  Canvas(int width, int height, const Rgba& fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Rgba& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
  const Rgba& at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

  // Replaces every pixel by shader(x, y, old), x and y at the pixel centre.
  template <class Shader>
  void shade(Shader shader) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        Rgba& p = at(x, y);
        p = shader(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, p);
      }
  }

  // Paints colour over the pixel with weight colour.a x coverage (source over).
  void blend(int x, int y, const Rgba& colour, float coverage);

  // Fills the area inside the contours (non-zero winding rule, so a hole is a
  // contour running the other way), anti-aliased.
  void fillContours(const std::vector<Contour>& contours, const Rgba& colour);
  void fillPolygon(const Contour& contour, const Rgba& colour) { fillContours({contour}, colour); }
  void fillDisc(Point2 centre, float radius, const Rgba& colour);
  void fillRing(Point2 centre, float innerRadius, float outerRadius, const Rgba& colour);
  // A straight stroke of the given width (pixels) with square ends.
  void strokeLine(Point2 from, Point2 to, float width, const Rgba& colour);

  // Gaussian-like blur of every channel: three box passes of the given radius
  // (pixels). Meant for masks and glow layers, whose alpha is what counts.
  void blur(int radius);
  // Paints 'layer' (same size) over this picture, source over with the layer's alpha.
  void composite(const Canvas& layer);
  // Adds the layer's alpha times the tint's colour and alpha, for glows.
  void addGlow(const Canvas& layer, const Rgba& tint);

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

}  // namespace content
