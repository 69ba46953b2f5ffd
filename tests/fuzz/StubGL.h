#pragma once
// A GL entry-point table without a driver, for the fuzz targets: reading a
// scene uploads its textures and drawing it walks the fixed-function
// pipeline, and a fuzz target has no context for either.
//
// Every slot of render/GL.h gets a function that does nothing and answers
// zero, except where the engine relies on the answer: texture names count
// up, the integer state a driver keeps (bindings, alignments, the texture
// size limit) is remembered, enables are remembered. The calls that take
// the caller's memory read (or write) every byte a driver would: pixel
// uploads, GLU scaling and mipmaps, pixel reads, and indexed and array draws
// through the enabled client arrays. A buffer that is too short then shows
// as an AddressSanitizer report at the engine's call.
//
// An entry point of a group the driver lacks (its has_ flag is 0 when it is
// called) aborts: on such a driver its slot would be null.

#include <cstddef>
#include <cstdint>

namespace stub_gl {

// The extension set the flags describe.
enum class Driver {
  // What Mesa offers a fixed-function program: multitexture, BGRA, texture
  // compression, generated mipmaps, anisotropy, mirrored repeat, ranged
  // draws, compiled arrays, fog distance. No NV or ATI vertex memory.
  kCurrent,
  // OpenGL 1.1 and GLU only: two-pass materials, GLU mipmaps, red-first
  // uploads, plain indexed draws.
  kOld,
};

// Fills every slot, sets every has_ flag for `driver` and forgets all state
// (texture names, bindings, enables, client arrays).
void install(Driver driver);

// Texture names handed out by glGenTextures and not deleted since install.
size_t liveTextureNames();

}  // namespace stub_gl
