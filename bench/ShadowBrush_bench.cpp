// Frame cost of the shadow brush, headless at 800x600, with meshes like the
// show's: a centre object of a few thousand triangles and three small
// objects of a few hundred, all 48 small objects in view (from 30 s on).
// Measures, each for a few seconds:
//   - a reference frame that really runs on the driver: clear, one
//     full-screen quad, swap and glFinish,
//   - whole brush frames: the frame reset (clears), the brush, swap and
//     glFinish,
//   - the silhouettes and shadow volumes of all 49 objects alone (no GL).
//
//   shadow_brush_bench [seconds per case]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFrames.h"
#include "brushes/BrushOmbres.h"
#include "brushes/OmbresContext.h"
#include "platform/Headless.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/Material.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "render/RobustMesh.h"
#include "render/ShadowCaster.h"
#include "render/ShadowVolume.h"
#include "show/MeshStock.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels
constexpr int kWarmUpFrames = 5;
constexpr double kDefaultSeconds = 3.0;  // per case
constexpr double kMicrosecondsPerSecond = 1.0e6;
// Brush time of the first frame (every small object in view) and the step
// per frame, whatever the real frame time: every run draws the same frames.
constexpr float kStartTime = 30.0f;         // seconds
constexpr float kFrameStep = 1.0f / 60.0f;  // seconds

constexpr float kTwoPi = 6.2831853f;
constexpr uint8_t kShadowMeshOptions = krv::RobustMesh::kComputeNormals | krv::RobustMesh::kBuildAdjacency;

const char* const kCentreName = "bench/centre.lwo";
const char* const kSmallNames[] = {"bench/1.lwo", "bench/2.lwo", "bench/3.lwo"};

// A closed torus of uSteps x vSteps quads (two triangles each), wound
// outwards, with shared corners.
std::unique_ptr<MeshPrimitive> torus(float ring, float tube, int uSteps, int vSteps) {
  std::vector<Vector3> positions;
  for (int j = 0; j < vSteps; ++j) {
    for (int i = 0; i < uSteps; ++i) {
      const float around = kTwoPi * float(i) / float(uSteps), across = kTwoPi * float(j) / float(vSteps);
      positions.push_back({(ring + tube * std::cos(across)) * std::cos(around), tube * std::sin(across),
                           (ring + tube * std::cos(across)) * std::sin(around)});
    }
  }
  const auto at = [&](int i, int j) { return int32_t((j % vSteps) * uSteps + i % uSteps); };
  std::vector<int32_t> triangles;
  const auto add = [&](int32_t a, int32_t b, int32_t c, const Vector3& outward) {
    const Vector3 &p0 = positions[size_t(a)], &p1 = positions[size_t(b)], &p2 = positions[size_t(c)];
    if (dot(cross(p1 - p0, p2 - p0), outward) < 0.0f) std::swap(b, c);
    triangles.insert(triangles.end(), {a, b, c});
  };
  for (int j = 0; j < vSteps; ++j) {
    for (int i = 0; i < uSteps; ++i) {
      const float around = kTwoPi * (float(i) + 0.5f) / float(uSteps);
      const float across = kTwoPi * (float(j) + 0.5f) / float(vSteps);
      const Vector3 outward{std::cos(across) * std::cos(around), std::sin(across), std::cos(across) * std::sin(around)};
      add(at(i, j), at(i + 1, j), at(i, j + 1), outward);
      add(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), outward);
    }
  }
  auto mesh = std::make_unique<krv::RobustMesh>();
  std::vector<int32_t> slots(triangles.size() / 3, 0);
  mesh->setPositions(std::move(positions), std::move(triangles), std::move(slots), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->rebuild(true, kShadowMeshOptions);
  return primitive;
}

