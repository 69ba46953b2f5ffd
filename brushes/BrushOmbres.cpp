#include "brushes/BrushOmbres.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushView3D.h"
#include "brushes/OmbresContext.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/Material.h"
#include "render/MeshPrimitive.h"
#include "render/RenderSize.h"
#include "render/RenderStateCache.h"

namespace krv {

static_assert(BrushOmbres::kOrbiterCount == OmbresContext::kOrbiterCount);
static_assert(BrushOmbres::kRingSize == OmbresContext::kRingSize);

namespace {

// The small objects appear one after another from kFirstOrbiterTime on.
constexpr float kFirstOrbiterTime = 4.0f;     // seconds
constexpr float kOrbitersPerSecond = 2.5f;

void pushTransform(const Matrix44& transform) {
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(transform.data());
}

void popTransform() {
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace

BrushOmbres::BrushOmbres() = default;

BrushOmbres::~BrushOmbres() = default;

void BrushOmbres::render(float localTime) {
  const float t = localTime;
  if (!context_) context_ = std::make_unique<OmbresContext>(centreMeshName, orbitMeshNames, orbitMaterials);
  evaluateChannels(t);
  OmbresContext& c = *context_;
  // Without its centre object the brush has neither size nor camera.
  if (c.centreMesh == nullptr) return;

  setViewport(viewAroundCentre(value[0], value[1], value[2], value[3]));

  const float r = c.size;
  const Camera& camera = *c.camera;
  RenderStateCache& cache = *renderStateCache;
  loadCameraMatrices(camera);

  c.place(t);
  const Matrix44& centre = c.centre;
  const Matrix44& centreInverse = c.centreInverse;

  // Orbiter k takes part once k < n.
  const float appeared = std::trunc((t - kFirstOrbiterTime) * kOrbitersPerSecond);
  const size_t visible = appeared <= 0.0f ? 0 : std::min(c.orbiters.size(), size_t(appeared));
  const auto orbiterMesh = [&c](const OmbresOrbiter& orbiter) { return c.orbitMeshes[size_t(orbiter.meshIndex)]; };

  // The centre object and the orbiters that take part, every piece with the
  // base material of its slot, or the orbiters with their own material.
  // Without base materials nothing is drawn.
  const auto drawObjects = [&](bool orbitersOwnMaterial) {
    if (baseMaterials.empty()) return;
    pushTransform(centre);
    drawPieces(*c.centreMesh, baseMaterials, camera);
    popTransform();
    for (size_t k = 0; k < visible; ++k) {
      const OmbresOrbiter& orbiter = c.orbiters[k];
      const MeshPrimitive* mesh = orbiterMesh(orbiter);
      if (mesh == nullptr) continue;
      pushTransform(orbiter.model);
      drawPieces(*mesh, baseMaterials, camera, orbitersOwnMaterial ? orbiter.material : nullptr);
      popTransform();
    }
  };

  // Ambient pass: the light is still off, so lit materials show their
  // ambient term everywhere.
  drawObjects(false);

  // Shadow volumes from a point above and in front of the scene, each built
  // in its object's own space.
  const Vector3 shadowLight{r, r, 5.0f * r};
  const auto countVolume = [&c, &shadowLight](ShadowCaster& caster, const Matrix44& model, const Matrix44& inverse) {
    pushTransform(model);
    const Vector3 light = inverse.transformPoint(shadowLight);
    caster.computeSilhouette(light);
    c.volume.build(caster.silhouette(), caster.mesh().positions.values, light);
    countShadowVolume(c.volume);
    popTransform();
  };
  beginShadowVolumes();
  countVolume(*c.centreCaster, centre, centreInverse);
  for (size_t k = 0; k < visible; ++k) {
    const OmbresOrbiter& orbiter = c.orbiters[k];
    ShadowCaster* caster = c.orbitCasters[size_t(orbiter.meshIndex)].get();
    if (caster != nullptr) countVolume(*caster, orbiter.model, orbiter.modelInverse);
  }
  endShadowVolumes();

  // Lit pass, only where no volume counted.
  cache.setStencilTest(true);
  cache.setStencilFunc(GL_EQUAL, 0, kAllStencilBits);
  cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glEnable(GL_LIGHT0);
  const GLfloat lightPosition[4] = {r, r, 3.0f * r, 1.0f};
  cache.setMatrixMode(GL_MODELVIEW);
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);  // under the view matrix: world space
  drawObjects(true);

  glDisable(GL_LIGHT0);
  cache.setStencilTest(false);
  setFullViewport();
}

}  // namespace krv
