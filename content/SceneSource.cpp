/*
 * Builds each named scene's LightWave sources and provides the baking and shape helpers the scene
 * builders share. bakeObject turns a triangle mesh into an object whose lighting sits in a vertex
 * colour map. It sums smooth normals, shades every triangle corner, and merges corners that agree
 * in point, colour and texture coordinates into one output point. Only after that does snapToGrid
 * move positions and coordinates onto the stored grid. The box and cylinder makers, transformed,
 * setCameras, aimAt and lookFrom give the scene builders meshes and camera keys.
 */
#include "content/SceneSource.h"

#include "content/StoredGrid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>

namespace content {

namespace {

// Vertex colours are rounded to this many steps per unit before corners
// are merged, so corners that look the same share a point.
constexpr float kColourSteps = 1024.0f;
// Each surface refers to both maps by these names, so a map and its surfaces only stay linked
// while both use the same constant.
constexpr const char* kColourMapName = "Eclairage";
constexpr const char* kUvMapName = "Plan";

Vector3 faceNormal(const Mesh& mesh, const Triangle& t) {
  const Vector3& a = mesh.points[t[0]];
  return cross(mesh.points[t[1]] - a, mesh.points[t[2]] - a);
}

// The ambient share follows the normal's height: straight up (n.y = 1) gets the full ambient,
// straight down gets groundShare of it. Point lights fade with the square of what is left of their
// range: at distance 5 with range 10, left = 0.5 and fade = 0.25. With glow 0.3 each channel is
// colour × (light × 0.7 + 0.3), capped at 1.
Vector3 shade(const Vector3& p, const Vector3& n, const BakeSurface& s, const BakeLighting& lighting) {
  // Sky above, ground below: the ambient light fades towards the floor.
  const float sky = 0.5f * (1.0f + n.y);
  const float ambientShare = lighting.groundShare + (1.0f - lighting.groundShare) * sky;
  Vector3 light = lighting.ambient * ambientShare;
  for (const BakeLight& l : lighting.lights) {
    Vector3 towards = l.distant ? normalize(l.position) : l.position - p;
    float fade = 1.0f;
    if (!l.distant) {
      const float distance = towards.length();
      // A point light sitting exactly on the corner has no direction, so it adds nothing instead
      // of dividing by zero.
      if (distance <= 0.0f) continue;
      towards = towards / distance;
      const float left = std::max(0.0f, 1.0f - distance / l.range);
      fade = left * left;
    }
    float facing = dot(n, towards);
    if (s.bothSides) facing = std::abs(facing);
    light += l.colour * (std::max(0.0f, facing) * fade);
  }
  const float lit = 1.0f - s.glow;
  Vector3 c{s.colour.x * (light.x * lit + s.glow), s.colour.y * (light.y * lit + s.glow),
            s.colour.z * (light.z * lit + s.glow)};
  return {std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f)};
}

// Projects along the normal's largest component, with ties going to y first and then x. An upward
// normal (0, 1, 0) with tile 2 maps point (4, 0, 6) to (2, 3).
Vector2 projectUv(const Vector3& p, const Vector3& n, float tile) {
  const float ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
  if (ay >= ax && ay >= az) return {p.x / tile, p.z / tile};
  if (ax >= az) return {p.z / tile, p.y / tile};
  return {p.x / tile, p.y / tile};
}

// Rounds to the nearest 1/1024, e.g. 0.50003 × 1024 = 512.03 rounds to 512, giving 0.5. Near-equal
// shades then compare equal in the corner key.
float rounded(float v) { return std::round(v * kColourSteps) / kColourSteps; }

// Puts the object's positions and texture coordinates on the scene file's
// grid (content/StoredGrid.h), as the object reader will hand them over: the
// points as they are, a textured corner's coordinates as (u, 1 - v), an
// untextured corner's as (0, 0).
void snapToGrid(LwoObject& o, const std::vector<BakeSurface>& surfaces) {
  // Each axis is snapped as one column over all points, then written back by index.
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<float> column;
    for (const Vector3& p : o.points) column.push_back(component(p, axis));
    snapToStoredGrid(column);
    for (size_t i = 0; i < o.points.size(); ++i) component(o.points[i], axis) = column[i];
  }
  if (o.uvMaps.empty()) return;
  // uv has one entry per point, because bakeObject pushes points and coordinates together, so
  // point indices address both vectors. The (0, 0) added for untextured polygons is snapped with
  // the columns, but no corner takes its result back, since owners lists only textured points.
  std::vector<uint8_t> textured(o.points.size(), 0);
  bool plain = false;
  for (const LwoPolygon& polygon : o.polygons) {
    const bool hasTexture = surfaces[polygon.surface].texture.has_value();
    plain = plain || !hasTexture;
    if (hasTexture)
      for (uint32_t p : polygon.points) textured[p] = 1;
  }
  std::vector<Vector2>& uv = o.uvMaps[0].uv;
  std::vector<float> us, vs;
  std::vector<size_t> owners;
  for (size_t i = 0; i < uv.size(); ++i)
    if (textured[i]) {
      us.push_back(uv[i].u);
      // v is snapped as 1 - v, the form the reader hands over, and turned back at the end.
      vs.push_back(1.0f - uv[i].v);
      owners.push_back(i);
    }
  if (plain) {
    us.push_back(0.0f);
    vs.push_back(0.0f);
  }
  snapToStoredGrid(us);
  // Only coordinates t that some v gives exactly as 1 - v.
  snapToStoredGrid(vs, [](float t) { return 1.0f - (1.0f - t) == t; });
  for (size_t k = 0; k < owners.size(); ++k) uv[owners[k]] = {us[k], 1.0f - vs[k]};
}

}  // namespace

