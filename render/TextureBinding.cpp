/*
 * Helpers for touching textures outside the render state cache. The scoped objects read a GL value
 * when they are built and restore it when they go away. Deleting a texture first clears the
 * cache's record of that name on every unit, but only when the main context is current.
 * ScopedTextureBinding::deleteTexture joins the two, so its destructor does not rebind a name
 * deleted in its scope.
 */
#include "render/TextureBinding.h"

#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderStateCache.h"

namespace {

GLint integerState(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return value;
}

}  // namespace

bool mainContextCurrent() {
  if (renderDevice == nullptr || wglGetCurrentContext == nullptr) return true;
  return wglGetCurrentContext() == renderDevice->hglrc;
}

ScopedTextureBinding::ScopedTextureBinding()
    : previous_(static_cast<uint32_t>(integerState(GL_TEXTURE_BINDING_2D))) {}

void ScopedTextureBinding::bind(uint32_t name) { glBindTexture(GL_TEXTURE_2D, name); }

void ScopedTextureBinding::deleteTexture(uint32_t name) {
  deleteTextureName(name);
  // Skipping 0 keeps an earlier deletion in the same scope recorded.
  if (name != 0) deleted_ = name;
}

ScopedTextureBinding::~ScopedTextureBinding() {
  glBindTexture(GL_TEXTURE_2D, previous_ == deleted_ ? 0 : previous_);
}

ScopedByteAlignment::ScopedByteAlignment()
    : pack_(integerState(GL_PACK_ALIGNMENT)), unpack_(integerState(GL_UNPACK_ALIGNMENT)) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

ScopedByteAlignment::~ScopedByteAlignment() {
  glPixelStorei(GL_PACK_ALIGNMENT, pack_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_);
}

void deleteTextureName(uint32_t name) {
  if (name == 0) return;
  if (mainContextCurrent()) {
    // Do through the cache what the deletion does behind its back.
    RenderStateCache& cache = *renderStateCache;
    const int active = cache.activeUnit();
    for (int unit = 0; unit < RenderStateCache::kMaxUnits; ++unit) {
      // Binding through the cache may select another unit, hence the reselect after the loop.
      if (cache.boundTexture(unit) == static_cast<int64_t>(name)) cache.bindTexture(unit, 0);
    }
    cache.selectUnit(active);
  }
  const GLuint names[1] = {name};
  glDeleteTextures(1, names);
}
