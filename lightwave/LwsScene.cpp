// The LightWave scene record: its items.
#include "lightwave/LwsScene.h"

namespace LW {

// Each add method creates an item, gives ownership to entities in file order and keeps a
// non-owning pointer in that kind's list, so the returned pointer stays valid as long as the scene
// does.
Scene::Entity::~Entity() = default;

Scene::~Scene() = default;

Scene::Mesh* Scene::addMesh() {
  auto item = std::make_unique<Mesh>();
  // The pointer is taken before the move, which transfers ownership but not the object itself.
  Mesh* mesh = item.get();
  entities.push_back(std::move(item));
  meshes.push_back(mesh);
  return mesh;
}

Scene::Camera* Scene::addCamera() {
  auto item = std::make_unique<Camera>();
  Camera* camera = item.get();
  entities.push_back(std::move(item));
  cameras.push_back(camera);
  return camera;
}

Scene::Light* Scene::addLight() {
  auto item = std::make_unique<Light>();
  Light* light = item.get();
  entities.push_back(std::move(item));
  lights.push_back(light);
  return light;
}

Scene::Bone* Scene::addBone() {
  // The bone keeps the scene's falloff type as it is now; a later change to boneFalloffType does
  // not reach bones already added.
  auto item = std::make_unique<Bone>(boneFalloffType);
  Bone* bone = item.get();
  entities.push_back(std::move(item));
  bones.push_back(bone);
  return bone;
}

}  // namespace LW
