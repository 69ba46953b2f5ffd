// Mat_LW: texture layers from the scene, vertex colours, transparency; the
// one-pass multitexture road and the two-pass road for one texture unit.
#include "scene/Mat_LW.h"

#include "core/Log.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "scene/Scene.h"

namespace {

// Alpha textures cut out their texels below this alpha.
constexpr float kAlphaCutoff = 0.8f;

// A texture's sampler state for one layer: the layer's wrap codes and
// filters. A texture uploaded without mipmaps cannot take a mipmap filter
// (it would be incomplete and draw untextured): its nearest level's filter
// is used instead.
void prepareTexture(TextureImage& texture, const TextureLayer& layer) {
  texture.setWrapS(wrapModeOfCode(layer.wrapS));
  texture.setWrapT(wrapModeOfCode(layer.wrapT));
  texture.magFilter = isMagFilter(layer.magFilter) ? layer.magFilter : GL_LINEAR;
  uint32_t minFilter = isMinFilter(layer.minFilter) ? layer.minFilter : GL_LINEAR_MIPMAP_LINEAR;
  if ((texture.flags & TEX_NO_MIPMAPS) != 0) {
    minFilter = (minFilter == GL_NEAREST || minFilter == GL_NEAREST_MIPMAP_NEAREST ||
                 minFilter == GL_NEAREST_MIPMAP_LINEAR)
                    ? GL_NEAREST
                    : GL_LINEAR;
  }
  texture.minFilter = minFilter;
}

// Alpha-tested, alpha-blended drawing for a texture with an alpha channel.
void enableAlphaCutout() {
  renderStateCache->setAlphaTest(true);
  renderStateCache->setAlphaFunc(GL_GEQUAL, kAlphaCutoff);
  renderStateCache->setBlend(true);
  renderStateCache->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A texture unit in use and the coordinate set it reads.
struct ActiveUnit {
  int unit = 0;
  int coordSet = 0;
};

// Binds an entry's arrays: positions, colours when asked, and the
// coordinate set of each unit. A piece that lacks an array it is asked for
// gets that client array switched off for its draw, so no stale pointer of
// an earlier piece is read. False when the entry cannot be drawn.
bool bindEntryArrays(RetainedModeData::Entry& entry, bool colours, const ActiveUnit* units, int unitCount) {
  RenderStateCache& cache = *renderStateCache;
  if (!entry.element || !entry.element->bindPositions()) return false;
  if (colours) cache.setColorArray(entry.element->bindColours());
  uint32_t arrays = 0;
  for (int i = 0; i < unitCount; ++i) {
    cache.selectUnit(units[i].unit);
    if (entry.element->bindTexCoords(units[i].coordSet)) arrays |= uint32_t{1} << units[i].unit;
  }
  cache.setTexCoordArrays(arrays);
  return true;
}

}  // namespace

uint32_t wrapModeOfCode(int32_t code) {
  switch (code) {
    case kWrapClamp:
      return GL_CLAMP;
    case kWrapMirroredRepeat:
      return GL_MIRRORED_REPEAT_IBM;
    default:
      return GL_REPEAT;
  }
}

bool isMagFilter(uint32_t filter) { return filter == GL_NEAREST || filter == GL_LINEAR; }

bool isMinFilter(uint32_t filter) {
  switch (filter) {
    case GL_NEAREST:
    case GL_LINEAR:
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR:
      return true;
    default:
      return false;
  }
}

Mat_LW::Mat_LW() = default;

Mat_LW::Mat_LW(const std::string& name, Scene* scene) : Surface(name, scene) {}

Mat_LW::~Mat_LW() = default;

void Mat_LW::serialize(persistent_store& store, bool writing) {
  Surface::serialize(store, writing);
  for (TextureLayer* layer : {&layer1, &layer2}) {
    store.transferCount(writing, layer->texture);
    store.transferCount(writing, layer->wrapS);
    store.transferCount(writing, layer->wrapT);
    store.transferCount(writing, layer->magFilter);
    store.transferCount(writing, layer->minFilter);
    store.transfer(writing, layer->enabled);
    if (!writing && (!isMagFilter(layer->magFilter) || !isMinFilter(layer->minFilter))) {
      krv::log("Error !! material \"%s\": texture filters 0x%x / 0x%x are no OpenGL filters", name.c_str(),
               static_cast<unsigned>(layer->magFilter), static_cast<unsigned>(layer->minFilter));
      throw persistent::corrupt;
    }
  }
  store.transfer(writing, vertexColours);
  store.transfer(writing, transparency);
}

bool Mat_LW::isTransparent() const { return transparency > 0.0f; }

int32_t Mat_LW::layerTexture(int layer) const {
  if (layer == 1) return layer1.texture;
  if (layer == 2) return layer2.texture;
  return TextureLayer::kNoTexture;
}

TextureImage* Mat_LW::layerTextureImage(int layer) const {
  const TextureLayer& l = layer == 1 ? layer1 : layer2;
  if (!l.enabled || l.texture == TextureLayer::kNoTexture || scene == nullptr) return nullptr;
  TextureImage* texture = scene->texture(l.texture);
  if (texture == nullptr && !reportedBadTexture_) {
    reportedBadTexture_ = true;
    krv::log("material \"%s\": layer %d names texture %d, the scene has %zu; drawn without it", name.c_str(),
             layer, static_cast<int>(l.texture), scene->textures().size());
  }
  return texture;
}

void Mat_LW::draw(RetainedModeData::Bucket& bucket, int32_t extraFlags) {
  if (has_ARB_multitexture) {
    drawMultitexture(bucket, extraFlags);
  } else {
    drawTwoPass(bucket, extraFlags);
  }
  RenderStateCache& cache = *renderStateCache;
  cache.setTexCoordArrays(0);
  cache.setNormalArray(false);
  cache.setColorArray(false);
  cache.setVertexArray(false);
}

void Mat_LW::drawMultitexture(RetainedModeData::Bucket& bucket, int32_t extraFlags) {
  RenderStateCache& cache = *renderStateCache;
  ActiveUnit units[2];
  int unitCount = 0;
  uint32_t unitMask = 0;
  int coordSets = 0;  // coordinate sets taken by the enabled layers so far
  bool layer1Bound = false;
  bool layer1Alpha = false;

  if (layer1.enabled) {
    if (TextureImage* texture = layerTextureImage(1)) {
      prepareTexture(*texture, layer1);
      texture->bind(0);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      units[unitCount++] = {0, 0};
      unitMask |= 1u;
      layer1Bound = true;
      if (texture->hasAlpha) {
        layer1Alpha = true;
        enableAlphaCutout();
      }
    }
    // An enabled layer takes its coordinate set even without a texture.
    ++coordSets;
  }
  if (!layer1Bound) {
    glColor4f(colour.x * colourFactor, colour.y * colourFactor, colour.z * colourFactor, 1.0f - transparency);
  }
  if (TextureImage* texture = layerTextureImage(2)) {
    const int unit = layer1Bound ? 1 : 0;
    prepareTexture(*texture, layer2);
    texture->bind(unit);
    units[unitCount++] = {unit, coordSets};
    unitMask |= uint32_t{1} << unit;
    if (texture->hasAlpha) enableAlphaCutout();
  }

  cache.setColorArray(vertexColours != 0);
  cache.setTextureUnits(unitMask);
  cache.setTexCoordArrays(unitMask);
  cache.setVertexArray(true);
  applyCulling();

  // Transparent: blended, and it must not hide what lies behind it. An alpha
  // texture on layer 1 already blends and keeps depth writes for its
  // opaque texels.
  if (transparency > 0.0f && !layer1Alpha) {
    renderStateCache->setBlend(true);
    renderStateCache->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderStateCache->setDepthMask(false);
  }

  cache.setMatrixMode(GL_MODELVIEW);
  const bool fogOn = glIsEnabled(GL_FOG) == GL_TRUE;
  for (RetainedModeData::Entry& entry : bucket) {
    if (!bindEntryArrays(entry, vertexColours != 0, units, unitCount)) continue;
    drawEntry(entry, extraFlags, fogOn);
  }

  renderStateCache->setDepthMask(true);
  renderStateCache->setBlend(false);
  renderStateCache->setAlphaTest(false);
}

void Mat_LW::drawTwoPass(RetainedModeData::Bucket& bucket, int32_t extraFlags) {
  RenderStateCache& cache = *renderStateCache;
  TextureImage* first = layerTextureImage(1);
  TextureImage* second = layerTextureImage(2);
  // Layer 2 reads the coordinate set after layer 1's when layer 1 is
  // enabled, as on the multitexture road.
  const int secondSet = layer1.enabled ? 1 : 0;
  ActiveUnit unit;
  int unitCount = 0;

  if (first != nullptr) {
    prepareTexture(*first, layer1);
    first->bind(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    unit = {0, 0};
    unitCount = 1;
  } else {
    glColor4f(colour.x * colourFactor, colour.y * colourFactor, colour.z * colourFactor, 1.0f - transparency);
    if (second != nullptr) {
      prepareTexture(*second, layer2);
      second->bind(0);
      unit = {0, secondSet};
      unitCount = 1;
      second = nullptr;  // drawn in the first pass
    }
  }

  cache.setColorArray(vertexColours != 0);
  cache.setTextureUnits(unitCount != 0 ? 1u : 0u);
  cache.setTexCoordArrays(unitCount != 0 ? 1u : 0u);
  cache.setVertexArray(true);
  applyCulling();
  if (transparency > 0.0f) {
    renderStateCache->setBlend(true);
    renderStateCache->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderStateCache->setDepthMask(false);
  }

  cache.setMatrixMode(GL_MODELVIEW);
  const bool fogOn = glIsEnabled(GL_FOG) == GL_TRUE;
  for (RetainedModeData::Entry& entry : bucket) {
    if (!bindEntryArrays(entry, vertexColours != 0, &unit, unitCount)) continue;
    drawEntry(entry, extraFlags, fogOn);
  }

  // The second layer multiplies the first.
  if (first != nullptr && second != nullptr) {
    prepareTexture(*second, layer2);
    second->bind(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    cache.setColorArray(false);
    cache.setTextureUnits(1u);
    cache.setTexCoordArrays(1u);
    renderStateCache->setBlend(true);
    renderStateCache->setBlendFunc(GL_DST_COLOR, GL_ZERO);
    const ActiveUnit secondUnit{0, secondSet};
    for (RetainedModeData::Entry& entry : bucket) {
      if (!bindEntryArrays(entry, false, &secondUnit, 1)) continue;
      drawEntry(entry, extraFlags, fogOn);
    }
    renderStateCache->setBlend(false);
  }

  renderStateCache->setDepthMask(true);
  renderStateCache->setBlend(false);
  renderStateCache->setAlphaTest(false);
}
