/*
 * Holds function pointers to the dozen GL entry points the platform tests call, each looked up by
 * name through HeadlessGL::proc when a GLTestFunctions object is built. Every member has a default
 * initializer that performs its own lookup, so constructing the struct does all the lookups at
 * once. complete() then reports whether every lookup succeeded. Callers should check it before
 * calling through the pointers, since any of them may be null.
 */
#pragma once
// The few OpenGL functions the platform tests call, looked up at run time as
// the engine does (libGL.so.1 first, then wglGetProcAddress).

#include <GL/gl.h>

#include "tests/support/HeadlessGL.h"

struct GLTestFunctions {
  // Casts the untyped address from proc to the function-pointer type F. Each initializer passes
  // decltype of its own member as F, so the name and the signature stay together on one line.
  template <typename F>
  static F load(const char* name) {
    return reinterpret_cast<F>(HeadlessGL::proc(name));
  }

  void (*clearColor)(GLclampf, GLclampf, GLclampf, GLclampf) = load<decltype(clearColor)>("glClearColor");
  void (*clear)(GLbitfield) = load<decltype(clear)>("glClear");
  void (*finish)() = load<decltype(finish)>("glFinish");
  void (*getIntegerv)(GLenum, GLint*) = load<decltype(getIntegerv)>("glGetIntegerv");
  const GLubyte* (*getString)(GLenum) = load<decltype(getString)>("glGetString");
  void (*genTextures)(GLsizei, GLuint*) = load<decltype(genTextures)>("glGenTextures");
  void (*deleteTextures)(GLsizei, const GLuint*) = load<decltype(deleteTextures)>("glDeleteTextures");
  void (*bindTexture)(GLenum, GLuint) = load<decltype(bindTexture)>("glBindTexture");
  GLboolean (*isTexture)(GLuint) = load<decltype(isTexture)>("glIsTexture");
  void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) =
      load<decltype(texImage2D)>("glTexImage2D");
  void (*getTexImage)(GLenum, GLint, GLenum, GLenum, void*) = load<decltype(getTexImage)>("glGetTexImage");
  void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) =
      load<decltype(readPixels)>("glReadPixels");

  // True only when all twelve lookups returned non-null; one missing entry point makes the whole
  // set unusable.
  bool complete() const {
    return clearColor && clear && finish && getIntegerv && getString && genTextures && deleteTextures &&
           bindTexture && isTexture && texImage2D && getTexImage && readPixels;
  }
};
