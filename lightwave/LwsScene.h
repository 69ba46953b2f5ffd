#pragma once
// A LightWave scene as the scene parser (lightwave/LwsParser.h) reads it:
// the items (objects and null objects, lights, cameras, bones) in file order
// with their parenting, motion envelopes and settings, and the scene-wide
// frame range, frame rate, backdrop, ambient light and fog. The same record
// is the import context of the scene's objects, so its surface table
// collects the surfaces of every object of the scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "lightwave/ImportContext.h"
#include "scene/Envelope.h"

namespace LW {

class Scene : public ImportContext {
 public:
  // Item kinds; also the parent kinds of "ParentItem" (0 = none).
  enum Kind : int { kNone = 0, kObject = 1, kLight = 2, kCamera = 3, kBone = 4 };

  // Motion channels of an item, in file order.
  enum Channel : int {
    kPositionX = 0, kPositionY, kPositionZ,
    kHeading, kPitch, kBank,  // degrees, as in the file
    kScaleX, kScaleY, kScaleZ,
  };

  class Entity {
   public:
    explicit Entity(int kind) : kind(kind) {}
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    int kind;
    int parentKind = kNone;  // top four bits of the parent's item number
    int parentIndex = -1;    // -1 = no parent
    std::vector<std::unique_ptr<Envelope>> channels;  // owned, in channel order
    bool pivotKnown = false;
    Vector3 pivot;
    bool unaffectedByFog = false;
  };

  // An object item; a null object has an empty name.
  class Mesh : public Entity {
   public:
    Mesh() : Entity(kObject) {}
    std::string name;  // the object file name
  };

  class Camera : public Entity {
   public:
    Camera() : Entity(kCamera) {}
    float zoomFactor = 1.0f;
    float nearClip = 1.0f;     // world units
    float farClip = 2500.0f;   // world units
  };

  class Light : public Entity {
   public:
    // Light types of the file.
    static constexpr int kDistant = 0;
    static constexpr int kPoint = 1;
    static constexpr int kSpot = 2;

    Light() : Entity(kLight) {}
    std::string name;
    int type = 0;
    Vector4 colour{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 1 once "LightColor" is read
    float intensity = 0.0f;
    float coneAngle = 0.0f;  // degrees
    float range = 0.0f;      // world units
    int falloffType = 0;
    bool lensFlare = false;
    float flareIntensity = 0.0f;
    float flareDissolve = 0.0f;
  };

  class Bone : public Entity {
   public:
    explicit Bone(float falloffType) : Entity(kBone), falloffType(falloffType) {}
    std::string name;
    Vector3 restPosition;
    Vector3 restDirection;  // degrees: (pitch, heading, bank)
    float restLength = 0.0f;
    float strength = 0.0f;
    bool scaleStrength = false;
    int parentBone = -1;    // bits 16 to 27 of the parent item number
    bool limitedRange = false;
    float minRange = 0.0f;
    float maxRange = 0.0f;
    float falloffType;      // the scene's bone falloff type when the bone was added
    bool active = false;
  };

  Scene() = default;
  explicit Scene(std::string searchDirectory) : ImportContext(std::move(searchDirectory)) {}
  ~Scene() override;

  // Appends an item; returns it (owned by the scene).
  Mesh* addMesh();
  Camera* addCamera();
  Light* addLight();
  Bone* addBone();

  std::vector<std::unique_ptr<Entity>> entities;  // owned, file order
  std::vector<Mesh*> meshes;      // not owned: the entities of that kind, file order
  std::vector<Light*> lights;     // not owned
  std::vector<Camera*> cameras;   // not owned
  std::vector<Bone*> bones;       // not owned

  Vector4 backdropColour{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 ambientColour{0.0f, 0.0f, 0.0f, 0.0f};
  float ambientIntensity = 0.0f;
  int fogType = 0;
  float fogMinDistance = 0.0f;  // world units
  float fogMaxDistance = 0.0f;  // world units
  float fogMinAmount = 0.0f;
  float fogMaxAmount = 0.0f;
  Vector4 fogColour{0.0f, 0.0f, 0.0f, 0.0f};
  float boneFalloffType = 4.0f;
  int firstFrame = 0;
  int lastFrame = 0;
  float framesPerSecond = 0.0f;
};

}  // namespace LW
