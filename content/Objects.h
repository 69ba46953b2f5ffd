#pragma once
// The show's LightWave objects: the intro's knot, the emblem and the three
// small solids of the shadow part, and the light shafts of the mosque.

#include <functional>
#include <string>
#include <vector>

#include "content/LwoWriter.h"
#include "content/Mesh.h"

namespace content {

// Where the intro's mesh brushes find their object.
constexpr const char* kIntroObjectPath = "demo/intro/objet/noeud.lwo";

struct ObjectEntry {
  std::string path;               // under the output folder
  std::function<LwoObject()> build;
  bool closedSolid;               // every edge shared by exactly two triangles, facing out
};

std::vector<ObjectEntry> objectEntries();

// A LightWave object of the mesh's triangles with the given surfaces.
LwoObject toLwo(const Mesh& mesh, std::vector<LwoSurface> surfaces);

LwoObject buildIntroKnot();
LwoObject buildEmblem();
// The small orbiting solids, 1 to 3.
LwoObject buildOrbiter(int number);

// The mosque's light shafts: three windows in a side wall and a skylight in
// the ceiling, each in a mirrored pair.
enum class LightShaft { Window1, Window2, Window3, Ceiling };
LwoObject buildLightShaft(LightShaft shaft, bool mirrored);

}  // namespace content
