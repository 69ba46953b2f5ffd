#include "app/ShowScript.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MusicEvents.h"
#include "brushes/BitmapBrush.h"
#include "brushes/BrushAlphaToStencil.h"
#include "brushes/BrushBackdrop.h"
#include "brushes/BrushEnvelopeValue.h"
#include "brushes/BrushEnvelopeZoomFactor.h"
#include "brushes/BrushFlat.h"
#include "brushes/BrushFrontdrop.h"
#include "brushes/BrushMesh.h"
#include "brushes/BrushMeshInScene.h"
#include "brushes/BrushOmbres.h"
#include "brushes/BrushScene.h"
#include "brushes/SampleBrush.h"
#include "render/Mat_Volumetric.h"
#include "render/Material.h"
#include "render/RobustMesh.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapEvents.h"
#include "show/BitmapStock.h"
#include "show/Events.h"
#include "show/MeshEvents.h"
#include "show/MeshStock.h"
#include "show/SceneEvents.h"
#include "show/SceneStock.h"
#include "show/TimeLine.h"

namespace krv {

namespace {

// Materials live as long as the show: brushes only point at them.
std::vector<std::unique_ptr<Material>>& showMaterials() {
  static std::vector<std::unique_ptr<Material>> materials;
  return materials;
}

// One key of a channel: time -> value, tension and continuity as written in
// the script (bias is always 0).
struct ChannelKey {
  float time;
  float value;
  float tension = 0.0f;
  float continuity = 0.0f;
};

// Replaces the keys of `envelope`; `behaviour` holds at both ends.
void setKeys(Envelope& envelope, std::initializer_list<ChannelKey> keys,
             int32_t behaviour = Envelope::kBehaviourConstant) {
  envelope.clearKeys();
  for (const ChannelKey& key : keys) envelope.addKey(key.time, key.value, key.tension, key.continuity);
  envelope.setBehaviours(behaviour, behaviour);
}

// A channel written with a single value: one key at time 0.
void setValue(Envelope& envelope, float value) { setKeys(envelope, {{0.0f, value}}); }

void setViewport(Brush& brush, float c0, float c1, float c2, float c3) {
  setValue(brush.channels[0], c0);
  setValue(brush.channels[1], c1);
  setValue(brush.channels[2], c2);
  setValue(brush.channels[3], c3);
}

// Schedules the activation of `brush` at `time` (relative to the section).
template <typename B>
B* activate(float time, B* brush) {
  new EvtActivateBrush(time, brush);
  return brush;
}

Mat_Lit* litMaterial(const Vector4& diffuse, const Vector4& specular) {
  auto material = std::make_unique<Mat_Lit>();
  material->diffuse = diffuse;
  material->specular = specular;
  material->shininess = 1.0f;
  Mat_Lit* kept = material.get();
  showMaterials().push_back(std::move(material));
  return kept;
}

Mat_Volumetric* volumetricMaterial() {
  auto material = std::make_unique<Mat_Volumetric>();
  Mat_Volumetric* kept = material.get();
  showMaterials().push_back(std::move(material));
  return kept;
}

// A picture or mesh held from the start of one section to the start of a
// later one: the load happens (or is scheduled) at 0 of the section current
// at construction, the release is scheduled at 0 of the section current at
// destruction.
class ResourceScope {
 public:
  virtual ~ResourceScope() = default;
};

enum class PictureKind { kBackdrop, kAlpha };

class PictureScope : public ResourceScope {
 public:
  PictureScope(std::string name, PictureKind kind) : name_(std::move(name)) {
    if (kind == PictureKind::kBackdrop)
      new EvtLoadBitmapBackdrop(0.0f, name_);
    else
      new EvtLoadBitmapAlpha(0.0f, name_);
  }
  ~PictureScope() override { new EvtUnloadBitmap(0.0f, name_); }

