#pragma once
// What the scene knows of one light: its colour and attenuation as converted
// from the modeller, whether a lens flare is drawn for it, and where it is in
// the world after the last update. The scene graph never turns these into
// OpenGL lights; the lens flares read `worldPosition`, and brushes that draw
// lit meshes set up their own light.

#include <cstdint>

#include "core/Vector.h"

struct LightParams {
  Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};  // already multiplied by the intensity; alpha 1
  float constantAttenuation = 1.0f;
  float linearAttenuation = 0.0f;     // per world unit
  float quadraticAttenuation = 0.0f;  // per squared world unit
  float spotCutoff = 180.0f;          // degrees; 180 = not a spot
  uint8_t hasFlare = 0;               // the scene draws a lens flare for this light
  uint8_t directional = 0;            // 1 for a distant light
  Vector3 worldPosition;              // computed by each update
  Vector3 worldTarget;                // computed by each update: one unit along the light's local +Z
  // Stored and restored with the light; nothing in the scene graph reads it.
  uint8_t flag = 1;
};