std::vector<std::string> sceneNames() { return {"mosquee", "cubes", "metaballs", "Artifice", "fin2"}; }

// Each accepted name is one returned by sceneNames.
SceneSource buildSceneSource(const std::string& name) {
  if (name == "mosquee") return buildMosque();
  if (name == "cubes") return buildCubes();
  if (name == "metaballs") return buildMetaballs();
  if (name == "Artifice") return buildFireworks();
  if (name == "fin2") return buildFinale();
  throw std::invalid_argument("no scene named " + name);
}

BakeSurface bakeSurface(std::string name, const Vector3& colour, float glow, bool smooth, bool bothSides,
                        std::optional<BakeTexture> texture) {
  BakeSurface s;
  s.name = std::move(name);
  s.colour = colour;
  s.glow = glow;
  s.smooth = smooth;
  s.bothSides = bothSides;
  s.texture = std::move(texture);
  return s;
}

// pointNormals is keyed by point and surface, so a point shared by two surfaces gets a separate
// smoothed normal for each.
LwoObject bakeObject(const Mesh& mesh, const std::vector<BakeSurface>& surfaces, const BakeLighting& lighting,
                     const std::vector<Vector3>* tint) {
  if (tint && tint->size() != mesh.points.size()) throw std::invalid_argument("one tint per point");
  // Area-weighted normals per point and surface, for the smooth surfaces.
  std::map<std::pair<uint32_t, uint16_t>, Vector3> pointNormals;
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const uint16_t s = mesh.surfaces[i];
    // Only this first loop checks the surface index; the corner loop below relies on it having
    // passed for every triangle.
    if (s >= surfaces.size()) throw std::invalid_argument("triangle surface out of range");
    if (!surfaces[s].smooth) continue;
    const Vector3 n = faceNormal(mesh, mesh.triangles[i]);
    for (uint32_t p : mesh.triangles[i]) pointNormals[{p, s}] += n;
  }

  bool textured = false;
  for (const BakeSurface& s : surfaces) textured = textured || s.texture.has_value();

  LwoObject o;
  LwoColourMap colours;
  colours.name = kColourMapName;
  LwoUvMap uvs;
  uvs.name = kUvMapName;
  using CornerKey = std::tuple<uint32_t, float, float, float, float, float>;
  std::map<CornerKey, uint32_t> corners;
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const Triangle& t = mesh.triangles[i];
    const uint16_t s = mesh.surfaces[i];
    const BakeSurface& surface = surfaces[s];
    const Vector3 face = normalize(faceNormal(mesh, t));
    LwoPolygon polygon;
    polygon.surface = s;
    for (uint32_t p : t) {
      // The entry exists for every point of a smooth surface, because the first loop visited all
      // its triangles.
      const Vector3 n = surface.smooth ? normalize(pointNormals[{p, s}]) : face;
      Vector3 c = shade(mesh.points[p], n, surface, lighting);
      if (tint) {
        const Vector3& k = (*tint)[p];
        c = {std::min(1.0f, c.x * k.x), std::min(1.0f, c.y * k.y), std::min(1.0f, c.z * k.z)};
      }
      c = {rounded(c.x), rounded(c.y), rounded(c.z)};
      Vector2 uv{0, 0};
      // The face normal is used even on smooth surfaces, so all three corners of a triangle share
      // one projection.
      if (surface.texture) uv = projectUv(mesh.points[p], face, surface.texture->tile);
      const CornerKey key{p, c.x, c.y, c.z, uv.u, uv.v};
      // When the key is already present, emplace leaves the map unchanged and the corner reuses
      // the earlier point.
      auto [it, added] = corners.emplace(key, static_cast<uint32_t>(o.points.size()));
      if (added) {
        o.points.push_back(mesh.points[p]);
        colours.rgba.push_back({c.x, c.y, c.z, 1.0f});
        uvs.uv.push_back(uv);
      }
      polygon.points.push_back(it->second);
    }
    o.polygons.push_back(std::move(polygon));
  }
  for (const BakeSurface& s : surfaces) {
    LwoSurface out;
    out.name = s.name;
    out.colour = s.colour;
    out.sidedness = s.bothSides ? 3 : 1;
    out.vertexColourMap = kColourMapName;
    if (s.texture) {
      LwoImageMap map;
      map.image = s.texture->image;
      map.projection = LwoProjection::UV;
      map.uvMap = kUvMapName;
      out.colourTexture = map;
    }
    o.surfaces.push_back(std::move(out));
  }
  o.colourMaps.push_back(std::move(colours));
  // Without a textured surface no UV map is written, and snapToGrid then returns after snapping
  // the positions.
  if (textured) o.uvMaps.push_back(std::move(uvs));
  snapToGrid(o, surfaces);
  return o;
}