// Runs `frame` (given the brush time) for about `seconds` after a few
// warm-up frames; returns microseconds per frame.
double microsecondsPerFrame(double seconds, const std::function<void(float)>& frame) {
  return benchframes::timeFrames(seconds, kWarmUpFrames, [&frame](long n) {
           frame(kStartTime + float(n) * kFrameStep);
         }).microsecondsPerFrame();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  const std::string error = openHeadlessDevice(kWidth, kHeight, surface, device);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  renderDevice = device.get();
  krv::resetFrameState();
  glViewport(0, 0, kWidth, kHeight);

  // The centre object: a thick ring of 64 x 48 quads; the small objects:
  // rings of 12 x 8, 16 x 10 and 20 x 12 quads.
  krv::meshStock().add(kCentreName, torus(0.7f, 0.3f, 64, 48).release());
  const int smallSteps[3][2] = {{12, 8}, {16, 10}, {20, 12}};
  for (int i = 0; i < 3; ++i) {
    krv::meshStock().add(kSmallNames[i], torus(1.0f, 0.45f, smallSteps[i][0], smallSteps[i][1]).release());
  }

  krv::Mat_Lit base[5];
  krv::Mat_Lit orbit[2];
  for (krv::Mat_Lit& material : base) material.diffuse = {0.9f, 0.6f, 0.2f, 1.0f};
  orbit[1].diffuse = {0.3f, 0.5f, 0.9f, 1.0f};
  krv::BrushOmbres brush;
  brush.centreMeshName = kCentreName;
  for (krv::Mat_Lit& material : base) brush.baseMaterials.push_back(&material);
  for (krv::Mat_Lit& material : orbit) brush.orbitMaterials.push_back(&material);
  for (const char* name : kSmallNames) brush.orbitMeshNames.push_back(name);
  brush.channels[2].setDefaultValue(1.0f);
  brush.channels[3].setDefaultValue(1.0f);

  // The reference: a frame the driver cannot skip.
  const double referenceMicroseconds = microsecondsPerFrame(seconds, [](float) {
    krv::resetFrameState();
    benchframes::drawFullScreenQuad();
    renderDevice->swapBuffers();
    glFinish();
  });

  const double brushMicroseconds = microsecondsPerFrame(seconds, [&brush](float time) {
    krv::resetFrameState();
    brush.render(time);
    renderDevice->swapBuffers();
    glFinish();
  });

  // Silhouettes and volumes alone: the brush's own casters are private, so
  // a context of the same meshes, its objects placed as the brush places them.
  krv::OmbresContext context(kCentreName, brush.orbitMeshNames, brush.orbitMaterials);
  const float r = context.size;
  const Vector3 shadowLight{r, r, 5.0f * r};
  size_t silhouetteEdges = 0;
  const double buildMicroseconds = microsecondsPerFrame(seconds, [&](float t) {
    silhouetteEdges = 0;
    context.place(t);
    const auto build = [&](krv::ShadowCaster& caster, const Vector3& light) {
      caster.computeSilhouette(light);
      context.volume.build(caster.silhouette(), caster.mesh().positions.values, light);
      silhouetteEdges += caster.silhouette().size();
    };
    build(*context.centreCaster, context.centreInverse.transformPoint(shadowLight));
    for (const krv::OmbresOrbiter& orbiter : context.orbiters)
      build(*context.orbitCasters[size_t(orbiter.meshIndex)], orbiter.modelInverse.transformPoint(shadowLight));
  });

  size_t centreTriangles = context.centreMesh->mesh()->triangleCount();
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("centre object: %zu triangles, %zu edges; small objects:", centreTriangles,
              context.centreMesh->mesh()->adjacency->edges.size());
  for (const MeshPrimitive* mesh : context.orbitMeshes) std::printf(" %u", mesh->mesh()->triangleCount());
  std::printf(" triangles; 49 objects in view, %zu silhouette edges in the last frame\n", silhouetteEdges);
  std::printf("\n%-52s %10s %12s\n", "case (800x600, headless)", "frames/s", "us/frame");
  const struct {
    const char* name;
    double microseconds;
  } rows[] = {{"reference: clear + full-screen quad + swap + finish", referenceMicroseconds},
              {"shadow brush frame (reset + render + swap + finish)", brushMicroseconds},
              {"silhouettes + volumes of 49 objects (no GL)", buildMicroseconds}};
  for (const auto& row : rows) {
    std::printf("%-52s %10.1f %12.0f\n", row.name, kMicrosecondsPerSecond / row.microseconds, row.microseconds);
  }
  std::printf("\nbrush frame = %.1f reference frames; silhouettes + volumes = %.0f%% of a brush frame\n",
              brushMicroseconds / referenceMicroseconds, 100.0 * buildMicroseconds / brushMicroseconds);

  krv::meshStock().clear();
  renderDevice = nullptr;
  closeHeadlessDevice(surface, device);
  return 0;
}
