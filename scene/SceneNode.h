#pragma once
// The nodes of a scene graph. A node owns its first child and its next
// sibling, so children form a singly linked list and destroying a first child
// destroys all its younger siblings; the parent link is not owning.
//
// Per frame the owner calls `update` on the first top-level node: each node
// computes its world matrix (its own transform, or its parent's), its own
// bounds in world space, and the box around itself and its descendants, which
// the render traversal culls against.
//
// Kinds: TransformNode (scene/TransformNode.h) places its subtree with
// animated keyframes; ShapeNode draws a primitive of the scene; LightNode and
// CameraNode follow their parent and register their light or camera in the
// scene; BoneNode and SkinNode (scene/SkinNode.h) deform a mesh.
//
// Files: SceneNode.cpp (links, update, the common record), SceneNode_kinds.cpp
// (shape, light, camera and bone nodes).

#include <cstdint>

#include "core/Bounds.h"
#include "core/Matrix44.h"
#include "persistence/persistent.h"
#include "render/Camera.h"
#include "render/LightParams.h"

class Scene;
class Primitive;
class RetainedModeData;
class SkinNode;

class SceneNode : public persistent {
 public:
  // `scene` only sets the scene pointer (lights and cameras also register
  // there).
  explicit SceneNode(Scene* scene = nullptr);
  // A node owns links; it is never copied.
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  // Virtual operations, in this order after persistent's serialize and
  // version.

  // The scene, first child, next sibling and parent links, then the offset
  // matrix. Writing a node writes its whole subtree and its younger siblings.
  // Reading checks that every child read names this node as its parent and
  // every sibling read names the same parent.
  void serialize(persistent_store& store, bool writing) override;
  // Destroys the younger siblings, then the children.
  ~SceneNode() override;
  // Updates this node and each following sibling at `time` (seconds) under
  // `parentWorld`: world and render matrices, world bounds, isStatic, then
  // the children.
  virtual void update(float time, const Matrix44& parentWorld);
  // The node's own transform: writes parentWorld x local into `out` and
  // returns true, or returns false when the node uses its parent's matrix.
  // Also fills `ownBounds` and `isStatic` as the kind requires.
  virtual bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) = 0;
  // Makes this node the first child of `parent`; the children thus lie in
  // reverse order of attachment. A node already in a tree is detached from
  // it first; a sibling chain the node owns apart from a tree is destroyed
  // (a node is attached alone). The node's world bounds are merged into the
  // parent's. Refuses (false, nothing changed) a null parent, the node itself
  // or one of its own descendants, which would make the tree a cycle.
  virtual bool attachTo(SceneNode* parent);
  // Unlinks the node from its parent's children (or from its scene's
  // top-level nodes) and clears its parent and next-sibling links. The
  // caller then owns the node and its subtree.
  virtual void detach();
  // Stores the scene pointer. Lights and cameras move their registration to
  // the new scene. Not passed on to children.
  virtual void setScene(Scene* scene);

  Scene* scene() const { return scene_; }
  SceneNode* parent() const { return parent_; }
  SceneNode* firstChild() const { return firstChild_; }
  SceneNode* nextSibling() const { return nextSibling_; }
  // True when `node` is this node or lies in its subtree (children, their
  // children and so on; not the younger siblings).
  bool isAncestorOf(const SceneNode* node) const;

  // Box of the node's own geometry and all its descendants', in world space.
  AABox worldBounds;
  // The node's own geometry as an oriented box in world space; empty for
  // nodes without geometry.
  OBox ownBounds;
  // 1 when neither the node nor a descendant animates.
  uint8_t isStatic = 0;
  // worldMatrix x offsetMatrix: the matrix the geometry is drawn with.
  Matrix44 renderMatrix;
  // The node's transform in world space; the children's parent matrix.
  Matrix44 worldMatrix;
  // A fixed matrix applied after the node's transform for drawing. The only
  // matrix stored in files.
  Matrix44 offsetMatrix;

 protected:
  // The scene reads and checks the tree it loads, and keeps the chain of
  // top-level nodes (each owned by its older sibling, the root by the scene).
  friend class Scene;

  Scene* scene_ = nullptr;            // not owned
  SceneNode* parent_ = nullptr;       // not owned
  SceneNode* firstChild_ = nullptr;   // owned, with its younger siblings
  SceneNode* nextSibling_ = nullptr;  // owned, with its younger siblings

 private:
  // Object reference tags of the record (see scene/persistent.h).
  static constexpr uint8_t kTagNull = 0;
  static constexpr uint8_t kTagNewRecord = 1;
  static constexpr uint8_t kTagIndexed = 2;

  // The update of this node alone: matrices, bounds, then its children.
  void updateNode(float time, const Matrix44& parentWorld);
  // The younger siblings' records, walked in a loop (see SceneNode.cpp).
  void writeSiblingChain(persistent_store& store) const;
  void readSiblingChain(persistent_store& store);

  // Set while the next serialize is to transfer only what follows the
  // sibling link: the head was done by the sibling chain walk.
  bool tailOnly_ = false;
};

// A node that queues geometry for drawing when the render traversal finds it
// visible.
class RenderableNode : public SceneNode {
 public:
  // Bit 0 of `renderFlags`: draw the primitive with its flag value 8 (the
  // material then draws it without fog).
  static constexpr uint8_t kRenderNoFog = 1;

