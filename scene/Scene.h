#pragma once
// A scene: one tree of nodes and the resources its nodes refer to by index,
// the materials, textures and primitives, all owned by the scene. Per frame
// its owner calls `animate` (time) and then `render`, which culls the tree
// against the current camera, queues the visible geometry per material and
// draws the materials in an order that keeps texture changes few.
//
// Files: Scene.cpp (resources, cameras, animation, preparation), Scene_render.cpp
// (drawing), Scene_store.cpp (the stored record).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"
#include "persistence/persistent.h"

class Camera;
class Primitive;
class SceneNode;
class Surface;
class TextureImage;
struct LightParams;

class Scene : public persistent {
 public:
  // Index of no camera.
  static constexpr int32_t kNoCamera = -1;

  Scene();
  // Destroys the node tree, the materials, the primitives and the textures.
  // The camera and light lists point into nodes and are only emptied.
  ~Scene() override;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The materials, textures and primitives as complete records, the node
  // tree, the colours and the fog. Reading checks the tree it gets: the root
  // has no parent, every node belongs to this scene, and every shape node's
  // primitive index is -1 or an index into the primitives.
  void serialize(persistent_store& store, bool writing) override;

  // --- Resources -------------------------------------------------------------
  // Appends `primitive` (may be null: a slot without geometry) and returns
  // its index.
  int32_t addPrimitive(std::unique_ptr<Primitive> primitive);
  // Appends `surface` and returns true, unless a material with a byte-equal
  // name is already in the list: then nothing is added, `surface` is
  // destroyed and the result is false. A material's name stays as it was
  // when it was added (the scene finds materials by name through an index).
  bool addMaterial(std::unique_ptr<Surface> surface);
  // Appends `texture` and returns its index.
  int32_t addTexture(std::unique_ptr<TextureImage> texture);

  // The entry at `index`, or null when the index is outside the list.
  Primitive* primitive(int32_t index) const;
  Surface* material(int32_t index) const;
  TextureImage* texture(int32_t index) const;
  const std::vector<Primitive*>& primitives() const { return primitives_; }
  const std::vector<Surface*>& materials() const { return materials_; }
  const std::vector<TextureImage*>& textures() const { return textures_; }

  // --- Cameras and lights ----------------------------------------------------
  // Registered by camera and light nodes (not owned). A node that goes away
  // leaves a null entry, so the indices of the others stay as they were.
  void addCamera(Camera* camera);
  void addLight(LightParams* light);
  // Replace the entry for `camera` / `light` by null.
  void removeCamera(const Camera* camera);
  void removeLight(const LightParams* light);
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<LightParams*>& lights() const { return lights_; }

  // Asks for camera `index` from the next render on.
  void setCamera(int32_t index) { pendingCamera_ = index; }
  int32_t currentCamera() const { return currentCamera_; }
  int32_t pendingCamera() const { return pendingCamera_; }
  // The camera at currentCamera, or null when there is none (no camera
  // chosen, an index past the list, or a camera node that has gone).
  Camera* currentCameraObject() const;

  // --- Node tree ---------------------------------------------------------------
  // The first top-level node; its siblings are further top-level nodes.
  SceneNode* root() const { return root_; }
  // Takes ownership of `root` and its siblings; the previous top-level
  // nodes are destroyed. `root` must not be in a tree.
  void setRoot(SceneNode* root);

  // --- Per frame ------------------------------------------------------------------
  // Updates the tree at `time` (seconds) under the identity matrix.
  void animate(float time);
  // Switches to the pending camera, then draws the tree through the current
  // camera: fog, the materials' buckets, then lens flares. Needs a current
  // GL context; the caller has set the viewport.
  void render();
  // Once after reading: the texture memory report, each primitive's material
  // indices from its material names, each primitive's own preparation, then
  // an update at time 0.
  void prepare();

  Vector4 colourA;                                 // ambient light; stored, not drawn
  Vector4 colourB{0.0f, 0.0f, 0.0f, 1.0f};         // the scene brush fills its view with it
  uint8_t fogEnabled = 0;
  float fogStart = 0.0f;                           // world units from the eye
  float fogEnd = 0.0f;                             // world units from the eye
  Vector4 fogColour;

 private:
  // Detaching a top-level node unlinks it from root_'s chain.
  friend class SceneNode;

  // After reading: gives every node this scene and checks the tree.
  void adoptTree();

  std::vector<Camera*> cameras_;            // not owned: the camera nodes'
  std::vector<LightParams*> lights_;        // not owned: the light nodes'
  std::vector<TextureImage*> textures_;     // owned
  std::vector<Primitive*> primitives_;      // owned; entries may be null
  std::vector<Surface*> materials_;         // owned
  // Name to the index of the first material of that name, so that many
  // materials are added and matched to mesh slots in linear time.
  std::unordered_map<std::string, int32_t> materialIndex_;
  int32_t currentCamera_ = kNoCamera;
  int32_t pendingCamera_ = kNoCamera;
  SceneNode* root_ = nullptr;               // owned, with its siblings
};
