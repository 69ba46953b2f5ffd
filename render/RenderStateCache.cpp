/*
 * Implements the cache by comparing each request with the recorded state and sending the GL call
 * only on a difference, counting every call sent. Server states are wrapped in Known, whose change
 * both tests and records. forgetServerState clears their known flags so the next request of each
 * is sent. Texture-unit methods go through selectUnit, which also switches the client unit. The
 * one static instance is reached through renderStateCache, and resetRenderStateCache rebuilds it
 * in place, which also frees the vertex-array-range block.
 */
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
  // Destroys, then reconstructs in place, so the pointer stays valid and every field returns to
  // its initial value for a newly made context.
  renderStateCache->~RenderStateCache();
  new (renderStateCache) RenderStateCache();
}

void* VarPool::allocate(size_t n) {
  // A pool with no block hands out nothing.
  if (base == nullptr) return nullptr;
  // used + n > size, written so that a huge n cannot wrap around.
  if (n > size || used > size - n) return nullptr;
  void* block = base + used;
  // used moves to the next multiple of 32 above used + n. Example: used 0 with n 40 gives 64, and
  // used 0 with n 32 also gives 64. used may then exceed size, after which the check above refuses
  // every request.
  used = (used + n) / kVarBlockAlignment * kVarBlockAlignment + kVarBlockAlignment;
  return block;
}

RenderStateCache::~RenderStateCache() {
  // Runs only when a block was allocated; each entry point is checked for null before it is
  // called.
  if (varPool.base == nullptr) return;
  if (glDisableClientState != nullptr) glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
  if (wglFreeMemoryNV != nullptr) wglFreeMemoryNV(varPool.base);
  varPool = VarPool{};
}

