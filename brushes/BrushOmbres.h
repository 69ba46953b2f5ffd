#pragma once
// A centre object in its own viewport (centre channels 0, 1 in screen units,
// size channels 2, 3 as fractions of the screen), circled by up to 48 small
// objects in three rings that appear one after another from 4 s on, every
// object casting real-time shadows on every other through stencil shadow
// volumes. Rotations, orbits and light are fixed by the brush; the channels
// only place the viewport. Ignores the visible flag.

#include <memory>
#include <string>
#include <vector>

#include "show/Brush.h"

namespace krv {

class Material;
struct OmbresContext;

class BrushOmbres : public Brush {
 public:
  static constexpr int kOrbiterCount = 48;
  static constexpr int kRingSize = 16;

  BrushOmbres();
  ~BrushOmbres() override;
  void render(float localTime) override;

  // The mesh stock key of the centre object; when the stock lacks it the
  // brush draws nothing (logged).
  std::string centreMeshName;
  // Material slot s of any piece uses entry s modulo the size; empty draws no
  // object (the shadow volumes still count).
  std::vector<Material*> baseMaterials;     // not owned
  // Each small object gets one at random; when empty the brush shows no
  // small objects (logged).
  std::vector<Material*> orbitMaterials;    // not owned
  // The small objects' meshes; when empty the brush shows no small objects,
  // and a name the stock lacks leaves out the objects drawn from it (logged).
  std::vector<std::string> orbitMeshNames;  // mesh stock keys

 private:
  // Built on the first render: meshes, shadow casters, orbiters, envelopes.
  std::unique_ptr<OmbresContext> context_;  // owned, null before
};

}  // namespace krv
