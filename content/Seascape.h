#pragma once
// The sea under a sky with wind-streaked clouds and a sun, the backdrop of
// most of the show's pictures. One style per time of day.

#include <cstdint>

#include "content/Canvas.h"

namespace content {

struct SeascapeStyle {
  float horizon = 0.8f;        // horizon height, fraction of the picture height from the top
  Rgba zenith;                 // sky colour at the top
  Rgba skyHorizon;             // sky colour at the horizon
  Rgba seaFar;                 // sea colour at the horizon
  Rgba seaNear;                // sea colour at the bottom edge
  Rgba cloudLight;             // lit side of the clouds
  Rgba cloudShade;             // shaded side of the clouds
  float cloudCover = 0.5f;     // noise threshold: lower means more cloud
  float cloudOpacity = 0.8f;   // 0..1
  Point2 sun{0.5f, 0.7f};      // fractions of width and height
  Rgba sunColour;              // glow colour, alpha as strength
  float sunSize = 0.05f;       // glow radius, fraction of the width
  float waveContrast = 0.25f;  // 0..1, brightness swing of the waves
  uint32_t seed = 1;           // noise seed
};

// Paints the whole canvas with the seascape.
void paintSeascape(Canvas& canvas, const SeascapeStyle& style);

// Darkens the corners and edges: 'strength' 0..1 at the far corners.
void vignette(Canvas& canvas, float strength);

}  // namespace content
