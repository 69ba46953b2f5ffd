#pragma once
// The process-wide render state cache: texture-unit enables, texture
// bindings, the active unit, client arrays, face culling and winding, the
// matrix mode, blending (enable, function, equation), the depth test
// (enable, function, writes), the stencil test (enable, function, operations,
// write mask), the alpha test (enable, function) and the colour writes are
// changed only through it, and it sends OpenGL calls only for what changes.
// Code that changes any of these states directly must restore them; the
// frame reset forgets the server states and sends the frame state again, so
// the cache and OpenGL agree at the start of every frame whatever came
// before.
//
// The cache also owns the vertex-array-range memory pool and counts the GL
// calls it really makes (a per-frame statistic).

#include <cstddef>
#include <cstdint>

#include "render/GL.h"

// A block of vertex-array-range memory handed out to vertex array objects.
struct VarPool {
  uint8_t* base = nullptr;  // owned: from wglAllocateMemoryNV, freed by the cache
  size_t size = 0;          // bytes
  size_t used = 0;          // bytes handed out, a multiple of 32
  // Whether GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV has been enabled (done
  // once, by the first vertex array object that binds pool memory).
  bool withoutFlushEnabled = false;

  // base + used, or null when n more bytes do not fit. Each block starts on
  // a 32-byte boundary.
  void* allocate(size_t n);  // n in bytes
};

class RenderStateCache {
 public:
  // Texture units the cache keeps track of.
  static constexpr int kMaxUnits = 32;
  // Never a texture name: the first bind on each unit is always sent.
  static constexpr int64_t kNoTexture = -1;

  constexpr RenderStateCache() {
    for (int64_t& name : boundTexture_) name = kNoTexture;
  }
  // Disables the vertex array range and frees the pool's block, if it has one.
  ~RenderStateCache();
  RenderStateCache(const RenderStateCache&) = delete;
  RenderStateCache& operator=(const RenderStateCache&) = delete;

  // Enables GL_TEXTURE_2D on the units whose bit is set in `mask` and
  // disables it on the others, touching only units that change.
  void setTextureUnits(uint32_t mask);
  // The same for the GL_TEXTURE_COORD_ARRAY client state of each unit.
  void setTexCoordArrays(uint32_t mask);
  // Binds the 2D texture `name` on `unit` unless it is bound there already.
  void bindTexture(int unit, GLuint name);
  // Makes `unit` the active server and client texture unit. Without
  // GL_ARB_multitexture this does nothing and everything stays on unit 0.
  void selectUnit(int unit);
  void setMatrixMode(GLenum mode);
  void setColorArray(bool on);
  void setNormalArray(bool on);
  void setVertexArray(bool on);
  void setCullFace(bool on);
  // Which faces are culled (GL_BACK, GL_FRONT, GL_FRONT_AND_BACK).
  void setCullFaceMode(GLenum mode);
  // The winding of front faces (GL_CW, GL_CCW).
  void setFrontFace(GLenum mode);

  void setBlend(bool on);
  void setBlendFunc(GLenum source, GLenum destination);
  // The blend equation through GL_ARB_imaging's entry point, else the EXT
  // one (GL_EXT_blend_subtract); does nothing without either.
  void setBlendEquation(GLenum mode);
  // Whether setBlendEquation can do anything with this driver.
  static bool blendEquationAvailable();
  void setDepthTest(bool on);
  void setDepthFunc(GLenum func);
  void setDepthMask(bool on);
  void setStencilTest(bool on);
  void setStencilFunc(GLenum func, GLint reference, GLuint mask);
  void setStencilOp(GLenum stencilFail, GLenum depthFail, GLenum depthPass);
  void setStencilMask(GLuint mask);
  void setAlphaTest(bool on);
  void setAlphaFunc(GLenum func, GLclampf reference);
  void setColorMask(bool red, bool green, bool blue, bool alpha);

  // Forgets every server state above (culling included) so that the next
  // request of each is sent whatever the cache believed: what raw calls did
  // before cannot make the cache and OpenGL disagree afterwards.
  void forgetServerState();

