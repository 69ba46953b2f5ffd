// The stored record of a scene.
#include <typeinfo>
#include <vector>

#include "core/Log.h"
#include "render/MeshPrimitive.h"
#include "render/Primitive.h"
#include "render/RobustMesh.h"
#include "render/TextureImage.h"
#include "scene/KeyframeHandler.h"
#include "scene/Mat_LW.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"

// Each stored class registers its factory from its own object file, which a
// static link brings in only when something refers to the class. A scene
// file may hold any of these, so whatever reads scenes refers to them all
// through this table (nothing in a show that only loads scenes names a
// TransformNode, for one).
extern const std::type_info* const kSceneFileClasses[];
const std::type_info* const kSceneFileClasses[] = {
    &typeid(TransformNode),           &typeid(ShapeNode),
    &typeid(LightNode),               &typeid(CameraNode),
    &typeid(BoneNode),                &typeid(SkinNode),
    &typeid(ConstantKeyframeHandler),
    &typeid(LW6KeyframeHandler),      &typeid(RotationControler),
    &typeid(QuaternionRotationControler), &typeid(EulerAnglesRotationControler),
    &typeid(Surface),                 &typeid(Mat_LW),
    &typeid(MeshPrimitive),           &typeid(krv::RobustMesh),
    &typeid(TextureImage),
};

void Scene::serialize(persistent_store& store, bool writing) {
  persistent::serialize(store, writing);
  if (writing) {
    store.writeCount(uint32_t(materials_.size()));
    for (const Surface* material : materials_) writeRecord(*material, store);
    store.writeCount(uint32_t(textures_.size()));
    for (const TextureImage* texture : textures_) writeRecord(*texture, store);
    store.writeCount(uint32_t(primitives_.size()));
    for (const Primitive* primitive : primitives_) {
      // The list is stored as complete records, which cannot say "none". An
      // empty slot (an object that failed to load) goes as a mesh primitive
      // without a mesh: it draws nothing either, and the indices of the
      // primitives after it stay right.
      if (primitive) {
        writeRecord(*primitive, store);
      } else {
        const MeshPrimitive empty;
        writeRecord(empty, store);
      }
    }
    store.writeBool(root_ != nullptr);
    if (root_) writeRecord(*root_, store);
  } else {
    // Each object is kept as soon as it is read, so a failure later frees it
    // with the scene.
    const uint32_t materialCount = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < materialCount; ++i) {
      materials_.push_back(readRecordAs<Surface>(store));
      if (materials_.back()) materialIndex_.emplace(materials_.back()->name, int32_t(materials_.size() - 1));
    }
    const uint32_t textureCount = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < textureCount; ++i) textures_.push_back(readRecordAs<TextureImage>(store));
    const uint32_t primitiveCount = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < primitiveCount; ++i) primitives_.push_back(readRecordAs<Primitive>(store));
    if (store.readBool()) {
      root_ = readRecordAs<SceneNode>(store);
      adoptTree();
    }
  }
  store.transfer(writing, colourA);
  store.transfer(writing, colourB);
  store.transfer(writing, fogEnabled);
  store.transfer(writing, fogStart);
  store.transfer(writing, fogEnd);
  store.transfer(writing, fogColour);
}

void Scene::adoptTree() {
  if (root_->parent_) {
    krv::log("Scene: the root node read has a parent");
    throw persistent::corrupt;
  }
  // Every node, depth first, without recursion. The owning links were read
  // as new objects, so this is a tree and the walk ends.
  std::vector<SceneNode*> pending{root_};
  while (!pending.empty()) {
    SceneNode* node = pending.back();
    pending.pop_back();
    // A node read without a scene link belongs to this scene all the same;
    // a light or camera registers here now if it has not already.
    node->setScene(this);
    if (const auto* shape = dynamic_cast<const ShapeNode*>(node)) {
      if (shape->primitiveIndex != ShapeNode::kNoPrimitive &&
          (shape->primitiveIndex < 0 || size_t(shape->primitiveIndex) >= primitives_.size())) {
        krv::log("Scene: shape node with primitive %d of %zu", shape->primitiveIndex, primitives_.size());
        throw persistent::corrupt;
      }
    }
    if (node->nextSibling_) pending.push_back(node->nextSibling_);
    if (node->firstChild_) pending.push_back(node->firstChild_);
  }
}
