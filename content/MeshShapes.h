#pragma once
// Closed solids the objects are made of. Every shape comes out closed and
// facing outwards (see Mesh.h); lengths are in LightWave units (metres).

#include <vector>

#include "content/Mesh.h"

namespace content {

// A tube of 'radius' with 'sides' sides swept along a closed curve given by
// its points in order. Frames are rotation-minimising, with the twist left
// over after one turn spread evenly along the curve so that the tube closes.
Mesh makeClosedTube(const std::vector<Vector3>& curve, float radius, int sides);

// A torus around the z axis in the plane z = 0.
Mesh makeTorus(float majorRadius, float minorRadius, int segments, int sides);

// A sphere from a subdivided icosahedron.
Mesh makeIcosphere(float radius, int subdivisions);

// A compass star in the plane z = 0: 'lengths' gives the tip distance of each
// point in turn (clockwise from +y), with valleys at 'valleyRadius' between
// them. The outline is extruded to +/- 'halfThickness' and each face rises to
// an apex 'ridgeHeight' higher at the centre, so every point has a ridge.
// Facets left of a ridge get surface 0, right of it surface 1, the rim sides 2.
Mesh makeStarSolid(const std::vector<float>& lengths, float valleyRadius, float halfThickness, float ridgeHeight);

// A double pyramid: a ring of 'sides' points of 'radius' at y = 0, an apex at
// y = top and one at y = bottom (negative).
Mesh makeBipyramid(float radius, float top, float bottom, int sides);

// The prism swept by a flat convex outline moving along 'direction' until it
// crosses the plane y = floorY: the volume a beam of parallel light fills
// after a window. Every outline point must lie above floorY and the direction
// must point downwards.
Mesh makeLightShaft(const std::vector<Vector3>& outline, const Vector3& direction, float floorY);

}  // namespace content
