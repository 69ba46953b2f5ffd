/*
 * Keeps interleaved vertex data in system memory, in a block of the render state cache's
 * vertex-array-range pool, or in an ATI object buffer, and points the GL client arrays at it.
 * createVertexArrayObject picks the kind from the extension flags and allocates at once. Each
 * derived kind checks for its own storage (a null block, a zero buffer name) on every upload and
 * bind, and falls back to the base system-memory path when it has none. Data goes through
 * allocate, then upload at byte offsets, then bindFormat, which calls bind for each format entry
 * at a running offset.
 */
#include "render/VertexArrayObject.h"

#include <climits>
#include <cstring>

#include "core/Log.h"
#include "render/RenderStateCache.h"

namespace {

// Whether [offset, offset + length) lies inside `size` bytes, written so
// that no sum can wrap.
bool fits(size_t offset, size_t length, size_t size) { return offset <= size && length <= size - offset; }

}  // namespace

size_t glTypeSize(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
      return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
      return 4;
    case GL_DOUBLE:
      return 8;
    // A 0 here means such an entry adds nothing to the stride or to bindFormat's running offset.
    default:
      return 0;
  }
}

// Example: a GL_FLOAT position of 3 components plus a GL_UNSIGNED_BYTE colour of 4 gives 3*4 + 4*1
// = 16 bytes.
GLsizei VertexArrayFormat::stride() const {
  size_t bytes = 0;
  for (const Entry& e : entries) bytes += size_t(e.components) * glTypeSize(e.type);
  return GLsizei(bytes);
}

// --- Plain: system memory --------------------------------------------------------------

bool VertexArrayObject::allocate(size_t bytes) {
  size = bytes;
  // Zero-fills and replaces anything held before, so a second allocate discards earlier uploads.
  memory.assign(bytes, 0);
  return true;
}

size_t VertexArrayObject::upload(size_t offset, size_t length, const void* source) {
  if (!fits(offset, length, memory.size())) {
    krv::log("VertexArrayObject: upload of %zu bytes at %zu past its %zu bytes", length, offset,
             memory.size());
    return 0;
  }
  // Zero lengths skip memcpy, so an empty upload with a null source never reaches it.
  if (length > 0) std::memcpy(memory.data() + offset, source, length);
  return length;
}

bool VertexArrayObject::bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
                             uint32_t /*vertexCount*/) {
  // An offset equal to the size is accepted and yields a pointer to the end of the buffer.
  if (offset > memory.size()) return false;
  return setPointer(kind, components, type, stride, memory.data() + offset);
}

bool VertexArrayObject::setPointer(GLenum kind, GLint components, GLenum type, GLsizei stride,
                                   const void* pointer) {
  switch (kind) {
    case GL_VERTEX_ARRAY:
      renderStateCache->vertexPointer(components, type, stride, pointer);
      return true;
    case GL_NORMAL_ARRAY:
      renderStateCache->normalPointer(type, stride, pointer);
      return true;
    case GL_COLOR_ARRAY:
      renderStateCache->colorPointer(components, type, stride, pointer);
      return true;
    case GL_TEXTURE_COORD_ARRAY:
      renderStateCache->texCoordPointer(components, type, stride, pointer);
      return true;
    default:
      return false;
  }
}

// --- NV: vertex-array-range memory ---------------------------------------------------

bool NV_VertexArrayObject::allocate(size_t bytes) {
  size = bytes;
  rangeMemory = static_cast<uint8_t*>(renderStateCache->varPool.allocate(bytes));
  // No pool, or a full one: system memory draws the same, only slower.
  if (rangeMemory == nullptr) memory.assign(bytes, 0);
  return true;
}

size_t NV_VertexArrayObject::upload(size_t offset, size_t length, const void* source) {
  if (rangeMemory == nullptr) return VertexArrayObject::upload(offset, length, source);
  if (!fits(offset, length, size)) {
    krv::log("NV_VertexArrayObject: upload of %zu bytes at %zu past its %zu bytes", length, offset, size);
    return 0;
  }
  if (length > 0) std::memcpy(rangeMemory + offset, source, length);
  return length;
}