// Bits 0, 1 and 2 of i choose high or low for x, y and z; i = 5 gives (high.x, low.y, high.z).
Mesh makeBox(const Vector3& low, const Vector3& high) {
  Mesh m;
  for (int i = 0; i < 8; ++i)
    m.addPoint({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
  // Each face's corners in order round it; orientOutward settles the winding.
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) m.addQuad(f[0], f[1], f[2], f[3]);
  m.orientOutward();
  // A box's faces all wind the same way round, so one flip fixed them all.
  return m;
}

// Points 0 and 1 are the cap centres; rim point pairs follow, with the bottom at 2 + 2i and the
// top at 3 + 2i. The modulo joins the last side to the first.
Mesh makeCylinder(const Vector3& base, float radius, float height, int sides) {
  Mesh m;
  const uint32_t bottom = m.addPoint(base);
  const uint32_t top = m.addPoint(base + Vector3(0, height, 0));
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    const Vector3 r{radius * std::cos(a), 0, radius * std::sin(a)};
    m.addPoint(base + r);
    m.addPoint(base + r + Vector3(0, height, 0));
  }
  for (int i = 0; i < sides; ++i) {
    const uint32_t b0 = 2 + 2 * static_cast<uint32_t>(i), t0 = b0 + 1;
    const uint32_t b1 = 2 + 2 * static_cast<uint32_t>((i + 1) % sides), t1 = b1 + 1;
    m.addQuad(b0, t0, t1, b1);
    m.addTriangle(bottom, b0, b1);
    m.addTriangle(top, t1, t0);
  }
  m.orientOutward();
  return m;
}

// Scales about the origin before adding the offset.
Mesh transformed(const Mesh& mesh, const Vector3& offset, float scale) {
  Mesh m = mesh;
  for (Vector3& p : m.points) p = p * scale + offset;
  return m;
}

// All cameras are checked before any are assigned. byIndex {A, B, C} is stored as {C, B, A}.
void setCameras(LwsScene& scene, std::vector<LwsCamera> byIndex) {
  for (const LwsCamera& c : byIndex)
    if (c.parent) throw std::invalid_argument("setCameras numbers unparented cameras only");
  scene.cameras.assign(std::make_move_iterator(byIndex.rbegin()), std::make_move_iterator(byIndex.rend()));
}

// From (-10, 15, -12) towards the origin, d = (10, -15, 12). The heading is atan2(10, 12) ≈ 0.69,
// and the pitch is -atan2(-15, 15.62) ≈ +0.77, which looks down.
Vector3 aimAt(const Vector3& from, const Vector3& to) {
  const Vector3 d = to - from;
  // A positive heading swings the view from +z towards +x, a positive pitch
  // from +z towards -y.
  const float heading = std::atan2(d.x, d.z);
  const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  return {heading, pitch, 0.0f};
}

// Both keys share one time, so the view at that moment depends only on eye and target.
void lookFrom(LwsMotion& motion, float time, const Vector3& eye, const Vector3& target) {
  motion.position(time, eye);
  motion.rotation(time, aimAt(eye, target));
}

}  // namespace content
