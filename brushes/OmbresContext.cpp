#include "brushes/OmbresContext.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushView3D.h"
#include "core/Log.h"
#include "render/MeshPrimitive.h"
#include "show/MeshStock.h"

namespace krv {

namespace {

// The mesh of a stock entry, or null (logged) when the stock has none.
MeshPrimitive* findMesh(const std::string& name) {
  MeshPrimitive* mesh = meshStock().get(name);
  if (mesh == nullptr || mesh->mesh() == nullptr) {
    log("Error !! the mesh %s is not in the mesh stock: the shadow brush leaves its object out", name.c_str());
    return nullptr;
  }
  return mesh;
}

// An envelope of TCB keys (time in seconds, value, tension) that repeats.
void keyRepeating(Envelope& envelope, std::initializer_list<Envelope::Key> keys) {
  for (const Envelope::Key& key : keys) envelope.addKey(key.time, key.value, key.tension);
  envelope.setBehaviours(Envelope::kBehaviourRepeat, Envelope::kBehaviourRepeat);
}

Envelope::Key key(float time, float value, float tension = 0.0f) {
  Envelope::Key k;
  k.time = time;
  k.value = value;
  k.tension = tension;
  return k;
}

// The orbiters' spin speed: 25 to 35 degrees per second.
constexpr float kSpeedBase = 30.0f;    // degrees per second
constexpr float kSpeedRange = 10.0f;   // degrees per second

// The rings turn together about a tilted axis.
constexpr float kRingTurnSpeed = 15.0f;  // degrees per second
const Vector3 kRingAxis{0.2f, 0.9f, 0.0f};
// Position i of a ring lies at angle -i * kRingStep.
constexpr float kRingStep = 0.3926991f;  // radians, pi / 8
constexpr float kOrbiterScale = 0.1f;

}  // namespace

OmbresContext::OmbresContext(const std::string& centreMeshName, const std::vector<std::string>& orbitMeshNames,
                             const std::vector<Material*>& orbitMaterials) {
  centreMesh = findMesh(centreMeshName);
  if (centreMesh != nullptr) {
    centreCaster = std::make_unique<ShadowCaster>(*centreMesh->mesh());
    size = meshSize(centreMesh->mesh()->bounds);
    const float r = size;
    camera = std::make_unique<Camera>(Vector3{0.0f, r, 3.0f * r}, Vector3{0.0f, 0.0f, 0.0f},
                                      Vector3{0.0f, 1.0f, 0.0f}, r, 5.0f * r, r / 2.0f, r / 2.0f);
  }
  for (const std::string& name : orbitMeshNames) {
    MeshPrimitive* mesh = findMesh(name);
    orbitMeshes.push_back(mesh);
    orbitCasters.push_back(mesh != nullptr ? std::make_unique<ShadowCaster>(*mesh->mesh()) : nullptr);
  }

  // The draws divide by the list sizes: without both lists there is nothing
  // to draw the orbiters from.
  if (orbitMeshNames.empty() || orbitMaterials.empty()) {
    log("Error !! the shadow brush has %zu orbit meshes and %zu orbit materials: it shows no small objects",
        orbitMeshNames.size(), orbitMaterials.size());
  } else {
    Random15 random;
    const auto unit = [&random] { return float(random.next()) / float(Random15::kMax); };
    orbiters.resize(kOrbiterCount);
    for (OmbresOrbiter& orbiter : orbiters) {
      orbiter.meshIndex = random.next() % int32_t(orbitMeshNames.size());
      orbiter.material = orbitMaterials[size_t(random.next()) % orbitMaterials.size()];
      orbiter.axis.x = unit();
      orbiter.axis.y = unit();
      orbiter.axis.z = unit();
      orbiter.speed = (unit() - 0.5f) * kSpeedRange + kSpeedBase;
    }
  }

  keyRepeating(spinX, {key(0, 10), key(5, -10), key(10, 10)});
  keyRepeating(spinY, {key(0, 10), key(2, -10), key(6, 190), key(8, 170), key(10, 370)});
  keyRepeating(spinZ, {key(0, 10), key(5, -10), key(10, 10)});
  keyRepeating(ringHeight[0], {key(0, -0.2f, 1), key(4, 0.2f), key(8, -0.2f, 1)});
  keyRepeating(ringHeight[1], {key(0, 0.2f, 1), key(4, -0.2f), key(8, 0.2f, 1)});
  keyRepeating(ringRadius[0], {key(0, 1.4f, 1), key(2, 1.6f), key(4, 1.4f), key(6, 1.2f), key(8, 1.4f, 1)});
  keyRepeating(ringRadius[1], {key(0, 1.4f, 1), key(2, 1.2f), key(4, 1.4f), key(6, 1.6f), key(8, 1.4f, 1)});
  // The third ring keeps its unkeyed envelopes: height and radius 0.
}

OmbresContext::~OmbresContext() = default;

void OmbresContext::place(float t) {
  const float spin[3] = {spinX.evaluate(t), spinY.evaluate(t), spinZ.evaluate(t)};
  Matrix44 rx, ry, rz;
  centre = rx.rotationX(spin[0]) * ry.rotationY(spin[1]) * rz.rotationZ(spin[2]);
  centreInverse = rz.rotationZ(-spin[2]) * ry.rotationY(-spin[1]) * rx.rotationX(-spin[0]);

  // The orbiters' transforms: ring turn, place on the ring, own spin, scale.
  for (size_t k = 0; k < orbiters.size(); ++k) {
    OmbresOrbiter& orbiter = orbiters[k];
    const size_t ring = k / kRingSize, position = k % kRingSize;
    const float height = ringHeight[ring].evaluate(t), radius = ringRadius[ring].evaluate(t);
    const float theta = -float(position) * kRingStep;
    const float x = radius * std::cos(theta), z = radius * std::sin(theta);
    Matrix44 turn, onRing, own, scale;
    orbiter.model = turn.rotationAxis(kRingAxis, kRingTurnSpeed * t) * onRing.translation(x, height, z) *
                    own.rotationAxis(orbiter.axis, orbiter.speed * t) *
                    scale.scale(kOrbiterScale, kOrbiterScale, kOrbiterScale);
    orbiter.modelInverse = scale.scale(1.0f / kOrbiterScale, 1.0f / kOrbiterScale, 1.0f / kOrbiterScale) *
                           own.rotationAxis(orbiter.axis, -orbiter.speed * t) * onRing.translation(-x, -height, -z) *
                           turn.rotationAxis(kRingAxis, -kRingTurnSpeed * t);
  }
}

}  // namespace krv
