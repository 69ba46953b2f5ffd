// Writes the seed corpus of scene_fuzz: scenes made by our own writer,
// together holding every stored class of the engine and every picture
// kind a texture record can carry.
//   scene_fuzz_seeds <seed directory>
// The embedded picture is a PNG file that FreeImage writes next to the
// seed directory (<seed directory>.png) and that is removed afterwards.

#include <FreeImage.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "persistence/persistent_memory.h"
#include "render/Image.h"
#include "render/ImageLoad.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"
#include "render/TextureImage.h"
#include "scene/Envelope.h"
#include "scene/KeyframeHandler.h"
#include "scene/Mat_LW.h"
#include "scene/PersistentClasses.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "tests/fuzz/StubGL.h"

namespace {

bool save(const std::string& dir, const char* name, const Scene& scene) {
  persistent_memory store;
  writeRecord(scene, store);
  if (store.writeFailed()) {
    std::fprintf(stderr, "scene_fuzz_seeds: the seed %s cannot be written\n", name);
    return false;
  }
  const std::vector<uint8_t>& bytes = store.bytes();
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// --- Animation ----------------------------------------------------------------------

// An envelope with one key of every shape and the given end behaviours.
std::unique_ptr<Envelope> everyShape(float scale, int32_t pre, int32_t post) {
  auto envelope = std::make_unique<Envelope>();
  const int32_t shapes[] = {Envelope::kShapeTCB,    Envelope::kShapeHermite, Envelope::kShapeBezier,
                            Envelope::kShapeLinear, Envelope::kShapeStepped, Envelope::kShapeBezier2D};
  float time = 0.0f;  // seconds
  for (int32_t shape : shapes) {
    Envelope::Key key;
    key.time = time;
    key.value = scale * (time - 0.5f) * (time - 0.5f);
    key.shape = shape;
    key.tension = 0.25f;
    key.continuity = -0.5f;
    key.bias = 0.5f;
    key.p[0] = -0.1f;
    key.p[1] = 0.3f;
    key.p[2] = 0.1f;
    key.p[3] = -0.3f;
    envelope->addKey(key);
    time += 0.2f;
  }
  envelope->setBehaviours(pre, post);
  return envelope;
}

std::unique_ptr<LW6KeyframeHandler> envelopeHandler(float scale) {
  return std::make_unique<LW6KeyframeHandler>(everyShape(scale, Envelope::kBehaviourRepeat, Envelope::kBehaviourOscillate),
                                              everyShape(-scale, Envelope::kBehaviourOffsetRepeat, Envelope::kBehaviourLinear),
                                              everyShape(scale * 2, Envelope::kBehaviourReset, Envelope::kBehaviourConstant));
}

// --- Mesh -----------------------------------------------------------------------------

// Two quads in material slots 0 and 1, with corner normals, colours and two
// texture coordinate channels.
std::unique_ptr<MeshPrimitive> twoQuads() {
  std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}};
  std::vector<int32_t> triangles = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(positions), triangles, {0, 0, 1, 1}, 2);
  std::vector<uint32_t> colours;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv0, uv1;
  for (size_t corner = 0; corner < triangles.size(); ++corner) {
    colours.push_back(0xff000000u | uint32_t(corner * 0x151515u));
    normals.push_back({0.0f, 0.0f, corner < 6 ? 1.0f : -1.0f});
    uv0.push_back({float(corner % 3) * 0.5f, float(corner / 3) * 0.25f});
    uv1.push_back({float(corner % 2), float(corner % 4) * 0.25f});
  }
  mesh->setCornerColours(colours);
  mesh->setCornerNormals(normals);
  mesh->setCornerTexCoords(0, uv0);
  mesh->setCornerTexCoords(1, uv1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName("plain");
  primitive->addMaterialName("layered");
  primitive->rebuild(false, 0);
  return primitive;
}

