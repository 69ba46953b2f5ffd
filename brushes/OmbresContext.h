#pragma once
// What the shadow brush (krv::BrushOmbres) sets up on its first frame and
// keeps for its life: the meshes it found in the mesh stock with their
// shadow casters, the 48 small objects with their random spin, mesh and
// material, the envelopes of the centre object's rotation and of the three
// rings, and the camera fitted to the centre object's size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bounds.h"
#include "core/Matrix44.h"
#include "render/Camera.h"
#include "render/ShadowCaster.h"
#include "render/ShadowVolume.h"
#include "scene/Envelope.h"

class MeshPrimitive;

namespace krv {

class Material;

// A pseudo-random generator of 15-bit values (0 to kMax), started from the
// same seed every time so that every run of the show draws the same set-up.
class Random15 {
 public:
  static constexpr int32_t kMax = 32767;

  explicit Random15(uint32_t seed = 1) : state_(seed) {}
  int32_t next() {
    // A 32-bit linear congruential step; the low bits of such a generator
    // repeat quickly, so the value comes from the bits above them.
    state_ = state_ * 1103515245u + 12345u;
    return int32_t((state_ >> 16) & uint32_t(kMax));
  }

 private:
  uint32_t state_;
};

// One small object circling the centre.
struct OmbresOrbiter {
  float speed = 0.0f;  // degrees per second about `axis`
  Vector3 axis;        // not normalised
  int32_t meshIndex = 0;          // into OmbresContext::orbitMeshes
  Material* material = nullptr;   // not owned: one of the brush's orbit materials
  Matrix44 model;                 // object to world, this frame
  Matrix44 modelInverse;          // world to object, this frame
};

struct OmbresContext {
  static constexpr int kRingCount = 3;
  static constexpr int kRingSize = 16;
  static constexpr int kOrbiterCount = kRingCount * kRingSize;

  // Finds the meshes (a name the stock lacks leaves a null entry and is
  // logged), makes their casters, draws the orbiters (none when there is no
  // orbit mesh name or no orbit material, logged) and keys the envelopes.
  OmbresContext(const std::string& centreMeshName, const std::vector<std::string>& orbitMeshNames,
                const std::vector<Material*>& orbitMaterials);
  ~OmbresContext();

  // Places the centre object and every orbiter at time `t` (seconds): fills
  // `centre`, `centreInverse` and each orbiter's `model` and `modelInverse`.
  void place(float t);

  MeshPrimitive* centreMesh = nullptr;          // not owned: the mesh stock's; null when missing
  std::unique_ptr<ShadowCaster> centreCaster;   // owned; null when the mesh is missing
  // The centre object's size R, which fixes the camera and the lights.
  float size = 0.0f;  // world units
  std::unique_ptr<Camera> camera;  // owned; null when the centre mesh is missing

  // The centre object's rotation angles (degrees about X, Y, Z), and its
  // transform this frame.
  Envelope spinX, spinY, spinZ;
  Matrix44 centre;         // object to world
  Matrix44 centreInverse;  // world to object

  std::vector<MeshPrimitive*> orbitMeshes;                  // not owned: the stock's; null where missing
  std::vector<std::unique_ptr<ShadowCaster>> orbitCasters;  // owned; null where the mesh is missing
  std::vector<OmbresOrbiter> orbiters;                      // kOrbiterCount, or none

  // Per ring: its height above the centre and its radius.
  Envelope ringHeight[kRingCount];
  Envelope ringRadius[kRingCount];

  // Rebuilt for each object every frame; kept to reuse its memory.
  ShadowVolume volume;
};

}  // namespace krv