void RenderStateCache::setTextureUnits(uint32_t mask) {
  // XOR leaves only the units whose state differs. Example: enabled 0b011 and mask 0b110 touch
  // unit 0 (disable) and unit 2 (enable), and skip unit 1.
  const uint32_t changed = mask ^ enabledUnits_;
  for (int unit = 0; unit < kMaxUnits; ++unit) {
    const uint32_t bit = uint32_t{1} << unit;
    if ((changed & bit) == 0) continue;
    // Without GL_ARB_multitexture selectUnit does nothing, so every toggled unit's call lands on
    // the current unit.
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
  // Names are compared as int64_t, so the initial kNoTexture never equals a real name and the
  // first bind on each unit is always sent.
  if (boundTexture_[unit] == static_cast<int64_t>(name)) return;
  selectUnit(unit);
  glBindTexture(GL_TEXTURE_2D, name);
  ++glCalls_;
  boundTexture_[unit] = name;
}

void RenderStateCache::selectUnit(int unit) {
  KRV_ASSERT(unit >= 0 && unit < kMaxUnits);
  if (unit == activeUnit_) return;
  // Returns before activeUnit_ is updated, so without the extension it keeps its initial 0.
  if (has_ARB_multitexture == 0) return;
  const GLenum texture = GL_TEXTURE0_ARB + static_cast<GLenum>(unit);
  glActiveTextureARB(texture);
  // Server and client units move together, so texture enables, bindings and coordinate arrays all
  // address the same unit.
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
  // Culling uses plain known flags rather than Known; a cleared flag forces the next request out
  // whatever the cached value.
  if (cullFaceKnown_ && cullFace_ == on) return;
  cullFaceKnown_ = true;
  if (on) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  ++glCalls_;
  cullFace_ = on;
}

void RenderStateCache::setCullFaceMode(GLenum mode) {
  if (cullFaceModeKnown_ && cullFaceMode_ == mode) return;
  cullFaceModeKnown_ = true;
  glCullFace(mode);
  ++glCalls_;
  cullFaceMode_ = mode;
}

void RenderStateCache::setFrontFace(GLenum mode) {
  // change records the new value before the call is sent.
  if (!frontFace_.change(mode)) return;
  glFrontFace(mode);
  ++glCalls_;
}

void RenderStateCache::setCapability(Known<bool>& state, bool on, GLenum capability) {
  if (!state.change(on)) return;
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
  ++glCalls_;
}

void RenderStateCache::setBlend(bool on) { setCapability(blend_, on, GL_BLEND); }

void RenderStateCache::setBlendFunc(GLenum source, GLenum destination) {
  if (!blendFunc_.change({source, destination})) return;
  glBlendFunc(source, destination);
  ++glCalls_;
}

namespace {

using BlendEquationFn = void (*)(GLenum);

// The entry point that sets the blend equation, or null: the core one with
// GL_ARB_imaging, else the EXT one (defined by GL_EXT_blend_minmax and
// GL_EXT_blend_subtract alike) when the driver can subtract. Read at each
// use, so a replaced table slot is honoured.
BlendEquationFn blendEquationEntry() {
  if (has_ARB_imaging && glBlendEquation != nullptr) return glBlendEquation;
  if (has_EXT_blend_subtract && glBlendEquationEXT != nullptr) return glBlendEquationEXT;
  return nullptr;
}

}  // namespace

bool RenderStateCache::blendEquationAvailable() { return blendEquationEntry() != nullptr; }

void RenderStateCache::setBlendEquation(GLenum mode) {
  const BlendEquationFn entry = blendEquationEntry();
  // The entry point is checked first, so without one the cached equation stays as it was instead
  // of recording a value that was never sent.
  if (entry == nullptr || !blendEquation_.change(mode)) return;
  entry(mode);
  ++glCalls_;
}

void RenderStateCache::setDepthTest(bool on) { setCapability(depthTest_, on, GL_DEPTH_TEST); }

void RenderStateCache::setDepthFunc(GLenum func) {
  if (!depthFunc_.change(func)) return;
  glDepthFunc(func);
  ++glCalls_;
}

void RenderStateCache::setDepthMask(bool on) {
  if (!depthMask_.change(on)) return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  ++glCalls_;
}

void RenderStateCache::setStencilTest(bool on) { setCapability(stencilTest_, on, GL_STENCIL_TEST); }

void RenderStateCache::setStencilFunc(GLenum func, GLint reference, GLuint mask) {
  if (!stencilFunc_.change({func, reference, mask})) return;
  glStencilFunc(func, reference, mask);
  ++glCalls_;
}

void RenderStateCache::setStencilOp(GLenum stencilFail, GLenum depthFail, GLenum depthPass) {
  if (!stencilOp_.change({stencilFail, depthFail, depthPass})) return;
  glStencilOp(stencilFail, depthFail, depthPass);
  ++glCalls_;
}

void RenderStateCache::setStencilMask(GLuint mask) {
  if (!stencilMask_.change(mask)) return;
  glStencilMask(mask);
  ++glCalls_;
}

void RenderStateCache::setAlphaTest(bool on) { setCapability(alphaTest_, on, GL_ALPHA_TEST); }

void RenderStateCache::setAlphaFunc(GLenum func, GLclampf reference) {
  if (!alphaFunc_.change({func, reference})) return;
  glAlphaFunc(func, reference);
  ++glCalls_;
}

void RenderStateCache::setColorMask(bool red, bool green, bool blue, bool alpha) {
  if (!colorMask_.change({red, green, blue, alpha})) return;
  auto b = [](bool on) -> GLboolean { return on ? GL_TRUE : GL_FALSE; };
  glColorMask(b(red), b(green), b(blue), b(alpha));
  ++glCalls_;
}

void RenderStateCache::forgetServerState() {
  // Only server states are forgotten; texture enables, bindings, the active unit, the matrix mode
  // and client arrays keep their cached values.
  cullFaceKnown_ = false;
  cullFaceModeKnown_ = false;
  frontFace_.known = false;
  blend_.known = false;
  blendFunc_.known = false;
  blendEquation_.known = false;
  depthTest_.known = false;
  depthFunc_.known = false;
  depthMask_.known = false;
  stencilTest_.known = false;
  stencilFunc_.known = false;
  stencilOp_.known = false;
  stencilMask_.known = false;
  alphaTest_.known = false;
  alphaFunc_.known = false;
  colorMask_.known = false;
}

void RenderStateCache::colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  // Pointers are not cached, so every call is sent and counted.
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
  // kNoTexture until a name has been bound on the unit since the last reset.
  return boundTexture_[unit];
}
