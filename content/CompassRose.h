#pragma once
// The show's emblem: a compass rose of sixteen points, each point a kite split
// along its ridge into a lit and a shaded half, inside two rings of ticks.

#include "content/Canvas.h"

namespace content {

class Font;

struct CompassRoseStyle {
  Rgba light;       // lit half of the points
  Rgba shade;       // shaded half of the points
  Rgba ring;        // rings and ticks
  Rgba letters;     // N, E, S, W (not drawn without a font)
  float rotation = 0.0f;  // degrees, clockwise
};

// Draws the rose centred on 'centre' with the given outer radius (pixels).
void drawCompassRose(Canvas& canvas, Point2 centre, float radius, const CompassRoseStyle& style,
                     const Font* letterFont = nullptr);

}  // namespace content
