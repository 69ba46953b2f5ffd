#pragma once
// The frame state: the OpenGL state every brush starts from and leaves as it
// found it, written here once for the frame loop, the loading picture and
// the scene's draw. Back-face culling with clockwise front faces, the depth
// test on with less-or-equal, depth writes on, blending, alpha and stencil
// tests off, all colour writes on, 2D texturing off on every unit.

#include "render/GL.h"

class Camera;

namespace krv {

inline constexpr GLenum kFrameFrontFace = GL_CW;
inline constexpr GLenum kFrameCullFace = GL_BACK;
// The depth comparison of the frame state. Brushes that draw coplanar passes
// rely on less-or-equal: a plain less-than would make the second pass fail.
inline constexpr GLenum kFrameDepthFunc = GL_LEQUAL;
// A stencil write or compare mask over every bit.
inline constexpr GLuint kAllStencilBits = ~0u;

// The frame state through the render state cache (texturing aside, which the
// cache's users switch off themselves): only what differs is sent.
void setFrameState();

// Of the frame state, the culling and the depth test alone: back faces
// culled with clockwise front faces, the depth test on with less-or-equal.
// How the 3D brushes start their draw, whatever the 2D parts left.
void setFrameCullingAndDepthTest();

// The same apart from the stencil test, which stays as the caller set it: a
// scene's draw starts from this, so that a scene brush can confine the scene
// to a stencil mask.
void setFrameStateKeepingStencil();

// The start of every frame: the cache forgets what it believes and the frame
// state is sent in full, then colour, depth and stencil are cleared to zero.
void resetFrameState();

// The camera's projection and view matrices loaded into GL_PROJECTION and
// GL_MODELVIEW, which is left the matrix mode.
void loadCameraMatrices(const Camera& camera);

}  // namespace krv