// A grid of kGridWidth x kGridHeight quads in one material slot: more
// triangles than a piece holds, so it is cut, in a record that still fits
// the fuzzer's input size.
std::unique_ptr<MeshPrimitive> grid() {
  constexpr int kGridWidth = 23;   // quads
  constexpr int kGridHeight = 22;  // quads
  static_assert(2 * kGridWidth * kGridHeight > int(MeshPrimitive::kSplitTriangleCount));
  std::vector<Vector3> positions;
  for (int y = 0; y <= kGridHeight; ++y)
    for (int x = 0; x <= kGridWidth; ++x) positions.push_back({float(x), float(y), float((x * y) % 5) * 0.1f});
  std::vector<int32_t> triangles;
  auto at = [](int x, int y) { return int32_t(y * (kGridWidth + 1) + x); };
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      for (int32_t i : {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)})
        triangles.push_back(i);
    }
  }
  auto mesh = std::make_unique<krv::RobustMesh>();
  const size_t triangleCount = triangles.size() / 3;
  mesh->setPositions(std::move(positions), std::move(triangles), std::vector<int32_t>(triangleCount, 0), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName("plain");
  primitive->rebuild(false, 0);
  return primitive;
}

// --- Textures -------------------------------------------------------------------------

std::vector<uint8_t> ramp(size_t bytes) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(i * 37 + 11);
  return out;
}

// Writes a small RGBA PNG at `path` (FreeImage stores its pixels blue first).
bool writePng(const std::string& path) {
  constexpr int kSide = 8;  // pixels
  FIBITMAP* dib = FreeImage_Allocate(kSide, kSide, 32);
  if (!dib) return false;
  for (int y = 0; y < kSide; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < kSide; ++x) {
      line[4 * x + FI_RGBA_RED] = BYTE(x * 32);
      line[4 * x + FI_RGBA_GREEN] = BYTE(y * 32);
      line[4 * x + FI_RGBA_BLUE] = 128;
      line[4 * x + FI_RGBA_ALPHA] = BYTE((x + y) % 2 ? 255 : 64);
    }
  }
  const bool ok = FreeImage_Save(FIF_PNG, dib, path.c_str(), 0) != 0;
  FreeImage_Unload(dib);
  return ok;
}

// A raw 32-bit picture blue first, a raw 24-bit picture of a size that is
// rescaled, a raw 8-bit height field made a normal map, and the PNG at
// `pngPath` embedded.
bool addTextures(Scene& scene, const std::string& pngPath) {
  std::vector<uint8_t> pixels = ramp(4 * 4 * 4);
  scene.addTexture(std::make_unique<TextureImage>(std::make_unique<Image32>(4, 4, 1, pixels.data()), 0));
  pixels = ramp(3 * 3 * 3);
  auto rescaled = std::make_unique<TextureImage>(std::make_unique<Image24>(3, 3, 0, pixels.data()), TEX_NO_MIPMAPS);
  rescaled->setWrapS(GL_CLAMP);
  scene.addTexture(std::move(rescaled));
  pixels = ramp(4 * 2);
  scene.addTexture(std::make_unique<TextureImage>(std::make_unique<Image8>(4, 2, pixels.data()), TEX_NORMAL_MAP));
  auto png = std::make_unique<Image32>(0, 0, 1);
  if (!loadImage(*png, pngPath)) return false;
  scene.addTexture(std::make_unique<TextureImage>(std::move(png), TEX_ALPHA));
  return true;
}

// --- Scenes ---------------------------------------------------------------------------