 private:
  std::string name_;
};

// A colour picture with a separate alpha picture, loaded at once under a key.
class PictureWithAlphaScope : public ResourceScope {
 public:
  PictureWithAlphaScope(std::string key, const std::string& colourFile, const std::string& alphaFile)
      : key_(std::move(key)) {
    bitmapStock().loadWithAlpha(key_, colourFile, alphaFile);
  }
  ~PictureWithAlphaScope() override { new EvtUnloadBitmap(0.0f, key_); }

 private:
  std::string key_;
};

// A mesh read at once, with the preparation option bits of RobustMesh.
class MeshScope : public ResourceScope {
 public:
  MeshScope(std::string name, uint8_t options) : name_(std::move(name)) { meshStock().load(name_, {}, options); }
  ~MeshScope() override { new EvtUnloadMesh(0.0f, name_); }

 private:
  std::string name_;
};

// The scopes opened by one section, closed by a later one.
using Scopes = std::vector<std::unique_ptr<ResourceScope>>;

template <typename S, typename... Args>
void open(Scopes& scopes, Args&&... args) {
  scopes.push_back(std::make_unique<S>(std::forward<Args>(args)...));
}

// Moves the base time to a section's start and closes the scopes that end
// there.
void startSection(float start, Scopes& closing) {
  timeLine().setBaseTime(start);
  closing.clear();
}

// A scene marked for background loading: read now, or by a loader thread
// from `lead` seconds (negative) before its section.
void loadScene(const std::string& name, bool background, float lead) {
  if (background)
    new EvtLoadScene(lead, name);
  else
    sceneStock().load(name, false);
}

// A white flash over the whole screen, 1.5 s long.
void flash(float time) {
  BrushFlat* white = new BrushFlat;
  white->layer = 4;
  white->duration = 1.5f;
  setValue(white->channels[2], 2.0f);
  setValue(white->channels[3], 2.0f);
  setKeys(white->channels[7], {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, 1.0f}, {1.5f, 0.0f}});
  activate(time, white);
}

constexpr const char* kTitle = "demo\\Windrose.jpg";
constexpr const char* kSky = "demo\\backs\\1.jpg";
constexpr const char* kIntroObject = "demo\\intro\\objet\\noeud.lwo";
constexpr const char* kMosque = "demo\\mosquee.krv";
constexpr const char* kCubes = "demo\\cubes.krv";
constexpr const char* kMetaballs = "demo\\metaballs.krv";
constexpr const char* kFireworks = "demo\\Artifice.krv";
constexpr const char* kFinale = "demo\\fin2.krv";

constexpr uint8_t kNormals = RobustMesh::kComputeNormals;
constexpr uint8_t kNormalsAndAdjacency = RobustMesh::kComputeNormals | RobustMesh::kBuildAdjacency;

// The intro object turning in three mesh brushes over the sky, with three
// film strips scrolling at the right.
void intro(Scopes& scopes) {
  BrushBackdrop* sky = new BrushBackdrop(kSky);
  sky->duration = 15.5f;
  activate(0.0f, sky);

  open<MeshScope>(scopes, kIntroObject, kNormals);

  Material* materials[3] = {
      litMaterial({0.0f, 0.3f, 0.7f, 1.0f}, {0.6f, 1.0f, 1.0f, 1.0f}),
      litMaterial({0.0f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}),
      litMaterial({0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}),
  };
  const auto meshBrush = [&](int index, float duration) {
    BrushMesh* brush = new BrushMesh(kIntroObject);
    brush->materials = {materials[index]};
    brush->duration = duration;
    return brush;
  };
  const auto size = [](BrushMesh* brush, std::initializer_list<ChannelKey> keys) {
    setKeys(brush->channels[2], keys);
    setKeys(brush->channels[3], keys);
  };

  BrushMesh* first = meshBrush(0, 15.5f);
  size(first, {{0.0f, 1.0f}, {1.0f, 1.0f}, {14.0f, 1.0f}, {14.5f, 0.0f}});
  setKeys(first->rotX, {{0.0f, 0.0f}, {2.0f, 110.0f}, {4.0f, 493.0f}}, Envelope::kBehaviourLinear);
  setKeys(first->rotY, {{0.0f, 0.0f}, {2.0f, 124.0f}, {4.0f, 561.0f}}, Envelope::kBehaviourLinear);
  setKeys(first->zoom, {{0.0f, 1.0f}, {3.0f, 1.0f}, {4.0f, 0.1f}});
  activate(0.0f, first);

  BrushMesh* second = meshBrush(1, 11.0f);
  size(second, {{0.0f, 0.0f}, {0.5f, 1.0f}, {10.0f, 1.0f}, {10.4f, 0.0f}});
  setKeys(second->rotX, {{0.0f, 0.0f}, {3.0f, 573.0f}}, Envelope::kBehaviourLinear);
  setKeys(second->rotY, {{0.0f, 0.0f}, {3.0f, 601.0f}}, Envelope::kBehaviourLinear);
  setValue(second->zoom, 0.1f);
  second->clearDepth = false;
  activate(4.5f, second);

  BrushMesh* third = meshBrush(2, 8.0f);
  size(third, {{0.0f, 0.0f}, {0.5f, 1.0f}, {5.8f, 1.0f}, {6.2f, 0.0f}});
  setKeys(third->rotX, {{0.0f, 0.0f}, {3.0f, 753.0f}}, Envelope::kBehaviourLinear);
  setKeys(third->rotY, {{0.0f, 0.0f}, {3.0f, 666.0f}}, Envelope::kBehaviourLinear);
  setValue(third->zoom, 0.1f);
  third->clearDepth = false;
  activate(7.5f, third);

  // Film strips: each picture scrolls by its own height every 0.25 s.
  const char* strips[3] = {"demo\\fil1.png", "demo\\fil2.png", "demo\\fil3.png"};
  for (const char* strip : strips) open<PictureScope>(scopes, strip, PictureKind::kAlpha);
  for (int i = 0; i < 3; ++i) {
    SampleBrush* film = new SampleBrush(strips[i]);
    film->layer = 2;
    film->duration = 15.5f;
    setValue(film->channels[2], 0.05f);
    setValue(film->channels[3], 2.0f);
    if (i == 0)
      setKeys(film->channels[0], {{0.0f, 0.75f}, {0.25f, 0.8f}}, Envelope::kBehaviourOscillate);
    else if (i == 1)
      setKeys(film->channels[0], {{0.0f, 0.75f}, {0.27f, 0.71f}}, Envelope::kBehaviourOscillate);
    else
      setValue(film->channels[0], 0.75f);
    activate(0.0f, film);

    BrushEnvelopeValue* scroll = new BrushEnvelopeValue(&film->textureOffset);
    scroll->layer = 1;
    scroll->duration = 15.5f;
    setKeys(scroll->envelope, {{0.0f, 0.0f}, {0.25f, 1.0f}}, Envelope::kBehaviourLinear);
    activate(0.0f, scroll);
  }
}

// The emblem and its orbiters casting shadows on each other, behind a
// fading frontdrop.
void shadows(Scopes& scopes) {
  open<PictureScope>(scopes, "demo\\frontdrop.jpg", PictureKind::kBackdrop);
  BrushFrontdrop* front = new BrushFrontdrop("demo\\frontdrop.jpg");
  front->layer = 4;
  front->duration = 27.0f;
  setKeys(front->channels[4], {{0.0f, 0.0f}, {0.5f, 1.0f}});
  setKeys(front->channels[5], {{0.0f, 0.0f}, {0.75f, 1.0f}});
  setKeys(front->channels[6], {{0.0f, 0.0f}, {1.0f, 1.0f}});
  activate(0.0f, front);

  BrushBackdrop* sky = new BrushBackdrop(kSky);
  sky->duration = 27.0f;
  activate(0.0f, sky);
  new EvtUnloadBitmap(27.0f, kSky);

  const char* centre = "demo\\ombres\\krv.lwo";
  const std::vector<std::string> orbiters = {"demo\\ombres\\1.lwo", "demo\\ombres\\2.lwo", "demo\\ombres\\3.lwo"};
  open<MeshScope>(scopes, centre, kNormalsAndAdjacency);
  for (const std::string& name : orbiters) open<MeshScope>(scopes, name, kNormalsAndAdjacency);

  // Warm metal for the emblem's surfaces, bright enamels for the orbiters.
  std::vector<Material*> materials = {
      litMaterial({0.85f, 0.65f, 0.25f, 1.0f}, {1.0f, 0.95f, 0.8f, 1.0f}),
      litMaterial({0.75f, 0.2f, 0.15f, 1.0f}, {1.0f, 0.8f, 0.7f, 1.0f}),
      litMaterial({0.2f, 0.45f, 0.85f, 1.0f}, {0.8f, 0.9f, 1.0f, 1.0f}),
      litMaterial({0.3f, 0.75f, 0.35f, 1.0f}, {0.85f, 1.0f, 0.85f, 1.0f}),
      litMaterial({0.9f, 0.9f, 0.85f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}),
  };
  BrushOmbres* ombres = new BrushOmbres;
  ombres->centreMeshName = centre;
  ombres->baseMaterials = materials;
  ombres->orbitMaterials = materials;
  ombres->orbitMeshNames = orbiters;
  ombres->layer = 1;
  ombres->duration = 27.0f;
  setKeys(ombres->channels[1], {{0.0f, -3.0f}, {1.5f, 0.0f}});
  setValue(ombres->channels[2], 1.0f);
  setValue(ombres->channels[3], 1.0f);
  activate(0.0f, ombres);

  flash(26.75f);
}

// The mosque with light shafts falling through its windows.
void mosque(Scopes& scopes) {
  sceneStock().load(kMosque, false);
  const char* shafts[8] = {"demo\\Mosquee\\volum1OK2.lwo", "demo\\Mosquee\\volum1OK2sym.lwo",
                           "demo\\Mosquee\\volum2OK.lwo",  "demo\\Mosquee\\volum2OKsym.lwo",
                           "demo\\Mosquee\\volum3OK.lwo",  "demo\\Mosquee\\volum3OKsym.lwo",
                           "demo\\Mosquee\\volumPlaf.lwo", "demo\\Mosquee\\volumPlaf-sym.lwo"};
  for (const char* shaft : shafts) open<MeshScope>(scopes, shaft, 0);

  BrushScene* scene = new BrushScene(kMosque);
  setViewport(*scene, 0.0f, 0.0f, 1.0f, 1.0f);
  scene->duration = 32.6f;
  activate(0.0f, scene);

  for (const char* shaft : shafts) {
    BrushMeshInScene* light = new BrushMeshInScene(kMosque, shaft);
    light->materials = {volumetricMaterial()};
    light->layer = 1;
    light->duration = 32.6f;
    activate(0.0f, light);
  }
  new EvtUnloadScene(32.6f, kMosque);
}

// The title blinking with the cubes scene, which then takes over.
void cubes(bool background) {
  BrushBackdrop* title = new BrushBackdrop(kTitle);
  title->duration = 18.5f;
  title->visible = true;
  activate(0.0f, title);
  new EvtUnloadBitmap(18.5f, kTitle);

  loadScene(kCubes, background, -32.0f);
  BrushScene* scene = new BrushScene(kCubes);
  setValue(scene->channels[0], 0.0f);
  setValue(scene->channels[1], 0.0f);
  setKeys(scene->channels[2], {{0.0f, 1.0f}, {18.5f, 1.0f}, {19.5f, 0.0f}});
  setValue(scene->channels[3], 1.0f);
  scene->duration = 19.5f;
  scene->visible = false;
  activate(0.0f, scene);

  // Scene shown first, then alternating; the last pair leaves the scene on.
  const float blinks[] = {0.35f, 0.6f, 0.8f, 1.1f, 1.35f, 1.5f, 1.6f, 1.7f, 1.8f};
  bool sceneShown = true;
  for (float time : blinks) {
    new EvtChangeValue<bool>(time, &scene->visible, sceneShown);
    new EvtChangeValue<bool>(time, &title->visible, !sceneShown);
    sceneShown = !sceneShown;
  }
  new EvtUnloadScene(20.0f, kCubes);
}

// The metaballs pulsing with the music under the greetings.
void metaballs(Scopes& scopes, bool background) {
  loadScene(kMetaballs, background, -18.0f);
  open<PictureWithAlphaScope>(scopes, "velic", "demo\\velic.jpg", "demo\\velic_a.jpg");
  open<PictureScope>(scopes, "demo\\greetings.jpg", PictureKind::kAlpha);

  BitmapBrush* ship = new BitmapBrush("velic");
  ship->layer = 4;
  ship->duration = 33.0f;
  setKeys(ship->channels[0], {{0.0f, -2.0f}, {2.0f, -1.0f}});
  setValue(ship->channels[1], -1.07f);
  activate(0.0f, ship);

  BitmapBrush* greetings = new BitmapBrush("demo\\greetings.jpg");
  greetings->layer = 5;
  greetings->duration = 16.3f;
  setValue(greetings->channels[0], -0.25f);
  setValue(greetings->channels[1], -0.75f);
  setKeys(greetings->channels[7], {{0.0f, 0.0f},
                                   {12.0f, 0.0f},
                                   {12.75f, 1.0f, -1.0f},
                                   {13.0f, 0.5f, -1.0f},
                                   {13.5f, 1.0f, -1.0f},
                                   {15.0f, 0.0f, -1.0f},
                                   {15.5f, 1.0f},
                                   {16.3f, 0.0f, -1.0f}});
  activate(0.0f, greetings);

  BrushEnvelopeZoomFactor* zoom = new BrushEnvelopeZoomFactor(kMetaballs, 0);
  zoom->duration = 32.0f;
  const float wide = 0.475333f;
  setKeys(zoom->zoom, {{0.0f, wide, 1.0f},  {2.0f, 1.0f, 1.0f},  {3.0f, wide, 1.0f},  {6.0f, 1.0f, 1.0f},
                       {8.0f, wide, 1.0f},  {11.0f, 1.0f, 1.0f}, {12.0f, wide, 1.0f}, {15.0f, 1.0f, 1.0f},
                       {17.0f, wide, 1.0f}, {19.0f, 1.0f, 1.0f}, {21.0f, wide, 1.0f}, {23.0f, 1.0f, 1.0f},
                       {25.0f, wide, 1.0f}, {32.0f, 1.0f, 1.0f}});

  BrushScene* scene = new BrushScene(kMetaballs);
  scene->layer = 1;
  scene->duration = 34.0f;
  setKeys(scene->channels[0], {{0.0f, 1.0f}, {1.0f, 0.0f}});
  setValue(scene->channels[1], 0.0f);
  setKeys(scene->channels[2], {{0.0f, 0.0f}, {1.0f, 1.0f}});
  setKeys(scene->channels[3], {{0.0f, 1.0f}, {33.0f, 1.0f}, {34.0f, 0.0f}});

  activate(0.0f, scene);
  activate(0.0f, zoom);
  new EvtUnloadScene(34.0f, kMetaballs);
}

// Fireworks over the city, with a second view through the city's outline.
void fireworks(Scopes& scopes) {
  sceneStock().load(kFireworks, false);
  open<PictureScope>(scopes, "demo\\cite-alpha.png", PictureKind::kAlpha);

  BrushAlphaToStencil* city = new BrushAlphaToStencil("demo\\cite-alpha.png");
  city->duration = 18.0f;
  setValue(city->channels[0], -1.0f);
  setKeys(city->channels[1], {{0.0f, -2.0f}, {1.0f, -1.0f}});

  BrushScene* sky = new BrushScene(kFireworks);
  sky->cameraIndex = 1;
  sky->layer = 1;
  sky->duration = 39.5f;
  setKeys(sky->channels[0], {{0.0f, 0.0f}, {38.0f, 0.0f}, {38.5f, 0.5f, 0.0f, -1.0f}});
  setKeys(sky->channels[1], {{0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, -1.0f}, {38.0f, 0.0f, 0.0f, -1.0f},
                             {38.5f, 0.45f, 0.0f, -1.0f}});
  setKeys(sky->channels[2], {{0.0f, 1.0f}, {38.5f, 1.0f}, {39.0f, 0.0f, 0.0f, -1.0f}});
  setKeys(sky->channels[3], {{0.0f, 1.0f}, {38.0f, 1.0f, 0.0f, -1.0f}, {38.5f, 0.1f, 0.0f, -1.0f},
                             {39.0f, 0.0f, 0.0f, -1.0f}});

  // Camera 0 seen only inside the city's outline, over the first view.
  BrushScene* inset = new BrushScene(kFireworks);
  inset->cameraIndex = 0;
  inset->layer = 2;
  inset->duration = 18.0f;
  inset->stencilFunc = GL_NOTEQUAL;
  inset->clearColour = false;
  setValue(inset->channels[0], 0.0f);
  setKeys(inset->channels[1], {{0.0f, 1.5f}, {1.0f, 0.5f}});
  setValue(inset->channels[2], 0.5f);
  setValue(inset->channels[3], 0.5f);

  activate(0.0f, sky);
  activate(0.0f, city);
  activate(0.0f, inset);
}

// The finale: four cameras of one scene, one per quarter of the screen, to
// the module's music.
void finale(bool background) {
  new EvtStartMusic(0.0f, "demo\\_WIND22.xm");
  loadScene(kFinale, background, -39.0f);
  struct Quarter {
    int32_t camera;
    float left, top;
  };
  const Quarter quarters[4] = {{3, 0.5f, 0.5f}, {2, 0.0f, 0.5f}, {1, 0.5f, 0.0f}, {0, 0.0f, 0.0f}};
  for (const Quarter& quarter : quarters) {
    BrushScene* view = new BrushScene(kFinale);
    view->cameraIndex = quarter.camera;
    setViewport(*view, quarter.left, quarter.top, 0.5f, 0.5f);
    activate(0.0f, view);
  }
  flash(74.75f);
}

void endPicture(Scopes& scopes) {
  open<PictureScope>(scopes, "demo\\backs\\biglogo.jpg", PictureKind::kBackdrop);
  BrushBackdrop* logo = new BrushBackdrop("demo\\backs\\biglogo.jpg");
  logo->duration = 1000.0f;
  activate(0.0f, logo);
}

}  // namespace