  explicit RenderableNode(Scene* scene = nullptr) : SceneNode(scene) {}

  // The SceneNode fields, then renderFlags.
  void serialize(persistent_store& store, bool writing) override;
  // Queues the node's visible geometry into `buckets`, seen through `camera`.
  virtual void render(const Camera& camera, RetainedModeData& buckets) = 0;

  // The flags value handed to the primitive: 8 when kRenderNoFog is set.
  int32_t primitiveFlags() const { return (renderFlags & kRenderNoFog) ? 8 : 0; }

  uint8_t renderFlags = 0;
};

// Draws one primitive of the scene, placed by its parent.
class ShapeNode : public RenderableNode {
 public:
  // The primitiveIndex of a node without geometry.
  static constexpr int32_t kNoPrimitive = -1;

  explicit ShapeNode(Scene* scene = nullptr, int32_t primitiveIndex = kNoPrimitive)
      : RenderableNode(scene), primitiveIndex(primitiveIndex) {}

  // The RenderableNode fields, then primitiveIndex as a count (-1 takes five
  // bytes). Reading refuses an index below -1.
  void serialize(persistent_store& store, bool writing) override;
  // ownBounds = the primitive's local box carried by parentWorld x
  // offsetMatrix (empty without a primitive); static; uses the parent's
  // matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;
  // Unless its own box lies wholly outside the view, hands the primitive the
  // camera, renderMatrix, the buckets and primitiveFlags().
  void render(const Camera& camera, RetainedModeData& buckets) override;

  // The scene's primitive at primitiveIndex, or null when there is none (no
  // scene, -1, an index past the list, or an empty slot).
  Primitive* primitive() const;

  int32_t primitiveIndex = kNoPrimitive;  // into the scene's primitives
};

// A light that follows its parent. Registers its LightParams in its scene.
class LightNode : public SceneNode {
 public:
  explicit LightNode(Scene* scene = nullptr);
  LightNode(const LightParams& params, const Vector3& localPosition, Scene* scene = nullptr);
  // Unregisters the light from its scene.
  ~LightNode() override;

  // The SceneNode fields, then worldPosition, colour, the three attenuations,
  // flag and the local position. spotCutoff, hasFlare and directional are not
  // stored: a light read back has no flare and no cone. After reading, the
  // light registers in its scene.
  void serialize(persistent_store& store, bool writing) override;
  // worldPosition and worldTarget from the local position; empty own
  // bounds; static; uses the parent's matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;
  void setScene(Scene* scene) override;

  LightParams params;
  Vector3 localPosition;

 private:
  Scene* registeredIn_ = nullptr;  // not owned: the scene whose lights list holds &params
};

// A camera that follows its parent. Registers its world camera in its scene.
class CameraNode : public SceneNode {
 public:
  // Eye (0, 0, 0), target (0, 0, 1), up (0, 1, 0), near 1, far 2500, half
  // width 1.5, half height 1.125.
  explicit CameraNode(Scene* scene = nullptr);
  // `local` gives eye, target and up in the parent's space.
  explicit CameraNode(const Camera& local, Scene* scene = nullptr);
  // Unregisters the camera from its scene.
  ~CameraNode() override;

  // The SceneNode fields, then the local camera's eye, target, up (3 floats
  // each), near, far, half width and half height. After reading, the world
  // camera is set from the local one and registers in the scene.
  void serialize(persistent_store& store, bool writing) override;
  // The world camera's eye and target are the local ones carried by
  // parentWorld, its up the local orthonormal up turned by it; empty own
  // bounds; isStatic unchanged; uses the parent's matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;
  void setScene(Scene* scene) override;

  // The camera rendering uses; registered in the scene.
  Camera& camera() { return worldCamera_; }
  const Camera& camera() const { return worldCamera_; }
  // Eye, target and up in the parent's space. Setting it also resets the
  // world camera to it until the next update.
  const Camera& localCamera() const { return localCamera_; }
  void setLocalCamera(const Camera& local);

 private:
  Camera worldCamera_;
  Camera localCamera_;
  Scene* registeredIn_ = nullptr;  // not owned: the scene whose cameras list holds &worldCamera_
};

// A bone of a skin (scene/SkinNode.h): placed by its transform parent, it
// reports each update to the skin it drives. Only the SceneNode fields are
// stored.
class BoneNode : public SceneNode {
 public:
  explicit BoneNode(Scene* scene = nullptr) : SceneNode(scene) {}

  // Empty own bounds; static; tells the skin it drives; uses the parent's
  // matrix.
  bool computeTransform(float time, const Matrix44& parentWorld, Matrix44& out) override;

  Vector3 restPosition;          // start of the bone at rest, in the skin's space
  Vector3 restAngles;            // degrees: x pitch, y heading, z bank
  float restLength = 0.0f;       // world units
  float strength = 1.0f;         // weight factor
  float falloffExponent = 4.0f;  // exponent of the distance in the inverse-power weight
  SkinNode* skin = nullptr;      // not owned: the skin this bone drives, or null
  uint8_t limitedRange = 0;      // use the cosine ramp between rangeMin and rangeMax
  float rangeMin = 0.0f;         // world units: full strength
  float rangeMax = 0.0f;         // world units: no influence
};
