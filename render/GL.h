#pragma once
// The one header through which rendering code calls OpenGL, GLU, WGL and the
// pixel-format functions. The system headers give the types and constants;
// every function name is then redirected to its slot in the process-wide GL
// entry-point table, which render/GLBinding.h fills at run time. Nothing in
// the engine links against libGL or libGLU.
//
// Optional features are guarded by their group's flag (has_ARB_multitexture
// and the like): a slot of a group whose flag is 0 may be null.
//
// Note: after this header a bare entry point name is the table slot itself,
// an lvalue, so `glBindTexture = fake;` replaces the slot. Never spell the
// slot as `glTable.glBindTexture`: the member name would be redirected too.

#include <cstdint>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/WinGL.h"

// The GL entry-point table: one function pointer per entry point, null until
// bound. A slot that has been set is never looked up again.
struct GLEntryPointTable {
#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) ret(*name) params = nullptr;
#include "render/GLEntryPoints.inc"
};

extern GLEntryPointTable glTable;

// Availability flags, one per group, used as booleans; each starts at 1.
#define KRV_GL_GROUP(flag, probeName) extern int32_t flag;
#define KRV_GL_ENTRY(flag, ret, name, params)
#include "render/GLEntryPoints.inc"

#include "render/GLRedirect.inc"