  // Array pointers are passed straight through; they are not cached.
  void colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void normalPointer(GLenum type, GLsizei stride, const void* pointer);
  void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);

  uint32_t enabledUnits() const { return enabledUnits_; }
  uint32_t texCoordArrays() const { return texCoordArrays_; }
  GLenum matrixMode() const { return matrixMode_; }
  int activeUnit() const { return activeUnit_; }
  GLenum cullFaceMode() const { return cullFaceMode_; }
  bool cullFace() const { return cullFace_; }
  int64_t boundTexture(int unit) const;
  bool colorArray() const { return colorArray_; }
  bool normalArray() const { return normalArray_; }
  bool vertexArray() const { return vertexArray_; }
  bool blend() const { return blend_.value; }
  bool depthTest() const { return depthTest_.value; }
  bool depthMask() const { return depthMask_.value; }
  GLenum depthFunc() const { return depthFunc_.value; }
  bool stencilTest() const { return stencilTest_.value; }
  bool alphaTest() const { return alphaTest_.value; }
  GLenum frontFace() const { return frontFace_.value; }

  // GL calls made since the last reset; the frame loop reads and resets it.
  uint32_t glCallCount() const { return glCalls_; }
  void resetGLCallCount() { glCalls_ = 0; }

  VarPool varPool;

 private:
  // A server state's value and whether it is known to be what OpenGL has.
  template <class T>
  struct Known {
    T value;
    bool known = true;
    // True (and the value recorded) when `next` must be sent.
    constexpr bool change(const T& next) {
      if (known && value == next) return false;
      value = next;
      known = true;
      return true;
    }
  };
  struct BlendFunc {
    GLenum source, destination;
    bool operator==(const BlendFunc&) const = default;
  };
  struct StencilFunc {
    GLenum func;
    GLint reference;
    GLuint mask;
    bool operator==(const StencilFunc&) const = default;
  };
  struct StencilOp {
    GLenum stencilFail, depthFail, depthPass;
    bool operator==(const StencilOp&) const = default;
  };
  struct AlphaFunc {
    GLenum func;
    GLclampf reference;
    bool operator==(const AlphaFunc&) const = default;
  };
  struct ColorMask {
    bool red, green, blue, alpha;
    bool operator==(const ColorMask&) const = default;
  };

  void setClientArray(bool& state, bool on, GLenum array);
  void setCapability(Known<bool>& state, bool on, GLenum capability);

  uint32_t enabledUnits_ = 0;    // bit i: GL_TEXTURE_2D enabled on unit i
  uint32_t texCoordArrays_ = 0;  // bit i: GL_TEXTURE_COORD_ARRAY enabled on client unit i
  GLenum matrixMode_ = 0;        // 0 matches no mode, so the first request is sent
  int activeUnit_ = 0;
  GLenum cullFaceMode_ = GL_BACK;
  // Texture name per unit; int64_t so every GLuint differs from kNoTexture.
  int64_t boundTexture_[kMaxUnits] = {};
  bool colorArray_ = false;
  bool normalArray_ = false;
  bool vertexArray_ = false;
  bool cullFace_ = true;
  bool cullFaceKnown_ = true;
  bool cullFaceModeKnown_ = true;
  // OpenGL's initial values, which a new context has.
  Known<GLenum> frontFace_{GL_CCW};
  Known<bool> blend_{false};
  Known<BlendFunc> blendFunc_{{GL_ONE, GL_ZERO}};
  Known<GLenum> blendEquation_{GL_FUNC_ADD};
  Known<bool> depthTest_{false};
  Known<GLenum> depthFunc_{GL_LESS};
  Known<bool> depthMask_{true};
  Known<bool> stencilTest_{false};
  Known<StencilFunc> stencilFunc_{{GL_ALWAYS, 0, ~0u}};
  Known<StencilOp> stencilOp_{{GL_KEEP, GL_KEEP, GL_KEEP}};
  Known<GLuint> stencilMask_{~0u};
  Known<bool> alphaTest_{false};
  Known<AlphaFunc> alphaFunc_{{GL_ALWAYS, 0.0f}};
  Known<ColorMask> colorMask_{{true, true, true, true}};
  uint32_t glCalls_ = 0;  // calls sent since the last reset
};

// The process-wide cache, created before the program's entry code runs.
extern RenderStateCache* renderStateCache;  // not owned: a static instance

// Starts the process-wide cache over, as for a context that has just been
// made (the device does it when it creates its context).
void resetRenderStateCache();
