#include "render/RenderStateCache.h"

#include <new>

#include "core/Errors.h"

namespace {

// Granularity of the blocks handed out from the vertex-array-range pool.
constexpr size_t kVarBlockAlignment = 32;  // bytes

// Constant-initialised, so it exists before any other static initialiser
// can reach it through the pointer below.
constinit RenderStateCache instance;

}  // namespace

RenderStateCache* renderStateCache = &instance;

void resetRenderStateCache() {
  renderStateCache->~RenderStateCache();
  new (renderStateCache) RenderStateCache();
}

void* VarPool::allocate(size_t n) {
  if (base == nullptr) return nullptr;
  // used + n > size, written so that a huge n cannot wrap around.
  if (n > size || used > size - n) return nullptr;
  void* block = base + used;
  used = (used + n) / kVarBlockAlignment * kVarBlockAlignment + kVarBlockAlignment;
  return block;
}

RenderStateCache::~RenderStateCache() {
  if (varPool.base == nullptr) return;
  if (glDisableClientState != nullptr) glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
  if (wglFreeMemoryNV != nullptr) wglFreeMemoryNV(varPool.base);
  varPool = VarPool{};
}

void RenderStateCache::setTextureUnits(uint32_t mask) {
  const uint32_t changed = mask ^ enabledUnits_;
  for (int unit = 0; unit < kMaxUnits; ++unit) {
    const uint32_t bit = uint32_t{1} << unit;
    if ((changed & bit) == 0) continue;
    selectUnit(unit);
    if ((mask & bit) != 0) {
      glEnable(GL_TEXTURE_2D);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    ++glCalls_;
  }
  enabledUnits_ = mask;
}

void RenderStateCache::setTexCoordArrays(uint32_t mask) {
  const uint32_t changed = mask ^ texCoordArrays_;
  for (int unit = 0; unit < kMaxUnits; ++unit) {
    const uint32_t bit = uint32_t{1} << unit;
    if ((changed & bit) == 0) continue;
    selectUnit(unit);
    if ((mask & bit) != 0) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    ++glCalls_;
  }
  texCoordArrays_ = mask;
}

void RenderStateCache::bindTexture(int unit, GLuint name) {
  KRV_ASSERT(unit >= 0 && unit < kMaxUnits);
  if (boundTexture_[unit] == static_cast<int64_t>(name)) return;
  selectUnit(unit);
  glBindTexture(GL_TEXTURE_2D, name);
  ++glCalls_;
  boundTexture_[unit] = name;
}

void RenderStateCache::selectUnit(int unit) {
  KRV_ASSERT(unit >= 0 && unit < kMaxUnits);
  if (unit == activeUnit_) return;
  if (has_ARB_multitexture == 0) return;
  const GLenum texture = GL_TEXTURE0_ARB + static_cast<GLenum>(unit);
  glActiveTextureARB(texture);
  glClientActiveTextureARB(texture);
  glCalls_ += 2;
  activeUnit_ = unit;
}

void RenderStateCache::setMatrixMode(GLenum mode) {
  if (mode == matrixMode_) return;
  glMatrixMode(mode);
  ++glCalls_;
  matrixMode_ = mode;
}

void RenderStateCache::setClientArray(bool& state, bool on, GLenum array) {
  if (state == on) return;
  if (on) {
    glEnableClientState(array);
  } else {
    glDisableClientState(array);
  }
  ++glCalls_;
  state = on;
}

void RenderStateCache::setColorArray(bool on) { setClientArray(colorArray_, on, GL_COLOR_ARRAY); }

void RenderStateCache::setNormalArray(bool on) { setClientArray(normalArray_, on, GL_NORMAL_ARRAY); }

void RenderStateCache::setVertexArray(bool on) { setClientArray(vertexArray_, on, GL_VERTEX_ARRAY); }

void RenderStateCache::setCullFace(bool on) {
  if (cullFace_ == on) return;
  if (on) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  ++glCalls_;
  cullFace_ = on;
}

void RenderStateCache::setCullFaceMode(GLenum mode) {
  if (cullFaceMode_ == mode) return;
  glCullFace(mode);
  ++glCalls_;
  cullFaceMode_ = mode;
}

void RenderStateCache::colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  glColorPointer(size, type, stride, pointer);
  ++glCalls_;
}

void RenderStateCache::normalPointer(GLenum type, GLsizei stride, const void* pointer) {
  glNormalPointer(type, stride, pointer);
  ++glCalls_;
}

void RenderStateCache::vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  glVertexPointer(size, type, stride, pointer);
  ++glCalls_;
}

void RenderStateCache::texCoordPointer(GLint size, GLenum type, GLsizei stride,
                                       const void* pointer) {
  glTexCoordPointer(size, type, stride, pointer);
  ++glCalls_;
}

int64_t RenderStateCache::boundTexture(int unit) const {
  KRV_ASSERT(unit >= 0 && unit < kMaxUnits);
  return boundTexture_[unit];
}
