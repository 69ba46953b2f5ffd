#pragma once
// A LightWave surface as the object reader collects it, and its image-map
// texture layers. The converter turns each into a scene material.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"

namespace LW {

// Projection codes of a texture layer.
enum Projection : int {
  kProjectionUnknown = -1,  // a code the reader does not know
  kProjectionPlanar = 0,
  kProjectionCylindrical = 1,
  kProjectionSpherical = 2,
  kProjectionCubic = 3,
  kProjectionUV = 5,
};

// Axis codes of a texture layer: the file's value + 1; 0 when the block has
// no axis (maps like Z).
enum Axis : int { kAxisNone = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3 };

// Wrap codes, as in the file.
enum Wrap : int { kWrapReset = 0, kWrapRepeat = 1, kWrapMirror = 2, kWrapEdge = 3 };

// One image-map texture block of a surface.
class TextureLayer {
 public:
  Vector3 size{1.0f, 1.0f, 1.0f};
  Vector3 centre{0.0f, 0.0f, 0.0f};
  // (pitch, heading, bank) of the block's rotation: the projection turns
  // with it as an item does, so points are mapped through its inverse.
  Vector3 rotation{0.0f, 0.0f, 0.0f};  // degrees
  bool worldCoordinates = false;
  std::string uvMapName;          // the UV map of a UV projection
  std::string imageFileName;      // from the clip the block names; "" when none
  int projection = kProjectionPlanar;
  int axis = kAxisNone;
  int widthWrap = kWrapRepeat;
  int heightWrap = kWrapRepeat;
  bool enabled = true;
  int blending = 7;               // the opacity type of the block
  float widthTiling = 1.0f;
  float heightTiling = 1.0f;
  uint32_t channel = 0;           // ID4 of the channel ("COLR", "DIFF", "TRAN"); 0 = none
};

class Surface {
 public:
  virtual ~Surface();

  std::string name;  // the key: object file name + "::" + surface name
  std::vector<std::unique_ptr<TextureLayer>> colourLayers;        // owned
  std::vector<std::unique_ptr<TextureLayer>> diffuseLayers;       // owned
  std::vector<std::unique_ptr<TextureLayer>> transparencyLayers;  // owned
  Vector3 colour{0.0f, 0.0f, 0.0f};  // red, green, blue 0..1
  float diffuse = 0.0f;
  float luminosity = 0.0f;
  float specular = 0.0f;
  float reflection = 0.0f;
  float transparency = 0.0f;
  float translucency = 0.0f;
  float glossinessExponent = 64.0f;  // 2 to the power (10 x the file's glossiness + 2)
  float sharpness = 0.0f;
  float bump = 1.0f;
  float smoothingAngle = 0.0f;  // radians
  int reflectionOptions = 0;
  int sidedness = 1;            // 1 front, 3 both sides
  std::string vertexColourMapName;
  float vertexColourIntensity = 1.0f;
  float additiveTransparency = 0.0f;
};

}  // namespace LW
