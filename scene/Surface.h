#pragma once
// Scene materials: a `Surface` is stored in a scene, owns one bucket of the
// render visitor and draws every queued mesh piece of that bucket with its
// colour and face culling. `Mat_LW` (scene/Mat_LW.h) adds texture layers,
// vertex colours and transparency.
//
// Every OpenGL state the render state cache knows is changed through it; a
// draw leaves the client arrays off.

#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "persistence/persistent.h"
#include "render/GL.h"
#include "render/RetainedModeData.h"

class Scene;

// Entry flag asking for the piece to be drawn without fog (a shape node's
// render flag bit 0, times 8).
inline constexpr int32_t kDrawFlagNoFog = 8;

// Values of the culled face: the OpenGL face enumerants, stored in files.
inline constexpr uint32_t kCullFaceFront = GL_FRONT;
inline constexpr uint32_t kCullFaceBack = GL_BACK;
inline constexpr uint32_t kCullFaceFrontAndBack = GL_FRONT_AND_BACK;

// Sidedness modes of Surface::setSidedness.
enum SurfaceSidedness : int {
  kCullBackFaces = 0,   // the usual: back faces are culled
  kCullFrontFaces = 1,  // front faces are culled
  kTwoSided = 2,        // culling off
};

class Surface : public persistent {
 public:
  // For the class factory: empty name, no scene.
  Surface();
  Surface(const std::string& name, Scene* scene);
  ~Surface() override;

  // Stored form: name, colour, colour factor, count, culling enabled, culled
  // face (32 bits), then a reference to the scene (an object read before).
  // A culled face that is no OpenGL face raises persistent::corrupt.
  void serialize(persistent_store& store, bool writing) override;

  // Whether the material draws with blending (sorted after the opaque ones).
  virtual bool isTransparent() const;
  // Draws every entry of `bucket`, ordered by the elements' depth, each with
  // its flags ORed with `extraFlags`. The bucket keeps its entries.
  virtual void draw(RetainedModeData::Bucket& bucket, int32_t extraFlags);

  // The scene texture index of texture layer 1 or 2, -1 when none; the keys
  // by which the scene orders its materials. A plain surface has none.
  virtual int32_t layerTexture(int layer) const;

  void setColour(const Vector4& c) { colour = c; }
  void setColourFactor(float f) { colourFactor = f; }
  // kCullBackFaces, kCullFrontFaces or kTwoSided; another mode is ignored.
  void setSidedness(int mode);

  std::string name;                      // matched against mesh material names
  Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};  // base colour, RGBA 0..1
  float colourFactor = 1.0f;             // the drawn colour is colour x colourFactor (RGB)
  uint32_t count = 0;                    // stored and restored, never read when drawing
  Scene* scene = nullptr;                // not owned: the owning scene, source of textures
  uint8_t cullEnabled = 1;               // boolean: face culling on
  uint32_t cullFace = kCullFaceBack;     // the face culled (GL_FRONT, GL_BACK, GL_FRONT_AND_BACK)

 protected:
  // Face culling from cullEnabled and cullFace, through the state cache.
  void applyCulling() const;
  // Draws one entry whose arrays are bound: pushes the model-view matrix,
  // multiplies by the entry's matrix, turns fog off around an entry flagged
  // kDrawFlagNoFog when `fogOn`, draws with the entry's flags ORed with
  // `extraFlags`, pops. The model-view matrix mode must be current.
  static void drawEntry(RetainedModeData::Entry& entry, int32_t extraFlags, bool fogOn);
};

// True for GL_FRONT, GL_BACK and GL_FRONT_AND_BACK.
bool isCullFace(uint32_t face);
