// Shape, light, camera and bone nodes.
#include "core/Log.h"
#include "render/Primitive.h"
#include "render/RetainedModeData.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"

// --- ShapeNode ------------------------------------------------------------------------

void ShapeNode::serialize(persistent_store& store, bool writing) {
  RenderableNode::serialize(store, writing);
  // The value is read first and checked afterwards, so any index below -1 throws corrupt. An index
  // past the primitives list is accepted here and later only makes primitive() return null.
  store.transferCount(writing, primitiveIndex);
  if (!writing && primitiveIndex < kNoPrimitive) {
    krv::log("ShapeNode: primitive index %d", primitiveIndex);
    throw persistent::corrupt;
  }
}

// Scene::primitive returns null for an index outside its list, so -1 and indices that are too
// large both give null.
Primitive* ShapeNode::primitive() const { return scene_ ? scene_->primitive(primitiveIndex) : nullptr; }

bool ShapeNode::computeTransform(float /*time*/, const Matrix44& parentWorld, Matrix44& /*out*/) {
  const Primitive* shape = primitive();
  // No primitive, or a primitive with an empty local box, leaves the own bounds empty. render
  // never culls such a node.
  if (!shape || shape->localBox.empty) {
    ownBounds.empty = 1;
  } else {
    // The geometry is drawn with parentWorld x offsetMatrix (the node keeps
    // its parent's matrix), so its box is carried by the same product.
    ownBounds = OBox::fromTransformed(shape->localBox, parentWorld * offsetMatrix);
  }
  // This sets only the node's own part. updateNode then ANDs it with each child's flag.
  isStatic = 1;
  // Returning false makes updateNode use parentWorld as the world matrix. renderMatrix is then
  // parentWorld x offsetMatrix, the same product the box was carried by.
  return false;
}

void ShapeNode::render(const Camera& camera, RetainedModeData& buckets) {
  if (!ownBounds.empty && camera.frustum().rejectsOrientedBox(ownBounds)) return;
  Primitive* shape = primitive();
  if (!shape) return;
  shape->render(camera, renderMatrix, buckets, primitiveFlags());
}

// --- LightNode ------------------------------------------------------------------------

LightNode::LightNode(Scene* scene) : SceneNode(nullptr) { setScene(scene); }

// The base gets null so that setScene, which compares against registeredIn_, both registers
// &params and stores the scene.
LightNode::LightNode(const LightParams& lightParams, const Vector3& position, Scene* scene)
    : SceneNode(nullptr), params(lightParams), localPosition(position) {
  setScene(scene);
}

LightNode::~LightNode() {
  if (registeredIn_) registeredIn_->removeLight(&params);
}

void LightNode::setScene(Scene* scene) {
  // Calling it again with the same scene adds nothing twice. A move leaves a null entry in the old
  // scene's lights and appends to the new one.
  if (registeredIn_ != scene) {
    if (registeredIn_) registeredIn_->removeLight(&params);
    if (scene) scene->addLight(&params);
    registeredIn_ = scene;
  }
  SceneNode::setScene(scene);
}

void LightNode::serialize(persistent_store& store, bool writing) {
  SceneNode::serialize(store, writing);
  store.transfer(writing, params.worldPosition);
  store.transfer(writing, params.colour);
  store.transfer(writing, params.constantAttenuation);
  store.transfer(writing, params.linearAttenuation);
  store.transfer(writing, params.quadraticAttenuation);
  store.transfer(writing, params.flag);
  store.transfer(writing, localPosition);
  // SceneNode::serialize stored scene_ without registering. A node built by its default
  // constructor has registeredIn_ null, so this adds the light to the scene.
  if (!writing) setScene(scene_);
}

bool LightNode::computeTransform(float /*time*/, const Matrix44& parentWorld, Matrix44& /*out*/) {
  ownBounds.empty = 1;
  // The target lies one unit along local +z from the position. Example: an identity parent and
  // local (2, 0, 0) give position (2, 0, 0) and target (2, 0, 1).
  params.worldPosition = parentWorld.transformPoint(localPosition);
  params.worldTarget = parentWorld.transformPoint(localPosition + Vector3(0.0f, 0.0f, 1.0f));
  isStatic = 1;
  return false;
}

// --- CameraNode -----------------------------------------------------------------------

namespace {

// The camera of a camera node made without data.
Camera defaultLocalCamera() {
  return Camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, 2500.0f, 1.5f, 1.125f);
}

}  // namespace

CameraNode::CameraNode(Scene* scene) : CameraNode(defaultLocalCamera(), scene) {}

CameraNode::CameraNode(const Camera& local, Scene* scene)
    : SceneNode(nullptr), worldCamera_(local), localCamera_(local) {
  setScene(scene);
}

CameraNode::~CameraNode() {
  if (registeredIn_) registeredIn_->removeCamera(&worldCamera_);
}

void CameraNode::setScene(Scene* scene) {
  if (registeredIn_ != scene) {
    if (registeredIn_) registeredIn_->removeCamera(&worldCamera_);
    if (scene) scene->addCamera(&worldCamera_);
    registeredIn_ = scene;
  }
  SceneNode::setScene(scene);
}

void CameraNode::setLocalCamera(const Camera& local) {
  localCamera_ = local;
  // The world camera is reset as well, so camera() is usable before the next update carries it by
  // the parent.
  worldCamera_ = local;
}

void CameraNode::serialize(persistent_store& store, bool writing) {
  SceneNode::serialize(store, writing);
  // These locals serve both directions: when writing they hold the current values, and when
  // reading transfer overwrites them before the camera is rebuilt.
  Vector3 eye = localCamera_.eye();
  Vector3 target = localCamera_.target();
  Vector3 up = localCamera_.up();
  float nearDist = localCamera_.nearDist();
  float farDist = localCamera_.farDist();
  float halfWidth = localCamera_.halfWidth();
  float halfHeight = localCamera_.halfHeight();
  store.transfer(writing, eye);
  store.transfer(writing, target);
  store.transfer(writing, up);
  store.transfer(writing, nearDist);
  store.transfer(writing, farDist);
  store.transfer(writing, halfWidth);
  store.transfer(writing, halfHeight);
  if (!writing) {
    // setLocalCamera also resets the world camera. setScene then registers &worldCamera_ in the
    // scene that was read.
    setLocalCamera(Camera(eye, target, up, nearDist, farDist, halfWidth, halfHeight));
    setScene(scene_);
  }
}

bool CameraNode::computeTransform(float /*time*/, const Matrix44& parentWorld, Matrix44& /*out*/) {
  ownBounds.empty = 1;
  worldCamera_.setEye(parentWorld.transformPoint(localCamera_.eye()));
  worldCamera_.setTarget(parentWorld.transformPoint(localCamera_.target()));
  // Up is carried as a direction, so the translation of parentWorld does not shift it. isStatic is
  // left as it was.
  worldCamera_.setUp(parentWorld.transformDirection(localCamera_.trueUp()));
  return false;
}

// --- BoneNode -------------------------------------------------------------------------

bool BoneNode::computeTransform(float /*time*/, const Matrix44& /*parentWorld*/, Matrix44& /*out*/) {
  ownBounds.empty = 1;
  isStatic = 1;
  // The skin is told on every update, and it is not owned by the bone.
  if (skin) skin->boneUpdated(this);
  return false;
}
