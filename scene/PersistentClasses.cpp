#include "scene/PersistentClasses.h"

#include "persistence/dynamic_factory.h"
#include "render/MeshPrimitive.h"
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

void registerPersistentClasses() {
  // The stored names are written byte for byte into scene files: the keyword
  // the class was declared with, one blank, the qualified class name.
  // Function statics: constructed (and linked into the list) on the first
  // call, unlinked at exit.
  static dynamic::factory<Scene> scene("class Scene");
  static dynamic::factory<TransformNode> transformNode("class TransformNode");
  static dynamic::factory<ShapeNode> shapeNode("class ShapeNode");
  static dynamic::factory<LightNode> lightNode("class LightNode");
  static dynamic::factory<CameraNode> cameraNode("class CameraNode");
  static dynamic::factory<BoneNode> boneNode("class BoneNode");
  static dynamic::factory<SkinNode> skinNode("class SkinNode");
  static dynamic::factory<ConstantKeyframeHandler> constantKeyframes("class ConstantKeyframeHandler");
  static dynamic::factory<LW6KeyframeHandler> lw6Keyframes("class LW6KeyframeHandler");
  static dynamic::factory<RotationControler> rotation("struct TransformNode::RotationControler");
  static dynamic::factory<EulerAnglesRotationControler> eulerRotation("class EulerAnglesRotationControler");
  static dynamic::factory<QuaternionRotationControler> quaternionRotation("class QuaternionRotationControler");
  static dynamic::factory<Surface> surface("class Surface");
  static dynamic::factory<Mat_LW> matLW("class Mat_LW");
  static dynamic::factory<MeshPrimitive> meshPrimitive("class MeshPrimitive");
  static dynamic::factory<krv::RobustMesh> robustMesh("class krv::RobustMesh");
  static dynamic::factory<TextureImage> textureImage("class TextureImage");
}
