#pragma once
// The process-wide render state cache: texture-unit enables, texture
// bindings, the active unit, client arrays, face culling and the matrix mode
// are changed only through it, and it sends OpenGL calls only for what
// changes. Code that changes any of these states directly must restore them.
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

  // GL calls made since the last reset; the frame loop reads and resets it.
  uint32_t glCallCount() const { return glCalls_; }
  void resetGLCallCount() { glCalls_ = 0; }

  VarPool varPool;

 private:
  void setClientArray(bool& state, bool on, GLenum array);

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
  uint32_t glCalls_ = 0;  // calls sent since the last reset
};

// The process-wide cache, created before the program's entry code runs.
extern RenderStateCache* renderStateCache;  // not owned: a static instance

// Starts the process-wide cache over, as for a context that has just been
// made (the device does it when it creates its context).
void resetRenderStateCache();
