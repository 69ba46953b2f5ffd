/*
 * Converts meshes into LWO objects and lists object paths with the function that builds each one.
 * toLwo copies the points and turns each triangle into a three-point polygon tagged with that
 * triangle's surface. objectEntries pairs every path with a builder callable and the flag true.
 */
#include "content/Objects.h"

namespace content {

LwoObject toLwo(const Mesh& mesh, std::vector<LwoSurface> surfaces) {
  LwoObject o;
  o.points = mesh.points;
  o.surfaces = std::move(surfaces);
  o.polygons.reserve(mesh.triangles.size());
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const Triangle& t = mesh.triangles[i];
    // mesh.surfaces is indexed by triangle, so it needs an entry for every triangle.
    o.polygons.push_back({{t[0], t[1], t[2]}, mesh.surfaces[i]});
  }
  return o;
}

std::vector<ObjectEntry> objectEntries() {
  std::vector<ObjectEntry> entries;
  entries.push_back({kIntroObjectPath, buildIntroKnot, true});
  entries.push_back({"demo/ombres/krv.lwo", buildEmblem, true});
  for (int i = 1; i <= 3; ++i)
    entries.push_back({"demo/ombres/" + std::to_string(i) + ".lwo", [i] { return buildOrbiter(i); }, true});
  struct ShaftFile {
    const char* name;
    LightShaft shaft;
    bool mirrored;
  };
  const ShaftFile shafts[] = {
      {"volum1OK2.lwo", LightShaft::Window1, false}, {"volum1OK2sym.lwo", LightShaft::Window1, true},
      {"volum2OK.lwo", LightShaft::Window2, false},  {"volum2OKsym.lwo", LightShaft::Window2, true},
      {"volum3OK.lwo", LightShaft::Window3, false},  {"volum3OKsym.lwo", LightShaft::Window3, true},
      {"volumPlaf.lwo", LightShaft::Ceiling, false}, {"volumPlaf-sym.lwo", LightShaft::Ceiling, true},
  };
  for (const ShaftFile& f : shafts)
    entries.push_back({std::string("demo/Mosquee/") + f.name,
                       [f] { return buildLightShaft(f.shaft, f.mirrored); }, true});
  return entries;
}

}  // namespace content
