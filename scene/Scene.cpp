// Scenes: resources, cameras and lights, the node tree, animation and the
// preparation after loading.
#include "scene/Scene.h"

#include <algorithm>

#include "core/Log.h"
#include "render/Camera.h"
#include "render/LightParams.h"
#include "render/Primitive.h"
#include "render/TextureImage.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"

namespace {

template <class T>
T* entryAt(const std::vector<T*>& list, int32_t index) {
  return (index >= 0 && size_t(index) < list.size()) ? list[size_t(index)] : nullptr;
}

}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
  // The tree first: its camera and light nodes unregister from this scene on
  // their way out, and the lists must still be there for that.
  delete root_;
  root_ = nullptr;
  cameras_.clear();
  lights_.clear();
  for (Surface* material : materials_) delete material;
  for (Primitive* primitive : primitives_) delete primitive;
  for (TextureImage* texture : textures_) delete texture;
}

// --- Resources ---------------------------------------------------------------------

int32_t Scene::addPrimitive(std::unique_ptr<Primitive> primitive) {
  primitives_.push_back(primitive.release());
  return int32_t(primitives_.size() - 1);
}

bool Scene::addMaterial(std::unique_ptr<Surface> surface) {
  if (!surface) return false;
  // std::string compares length and bytes, zero bytes included.
  if (!materialIndex_.emplace(surface->name, int32_t(materials_.size())).second) return false;
  materials_.push_back(surface.release());
  return true;
}

int32_t Scene::addTexture(std::unique_ptr<TextureImage> texture) {
  textures_.push_back(texture.release());
  return int32_t(textures_.size() - 1);
}

Primitive* Scene::primitive(int32_t index) const { return entryAt(primitives_, index); }
Surface* Scene::material(int32_t index) const { return entryAt(materials_, index); }
TextureImage* Scene::texture(int32_t index) const { return entryAt(textures_, index); }

// --- Cameras and lights --------------------------------------------------------------

void Scene::addCamera(Camera* camera) { cameras_.push_back(camera); }
void Scene::addLight(LightParams* light) { lights_.push_back(light); }

void Scene::removeCamera(const Camera* camera) {
  std::replace(cameras_.begin(), cameras_.end(), const_cast<Camera*>(camera), static_cast<Camera*>(nullptr));
}

void Scene::removeLight(const LightParams* light) {
  std::replace(lights_.begin(), lights_.end(), const_cast<LightParams*>(light),
               static_cast<LightParams*>(nullptr));
}

Camera* Scene::currentCameraObject() const { return entryAt(cameras_, currentCamera_); }

// --- Node tree -------------------------------------------------------------------------

void Scene::setRoot(SceneNode* root) {
  if (root == root_) return;
  // Out of whatever tree or chain holds it, so deleting the old top-level
  // nodes cannot take it along.
  if (root) root->detach();
  SceneNode* old = root_;
  root_ = root;
  delete old;
}

// --- Per frame ---------------------------------------------------------------------------

void Scene::animate(float time) {
  if (root_) root_->update(time, Matrix44());
}

void Scene::prepare() {
  std::vector<const TextureImage*> textures(textures_.begin(), textures_.end());
  reportTextureMemory(textures);

  for (Primitive* primitive : primitives_) {
    if (!primitive) continue;
    // The list is made anew: a scene stored after its own preparation
    // already holds it, and appending again would double it at every load.
    primitive->materialIndices.clear();
    const size_t subMeshes = primitive->subMeshBoxes.size();
    for (size_t slot = 0; slot < subMeshes; ++slot) {
      // A slot without a name matches nothing, like an unknown name: it gets
      // the material count, which draws with no material.
      int32_t index = int32_t(materials_.size());
      if (slot < primitive->materialNames.size()) {
        const auto found = materialIndex_.find(primitive->materialNames[slot]);
        if (found != materialIndex_.end()) index = found->second;
      }
      primitive->materialIndices.push_back(index);
    }
    primitive->prepare();
  }

  if (root_) root_->update(0.0f, Matrix44());
}