void buildShow(bool backgroundLoading) {
  bitmapStock().loadBackdrop(kTitle);
  bitmapStock().loadBackdrop(kSky);

  // Each section's scopes close at the start of the section that follows.
  Scopes introScopes, shadowScopes, mosqueScopes, metaballScopes, fireworkScopes, endScopes, none;

  startSection(kSectionIntro, none);
  intro(introScopes);

  startSection(kSectionShadows, introScopes);
  shadows(shadowScopes);

  startSection(kSectionMosque, shadowScopes);
  mosque(mosqueScopes);

  startSection(kSectionCubes, mosqueScopes);
  cubes(backgroundLoading);

  startSection(kSectionMetaballs, none);
  metaballs(metaballScopes, backgroundLoading);

  startSection(kSectionFireworks, metaballScopes);
  fireworks(fireworkScopes);

  startSection(kSectionFinale, fireworkScopes);
  finale(backgroundLoading);

  startSection(kSectionEnd, none);
  endPicture(endScopes);

  startSection(kSectionClosing, endScopes);
  timeLine().setBaseTime(0.0f);
}

void releaseShow() {
  timeLine().clear();
  activeBrushes().clear();
  sceneStock().clear();
  meshStock().clear();
  showMaterials().clear();
  bitmapStock().clear();
}

}  // namespace krv
