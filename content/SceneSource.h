#pragma once
// The LightWave sources of one of the show's scene files: the scene, its
// objects and its texture pictures, all made by code. The content build
// writes them under "demo-src/<scene>/" and converts the scene into
// "demo/<scene>.krv" with the engine's own converter.
//
// The engine draws scene materials unlit (a flat colour, a texture, vertex
// colours), so the objects carry their lighting baked into a vertex colour
// map: bakeObject shades every corner from a few lights at build time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/Canvas.h"
#include "content/LwoWriter.h"
#include "content/LwsWriter.h"
#include "content/Mesh.h"

namespace content {

// The sources of one scene "<name>": the scene is "<name>.lws", the result
// "demo/<name>.krv".
struct SceneSource {
  LwsScene scene;
  std::vector<std::pair<std::string, LwoObject>> objects;                 // file name, object
  std::vector<std::pair<std::string, std::function<Canvas()>>> pictures;  // file name (lower case .jpg), painter
};

// The folder, under the output folder, that holds the scene sources.
constexpr const char* kSceneSourcePrefix = "demo-src/";

// The five scenes of the show, by name.
std::vector<std::string> sceneNames();
// The sources of scene `name`; throws std::invalid_argument for another name.
SceneSource buildSceneSource(const std::string& name);

SceneSource buildMosque();
SceneSource buildCubes();
SceneSource buildMetaballs();
SceneSource buildFireworks();
SceneSource buildFinale();

// --- Baked lighting ---------------------------------------------------------------

struct BakeLight {
  Vector3 position;        // metres; for a distant light, the direction the light comes from
  Vector3 colour{1, 1, 1};
  bool distant = true;
  float range = 10.0f;     // metres, where a point light has faded to nothing
};

struct BakeLighting {
  Vector3 ambient{0.25f, 0.25f, 0.25f};
  // Light from below is this share of the ambient (the sky is above).
  float groundShare = 0.6f;
  std::vector<BakeLight> lights;
};

// How a surface's texture coordinates are made: each triangle is projected
// along its normal's main axis, `tile` metres to one repeat of the picture.
struct BakeTexture {
  std::string image;  // picture file name
  float tile = 1.0f;  // metres
};

struct BakeSurface {
  std::string name;
  Vector3 colour{0.8f, 0.8f, 0.8f};
  bool smooth = false;    // shade with vertex normals instead of face normals
  float glow = 0.0f;      // share of the colour that shines without light
  bool bothSides = false;
  std::optional<BakeTexture> texture;
};

// A surface of the given colour; `glow` and the flags as in BakeSurface.
BakeSurface bakeSurface(std::string name, const Vector3& colour, float glow = 0.0f, bool smooth = false,
                        bool bothSides = false, std::optional<BakeTexture> texture = std::nullopt);

// The object of `mesh` with one LightWave surface per entry of `surfaces`,
// its corners coloured by `lighting` (times each corner's `tint`, when given
// per point of the mesh).
LwoObject bakeObject(const Mesh& mesh, const std::vector<BakeSurface>& surfaces, const BakeLighting& lighting,
                     const std::vector<Vector3>* tint = nullptr);

// --- Shapes --------------------------------------------------------------------------

// A box between two corners, faces out.
Mesh makeBox(const Vector3& low, const Vector3& high);
// A cylinder along y from y0 to y1, faces out.
Mesh makeCylinder(const Vector3& base, float radius, float height, int sides);
// The same mesh moved by `offset` (and scaled by `scale` about the origin first).
Mesh transformed(const Mesh& mesh, const Vector3& offset, float scale = 1.0f);

// Sets the scene's cameras so that the scene file numbers them as in
// `byIndex`: a scene file lists the top-level items in the reverse order of
// the LightWave file (each new child goes first), and numbers its cameras as
// it meets them, so unparented cameras are written last first.
void setCameras(LwsScene& scene, std::vector<LwsCamera> byIndex);

// Heading and pitch (radians, bank 0) that turn an item at `from` to look at `to`.
Vector3 aimAt(const Vector3& from, const Vector3& to);
// A key at `time` on every position and rotation channel of `motion`: at
// `eye`, looking at `target`.
void lookFrom(LwsMotion& motion, float time, const Vector3& eye, const Vector3& target);
// Component `axis` (0 x, 1 y, 2 z) of `v`.
inline float component(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline float& component(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace content