// Every stored class:
//   transform (envelopes, Euler angles from envelopes, pivot)
//     transform (quaternion, constant handlers) -> shape without primitive, camera
//     bone
//     light
//     camera
//     shape (the two-quad mesh: Surface "plain", Mat_LW "layered")
//   and under the second transform a skin of the mesh with two bones
std::unique_ptr<Scene> everything(const std::string& pngPath) {
  auto scene = std::make_unique<Scene>();
  Scene* s = scene.get();
  auto plain = std::make_unique<Surface>("plain", s);
  plain->setColour({0.25f, 0.5f, 0.75f, 1.0f});
  plain->setSidedness(kTwoSided);
  s->addMaterial(std::move(plain));
  auto layered = std::make_unique<Mat_LW>("layered", s);
  layered->layer1.texture = 3;
  layered->layer1.enabled = 1;
  layered->layer2.texture = 0;
  layered->layer2.enabled = 1;
  layered->layer2.wrapS = kWrapMirroredRepeat;
  layered->layer2.minFilter = GL_NEAREST;
  layered->vertexColours = 1;
  layered->transparency = 0.25f;
  s->addMaterial(std::move(layered));
  if (!addTextures(*s, pngPath)) return nullptr;
  s->addPrimitive(twoQuads());
  s->colourA = {0.1f, 0.2f, 0.3f, 1.0f};
  s->fogEnabled = 1;
  s->fogStart = 2.0f;
  s->fogEnd = 40.0f;
  s->fogColour = {0.7f, 0.8f, 0.9f, 1.0f};

  auto* root = new TransformNode(s);
  root->tag = 7;
  root->setPivot({0.5f, 0.5f, 0.0f});
  root->setPositionHandler(envelopeHandler(2.0f));
  root->setScaleHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(1.5f, 1.5f, 1.5f)));
  root->setRotationControler(std::make_unique<EulerAnglesRotationControler>(envelopeHandler(90.0f)));
  s->setRoot(root);

  auto* shape = new ShapeNode(s, 0);
  shape->renderFlags = RenderableNode::kRenderNoFog;
  shape->offsetMatrix.translation(0, 0.5f, 0);
  shape->attachTo(root);
  (new CameraNode(Camera({0, 0, -5}, {0.5f, 0.5f, 0}, {0, 1, 0}, 0.5f, 100.0f, 0.4f, 0.3f), s))->attachTo(root);
  LightParams light;
  light.colour = {1.0f, 0.9f, 0.8f, 1.0f};
  light.quadraticAttenuation = 0.01f;
  (new LightNode(light, {0, 3, -1}, s))->attachTo(root);
  (new BoneNode(s))->attachTo(root);
  auto* second = new TransformNode(s);
  second->setRotationControler(std::make_unique<QuaternionRotationControler>(Quaternion(0.5f, 0.5f, 0.5f, 0.5f)));
  second->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, -8)));
  second->attachTo(root);
  (new CameraNode(s))->attachTo(second);
  (new ShapeNode(s))->attachTo(second);
  // A skin over the mesh with a bone of each falloff below it.
  auto* skin = new SkinNode(s);
  skin->attachTo(second);
  skin->setSource(static_cast<MeshPrimitive*>(s->primitive(0)));
  auto* ramp = new BoneNode(s);
  ramp->skin = skin;
  ramp->restLength = 1.0f;
  ramp->limitedRange = 1;
  ramp->rangeMin = 0.1f;
  ramp->rangeMax = 2.0f;
  ramp->attachTo(skin);
  auto* power = new BoneNode(s);
  power->skin = skin;
  power->restLength = 0.5f;
  power->restAngles = {10, 20, 30};
  power->attachTo(skin);
  return scene;
}

// A scene with one material over `primitive`, a camera that sees it and no
// textures.
std::unique_ptr<Scene> meshOnly(std::unique_ptr<MeshPrimitive> primitive) {
  auto scene = std::make_unique<Scene>();
  Scene* s = scene.get();
  s->addMaterial(std::make_unique<Surface>("plain", s));
  s->addPrimitive(std::move(primitive));
  auto* root = new TransformNode(s);
  s->setRoot(root);
  (new ShapeNode(s, 0))->attachTo(root);
  (new CameraNode(Camera({0.5f, 0.5f, -30}, {0.5f, 0.5f, 0}, {0, 1, 0}, 1.0f, 100.0f, 1.0f, 0.75f), s))->attachTo(root);
  return scene;
}

// Animation alone: a transform with envelope handlers over a camera.
std::unique_ptr<Scene> animationOnly() {
  auto scene = std::make_unique<Scene>();
  Scene* s = scene.get();
  auto* root = new TransformNode(s);
  root->setPositionHandler(envelopeHandler(1.0f));
  root->setScaleHandler(envelopeHandler(0.5f));
  root->setRotationControler(std::make_unique<EulerAnglesRotationControler>(envelopeHandler(45.0f)));
  s->setRoot(root);
  (new CameraNode(s))->attachTo(root);
  return scene;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  registerPersistentClasses();
  const std::string dir = argv[1];
  const std::string pngPath = dir + ".png";
  stub_gl::install(stub_gl::Driver::kCurrent);
  FreeImage_Initialise(FALSE);
  if (!writePng(pngPath)) {
    std::fprintf(stderr, "scene_fuzz_seeds: cannot write %s\n", pngPath.c_str());
    return 1;
  }
  bool ok = false;
  {
    std::unique_ptr<Scene> all = everything(pngPath);
    ok = all && save(dir, "everything", *all) && save(dir, "mesh", *meshOnly(twoQuads())) &&
         save(dir, "grid", *meshOnly(grid())) &&
         save(dir, "animation", *animationOnly()) && save(dir, "empty", Scene());
  }
  std::remove(pngPath.c_str());
  if (!ok) std::fprintf(stderr, "scene_fuzz_seeds: cannot write the seeds to %s\n", dir.c_str());
  return ok ? 0 : 1;
}
