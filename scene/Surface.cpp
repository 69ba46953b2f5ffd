// Surface: the plain scene material, its stored form and its bucket drawing.
#include "scene/Surface.h"

#include <vector>

#include "core/Log.h"
#include "core/RadixSort.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "scene/Scene.h"

// Used when reading, to reject a stored face, and when drawing, to fall back to the back face.
bool isCullFace(uint32_t face) {
  return face == kCullFaceFront || face == kCullFaceBack || face == kCullFaceFrontAndBack;
}

Surface::Surface() = default;

Surface::Surface(const std::string& name, Scene* scene) : name(name), scene(scene) {}

Surface::~Surface() = default;

void Surface::serialize(persistent_store& store, bool writing) {
  store.transfer(writing, name);
  store.transfer(writing, colour);
  store.transfer(writing, colourFactor);
  store.transferCount(writing, count);
  store.transfer(writing, cullEnabled);
  store.transferU32(writing, cullFace);
  // The check runs only on reading. A bad value set in memory is written as it is, and
  // applyCulling falls back to GL_BACK when drawing.
  if (!writing && !isCullFace(cullFace)) {
    krv::log("Error !! material \"%s\": culled face 0x%x is no OpenGL face", name.c_str(),
             static_cast<unsigned>(cullFace));
    throw persistent::corrupt;
  }
  scene = store.transferLink<Scene>(writing, scene);
}

bool Surface::isTransparent() const { return false; }

int32_t Surface::layerTexture(int /*layer*/) const { return -1; }

void Surface::setSidedness(int mode) {
  switch (mode) {
    case kCullBackFaces:
      cullEnabled = 1;
      cullFace = kCullFaceBack;
      break;
    case kCullFrontFaces:
      cullEnabled = 1;
      cullFace = kCullFaceFront;
      break;
    case kTwoSided:
      // cullFace is kept, so switching back to culling needs its own mode.
      cullEnabled = 0;
      break;
    default:
      break;
  }
}

void Surface::applyCulling() const {
  renderStateCache->setCullFace(cullEnabled != 0);
  // Example: a cullFace of 0 culls GL_BACK.
  renderStateCache->setCullFaceMode(isCullFace(cullFace) ? cullFace : kCullFaceBack);
}

void Surface::drawEntry(RetainedModeData::Entry& entry, int32_t extraFlags, bool fogOn) {
  const int32_t flags = entry.flags | extraFlags;
  // Fog is toggled only if it is currently on; otherwise glEnable would switch on fog that the
  // scene has not set up.
  const bool noFog = fogOn && (entry.flags & kDrawFlagNoFog) != 0;
  glPushMatrix();
  glMultMatrixf(entry.matrix.data());
  if (noFog) glDisable(GL_FOG);
  entry.element->draw(flags);
  if (noFog) glEnable(GL_FOG);
  glPopMatrix();
}

void Surface::draw(RetainedModeData::Bucket& bucket, int32_t extraFlags) {
  RenderStateCache& cache = *renderStateCache;
  cache.setTextureUnits(0);
  cache.setTexCoordArrays(0);
  cache.setColorArray(false);
  cache.setVertexArray(true);
  // Alpha is not scaled. For example, colour (1, 0.5, 0, 0.8) with factor 0.5 draws as (0.5, 0.25,
  // 0, 0.8).
  glColor4f(colour.x * colourFactor, colour.y * colourFactor, colour.z * colourFactor, colour.w);
  applyCulling();

  // Nearest pieces first.
  std::vector<RetainedModeData::Entry*> entries;
  std::vector<float> depths;
  entries.reserve(bucket.size());
  depths.reserve(bucket.size());
  for (RetainedModeData::Entry& entry : bucket) {
    // Entries without an element are skipped, which keeps entries and depths parallel so that the
    // sorter's ranks index both.
    if (!entry.element) continue;
    entries.push_back(&entry);
    depths.push_back(entry.element->depth);
  }
  RadixSort sorter;
  sorter.sort(depths.data(), static_cast<uint32_t>(depths.size()));

  cache.setMatrixMode(GL_MODELVIEW);
  // Queried once per bucket; the scene sets fog before drawing the buckets.
  const bool fogOn = glIsEnabled(GL_FOG) == GL_TRUE;
  for (uint32_t i = 0; i < sorter.count(); ++i) {
    RetainedModeData::Entry& entry = *entries[sorter.ranks()[i]];
    // An entry whose positions cannot be bound is left undrawn.
    if (!entry.element->bindPositions()) continue;
    drawEntry(entry, extraFlags, fogOn);
  }

  cache.setVertexArray(false);
}
