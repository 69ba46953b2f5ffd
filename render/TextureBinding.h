#pragma once
// Working on a texture outside the render state cache without leaving the
// cache wrong.
//
// Uploads happen on the main thread and on the background loader thread,
// whose context must not touch the main thread's cache. So an upload binds
// its texture directly and puts the previous binding of the active unit back
// afterwards. Deleting a texture silently rebinds 0 wherever it was bound in
// the current context; on the main context the cache is told first, so a
// later texture that receives the same name is not taken as bound already.

#include <cstdint>

// Remembers the texture bound to GL_TEXTURE_2D of the active unit and binds
// it back when the object goes away (0 instead, when that texture was deleted
// within the scope: binding a deleted name would create a new, empty texture
// under it).
class ScopedTextureBinding {
 public:
  ScopedTextureBinding();
  ~ScopedTextureBinding();
  ScopedTextureBinding(const ScopedTextureBinding&) = delete;
  ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

  void bind(uint32_t name);
  // Deletes `name` through deleteTextureName and remembers it.
  void deleteTexture(uint32_t name);

 private:
  uint32_t previous_;     // the texture bound before
  uint32_t deleted_ = 0;  // the texture deleted within the scope, if any
};

// Sets GL_PACK_ALIGNMENT and GL_UNPACK_ALIGNMENT to 1 (picture rows are not
// padded) for the life of the object, then restores them.
class ScopedByteAlignment {
 public:
  ScopedByteAlignment();
  ~ScopedByteAlignment();
  ScopedByteAlignment(const ScopedByteAlignment&) = delete;
  ScopedByteAlignment& operator=(const ScopedByteAlignment&) = delete;

 private:
  int32_t pack_;    // bytes
  int32_t unpack_;  // bytes
};

// Deletes one texture name (0 is ignored), keeping the render state cache in
// step when the main context is current.
void deleteTextureName(uint32_t name);

// True when the current context is the main one (the device's), or when
// there is no device (tests with a single context).
bool mainContextCurrent();
