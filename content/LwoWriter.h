#pragma once
// Writes LightWave 6 object files (IFF FORM of type LWO2) of one or more layers, with
// only what the engine's object reader takes in: surface tags, points,
// polygons of type FACE, surface assignments, per-point UV and colour maps,
// still-image clips and surfaces with colour, diffuse, specular, sidedness,
// a vertex colour map and image-map texture blocks. Every chunk has an even
// length by construction (the reader does not skip pad bytes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/Bytes.h"
#include "core/Vector.h"

namespace content {

// Projection codes of an image-map texture block.
enum class LwoProjection : uint16_t { Planar = 0, Cylindrical = 1, Spherical = 2, Cubic = 3, UV = 5 };
// Axis codes of a texture block.
enum class LwoAxis : uint16_t { X = 0, Y = 1, Z = 2 };

struct LwoImageMap {
  std::string image;  // picture file name, written as a still-image clip
  LwoProjection projection = LwoProjection::Planar;
  LwoAxis axis = LwoAxis::Z;
  Vector3 centre{0, 0, 0};
  Vector3 size{1, 1, 1};
  std::string uvMap;  // name of the UV map, for the UV projection
};

struct LwoSurface {
  std::string name;
  Vector3 colour{0.8f, 0.8f, 0.8f};  // red, green, blue, 0..1
  float diffuse = 1.0f;              // 0..1
  float specular = 0.0f;             // 0..1
  uint16_t sidedness = 1;            // 1 front only, 3 both sides
  std::string vertexColourMap;       // name of an RGB or RGBA map, or empty
  std::optional<LwoImageMap> colourTexture;
};

struct LwoPolygon {
  std::vector<uint32_t> points;  // point indices, in LightWave's front-face order
  uint16_t surface = 0;          // index into the object's surfaces
};

struct LwoUvMap {
  std::string name;
  std::vector<Vector2> uv;  // one per point
};

struct LwoColourMap {
  std::string name;
  bool withAlpha = false;     // RGBA when set, RGB otherwise
  std::vector<Vector4> rgba;  // one per point, components 0..1
};

// A further layer of an object: its own points (numbered from 0) and
// polygons, no vertex maps.
struct LwoLayer {
  std::string name;
  Vector3 pivot{0, 0, 0};  // the centre the layer turns about
  int parent = -1;         // the parent layer's number (the object's own layer is 0); -1 = none
  bool hidden = false;
  std::vector<Vector3> points;
  std::vector<LwoPolygon> polygons;
};

struct LwoObject {
  std::vector<Vector3> points;
  std::vector<LwoPolygon> polygons;
  std::vector<LwoSurface> surfaces;
  std::vector<LwoUvMap> uvMaps;
  std::vector<LwoColourMap> colourMaps;
  std::vector<LwoLayer> moreLayers;  // layers 1, 2, ... after the object's own layer 0
};

// The file's bytes. Throws std::invalid_argument on an inconsistent object
// (an index out of range, a map of the wrong size, an unknown map name).
Bytes writeLwo(const LwoObject& object);

}  // namespace content