bool NV_VertexArrayObject::bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
                                uint32_t vertexCount) {
  // The range is enabled only for pool memory: with it on, a pointer outside
  // the range would be undefined.
  if (rangeMemory == nullptr) return VertexArrayObject::bind(kind, components, type, stride, offset, vertexCount);
  if (offset > size) return false;
  VarPool& pool = renderStateCache->varPool;
  // The flag lives on the pool shared by all NV objects, so the client state is enabled once, not
  // once per object.
  if (!pool.withoutFlushEnabled) {
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
    pool.withoutFlushEnabled = true;
  }
  return setPointer(kind, components, type, stride, rangeMemory + offset);
}

// --- ATI: object buffers in card memory ------------------------------------------------

ATI_VertexArrayObject::~ATI_VertexArrayObject() {
  // Only a nonzero name is freed; without the loaded entry point nothing is called.
  if (buffer != 0 && glFreeObjectBufferATI != nullptr) glFreeObjectBufferATI(buffer);
}

bool ATI_VertexArrayObject::allocate(size_t bytes) {
  size = bytes;
  buffer = 0;
  // GLsizei cannot carry more than INT_MAX bytes, so larger requests, like a missing extension or
  // entry point, fall back to system memory.
  if (has_ATI_vertex_array_object && glNewObjectBufferATI != nullptr && bytes <= size_t(INT_MAX)) {
    buffer = glNewObjectBufferATI(GLsizei(bytes), nullptr, GL_STATIC_ATI);
  }
  if (buffer == 0) memory.assign(bytes, 0);
  return true;
}

size_t ATI_VertexArrayObject::upload(size_t offset, size_t length, const void* source) {
  if (buffer == 0) return VertexArrayObject::upload(offset, length, source);
  if (!fits(offset, length, size)) {
    krv::log("ATI_VertexArrayObject: upload of %zu bytes at %zu past its %zu bytes", length, offset, size);
    return 0;
  }
  glUpdateObjectBufferATI(buffer, GLuint(offset), GLsizei(length), source, GL_DISCARD_ATI);
  return length;
}

bool ATI_VertexArrayObject::bind(GLenum kind, GLint components, GLenum type, GLsizei stride, size_t offset,
                                 uint32_t vertexCount) {
  if (buffer == 0) return VertexArrayObject::bind(kind, components, type, stride, offset, vertexCount);
  if (offset > size) return false;
  switch (kind) {
    case GL_VERTEX_ARRAY:
    case GL_NORMAL_ARRAY:
    case GL_COLOR_ARRAY:
    case GL_TEXTURE_COORD_ARRAY:
      // The array reads from the object buffer at this byte offset instead of from a client
      // pointer.
      glArrayObjectATI(kind, components, type, stride, buffer, GLuint(offset));
      return true;
    default:
      return false;
  }
}

// --- Choice and binding ------------------------------------------------------------------

std::unique_ptr<VertexArrayObject> createVertexArrayObject(size_t bytes) {
  std::unique_ptr<VertexArrayObject> object;
  // When both extensions are present, ATI is chosen.
  if (has_ATI_vertex_array_object) {
    object = std::make_unique<ATI_VertexArrayObject>();
  } else if (has_NV_vertex_array_range2) {
    object = std::make_unique<NV_VertexArrayObject>();
  } else {
    object = std::make_unique<VertexArrayObject>();
  }
  // Each allocate shown returns true, falling back to system memory where needed, so the object is
  // usable either way.
  object->allocate(bytes);
  return object;
}

bool bindFormat(VertexArrayObject& object, const VertexArrayFormat& format, size_t offset,
                uint32_t vertexCount) {
  const GLsizei stride = format.stride();
  bool ok = true;
  for (const VertexArrayFormat::Entry& e : format.entries) {
    // bind comes before && so the later entries are still bound after an earlier one fails.
    ok = object.bind(e.kind, e.components, e.type, stride, offset, vertexCount) && ok;
    // Example: with the 16-byte layout above and offset 0, the position binds at 0 and the colour
    // at 12.
    offset += size_t(e.components) * glTypeSize(e.type);
  }
  return ok;
}
