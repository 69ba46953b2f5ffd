#pragma once
// Vertex data on its way to the card. Three kinds of vertex-array object,
// chosen from the driver's extensions by createVertexArrayObject:
// - VertexArrayObject: system memory, plain client arrays;
// - NV_VertexArrayObject: vertex-array-range memory from the render state
//   cache's pool when it has some, else system memory;
// - ATI_VertexArrayObject: an object buffer in card memory, else system
//   memory.
// A VertexArrayFormat describes the interleaved layout of one object;
// bindFormat points the client arrays at it. Array pointers are set through
// the render state cache; enabling the client states is the caller's job.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/GL.h"

// Base of the small GL-side objects; only gives a virtual destructor.
struct OGL2Object {
  virtual ~OGL2Object() = default;
};

struct VertexArrayObject : OGL2Object {
  VertexArrayObject() = default;
  VertexArrayObject(const VertexArrayObject&) = delete;
  VertexArrayObject& operator=(const VertexArrayObject&) = delete;
  ~VertexArrayObject() override = default;

  // Makes room for `size` bytes. The plain kind always succeeds.
  virtual bool allocate(size_t size);  // bytes
  // Copies `length` bytes from `source` to `offset` and returns the number
  // copied: `length`, or 0 when the range does not fit the allocation.
  virtual size_t upload(size_t offset, size_t length, const void* source);  // bytes
  // Points the array of `kind` (GL_VERTEX_ARRAY, GL_NORMAL_ARRAY,
  // GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY) at this object's data + offset.
  // A kind the object does not know is ignored (false).
  virtual bool bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
                    uint32_t vertexCount);  // stride and offset in bytes

  size_t size = 0;              // bytes
  std::vector<uint8_t> memory;  // system-memory buffer (empty when the data is elsewhere)

 protected:
  // Sets the client array pointer of `kind` to `pointer` through the cache.
  static bool setPointer(GLenum kind, GLint components, GLenum type, GLsizei stride,
                         const void* pointer);
};

struct NV_VertexArrayObject : VertexArrayObject {
  // From the cache's vertex-array-range pool when it has room, else the
  // system-memory buffer.
  bool allocate(size_t size) override;
  size_t upload(size_t offset, size_t length, const void* source) override;
  // For pool memory, enables the vertex array range client state the first
  // time any object binds (the pool remembers it) before setting the pointer.
  bool bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
            uint32_t vertexCount) override;

  uint8_t* rangeMemory = nullptr;  // not owned: a block of the cache's varPool, or null
};

struct ATI_VertexArrayObject : VertexArrayObject {
  ~ATI_VertexArrayObject() override;  // frees the object buffer
  // A static object buffer of `size` bytes with no initial data; falls back
  // to system memory when the driver gives none.
  bool allocate(size_t size) override;
  // Updates the buffer at `offset`, discarding its old contents.
  size_t upload(size_t offset, size_t length, const void* source) override;
  // Sets an array object on the buffer (glArrayObjectATI).
  bool bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
            uint32_t vertexCount) override;

  GLuint buffer = 0;  // owned: the object buffer name, 0 when in system memory
};

// An interleaved layout: entries in memory order.
struct VertexArrayFormat : OGL2Object {
  struct Entry {
    GLenum kind;        // GL_VERTEX_ARRAY, GL_COLOR_ARRAY, ...
    GLint components;   // per vertex
    GLenum type;        // GL_FLOAT, GL_UNSIGNED_BYTE, ...
  };

  VertexArrayFormat& add(GLenum kind, GLint components, GLenum type) {
    entries.push_back({kind, components, type});
    return *this;
  }
  // Sum over the entries of components * size of the component type.
  GLsizei stride() const;  // bytes

  std::vector<Entry> entries;
};

// Bytes of one component of a GL type (GL_FLOAT 4, GL_UNSIGNED_BYTE 1...), 0
// for a type it does not know.
size_t glTypeSize(GLenum type);

// The kind the driver supports best (ATI, else NV with
// GL_NV_vertex_array_range2, else plain), allocated with `size` bytes.
std::unique_ptr<VertexArrayObject> createVertexArrayObject(size_t size);  // bytes

// Binds every entry of `format` from `object` in turn: stride = the format's
// stride, each entry at the running offset from `offset`. False when any
// bind failed.
bool bindFormat(VertexArrayObject& object, const VertexArrayFormat& format, size_t offset,
                uint32_t vertexCount);  // offset in bytes
