#include "brushes/BrushMesh.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushDrawing.h"
#include "brushes/BrushView3D.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "show/MeshStock.h"

namespace krv {
namespace {

// Channel numbers of the mesh brush's view.
constexpr int kChannelCentreX = 0;     // screen units
constexpr int kChannelCentreY = 1;     // screen units
constexpr int kChannelViewWidth = 2;   // fraction of the screen width
constexpr int kChannelViewHeight = 3;  // fraction of the screen height

// The camera, in multiples of the mesh size R: the far plane, the half size
// of the near rectangle, and the light's place relative to the viewer.
constexpr float kFarSizes = 5.0f;
constexpr float kHalfViewSizes = 0.5f;
constexpr float kLightSizes[3] = {1.0f, 1.0f, 3.0f};

// OpenGL's initial colours of light 0, which a scene drawn before may have
// changed.
constexpr GLfloat kLightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Not positive for a mesh without a box.
float meshSize(const MeshPrimitive& mesh) {
  const RobustMesh* data = mesh.mesh();
  if (!data || data->bounds.empty) return 0.0f;
  return krv::meshSize(data->bounds);
}

// Light 0 at the given place relative to the viewer (model-view identity),
// with OpenGL's initial colours.
void placeViewerLight(float size) {
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat position[4] = {kLightSizes[0] * size, kLightSizes[1] * size, kLightSizes[2] * size, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
}

}  // namespace

void BrushMesh::render(float localTime) {
  evaluateChannels(localTime);
  const float angleX = rotX.evaluate(localTime);  // degrees
  const float angleY = rotY.evaluate(localTime);  // degrees
  const float angleZ = rotZ.evaluate(localTime);  // degrees
  const float z = zoom.evaluate(localTime);

  MeshPrimitive* mesh = meshStock().get(meshName);
  const float size = mesh ? meshSize(*mesh) : 0.0f;
  if (!(size > 0.0f) || !std::isfinite(size)) {
    reportOnce(reportedMesh_, "the mesh brush has no mesh (or an empty one) to draw", meshName);
    return;
  }
  // The eye and the near plane move with the zoom: without a positive one
  // there is no view.
  if (!(z > 0.0f) || !std::isfinite(z)) {
    reportOnce(reportedZoom_, "the mesh brush's zoom is not positive: it skips such frames", meshName);
    return;
  }

  const Camera camera({0.0f, 0.0f, (z + 1.0f) * size}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, z * size,
                      kFarSizes * size, kHalfViewSizes * size, kHalfViewSizes * size);

  const ViewRect view = viewAroundCentre(value[kChannelCentreX], value[kChannelCentreY], value[kChannelViewWidth],
                                         value[kChannelViewHeight]);
  if (!view.hasArea()) return;
  setViewport(view);
  if (clearDepth) clearView(nullptr);
  setFrameCullingAndDepthTest();

  // The light sits relative to the viewer whatever model-view the brushes
  // before left, whether or not the depth was reset.
  placeViewerLight(size);

  // The projection's scale stays 2 on both axes whatever the zoom: the zoom
  // moves the eye and the near plane together.
  RenderStateCache& cache = *renderStateCache;
  cache.setMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / z, 1.0f / z, 1.0f);
  glMultMatrixf(camera.projectionMatrix().data());
  cache.setMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.viewMatrix().data());
  glRotatef(angleZ, 0.0f, 0.0f, 1.0f);
  glRotatef(angleY, 0.0f, 1.0f, 0.0f);
  glRotatef(angleX, 1.0f, 0.0f, 0.0f);

  // Beyond a zoom of 5 the near plane passes the far one: the mesh lies
  // wholly outside the view.
  if (camera.nearDist() < camera.farDist()) drawPieces(*mesh, materials, camera);

  glDisable(GL_LIGHT0);
  setFullViewport();
  setFrameState();
  endTexturing();
}

}  // namespace krv
