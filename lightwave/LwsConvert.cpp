// LightWave scenes into engine scenes: objects, surfaces, keyframes, the
// item hierarchy with its content nodes, and the scene-wide values.
#include "lightwave/LwsConvert.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "lightwave/Failure.h"
#include "lightwave/LwsParser.h"
#include "lightwave/LwsScene.h"
#include "lightwave/ObjectReader.h"
#include "platform/Paths.h"
#include "render/Image.h"
#include "render/ImageLoad.h"
#include "scene/Mat_LW.h"
#include "render/MeshPrimitive.h"
#include "render/TextureImage.h"
#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"

namespace LW {

namespace {

// Makes a context the object reader's current one while it lives.
class CurrentContext {
 public:
  explicit CurrentContext(ImportContext* context) : previous_(currentContext()) { setCurrentContext(context); }
  ~CurrentContext() { setCurrentContext(previous_); }
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;

 private:
  ImportContext* previous_;  // not owned
};

// A LightWave wrap value as a Mat_LW wrap code.
int32_t wrapCode(int wrap) {
  switch (wrap) {
    case kWrapReset:
      krv::log("** Warning: Texture tile mode 'Reset' is not supported, changing to 'Edge'");
      return ::kWrapClamp;
    case kWrapRepeat: return ::kWrapRepeat;
    case kWrapMirror:
      krv::log("** Warning: Texture tile mode 'Mirror' will be changed to 'Repeat' if the destination OpenGL "
               "driver doesn't support this feature (IBM_texture_mirrored_repeat extension)");
      return ::kWrapMirroredRepeat;
    case kWrapEdge: return ::kWrapClamp;
    default:
      krv::log("** Warning: Unknown tile mode, changing to repeat");
      return ::kWrapRepeat;
  }
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Channels a, b, c of `item` (in that order) as one handler:
// constant when each holds a single key, else an envelope handler that takes
// the envelopes over.
std::unique_ptr<KeyframeHandler> handlerOf(Scene::Entity& item, int a, int b, int c) {
  auto& ch = item.channels;
  if (ch[a]->keyCount() == 1 && ch[b]->keyCount() == 1 && ch[c]->keyCount() == 1)
    return std::make_unique<ConstantKeyframeHandler>(
        Vector3(ch[a]->keys()[0].value, ch[b]->keys()[0].value, ch[c]->keys()[0].value));
  return std::make_unique<LW6KeyframeHandler>(std::move(ch[a]), std::move(ch[b]), std::move(ch[c]));
}

// Per item of the LightWave scene: its transform node and its content node
// (null for null objects and ignored items).
struct Converted {
  std::vector<TransformNode*> transforms;  // not owned: the scene's
  std::vector<SceneNode*> contents;        // not owned: the scene's
};

}  // namespace

void convertSurfaces(const ImportContext& lw, ::Scene& scene) {
  krv::log("Processing surfaces ---------------------------------------------------");
  krv::LogScope indent;
  for (const SurfaceEntry& entry : lw.surfaces) {
    const Surface& s = *entry.surface;
    krv::log("%s", s.name.c_str());
    auto material = std::make_unique<Mat_LW>(s.name, &scene);
    switch (s.sidedness) {
      case 1: material->setSidedness(kCullBackFaces); break;
      case 2: material->setSidedness(kCullFrontFaces); break;
      case 3: material->setSidedness(kTwoSided); break;
      default: break;
    }
    material->setColour({s.colour.x, s.colour.y, s.colour.z, 1.0f});
    material->setColourFactor(s.diffuse);
    material->transparency = s.transparency;
    if (!s.colourLayers.empty()) {
      const TextureLayer& layer = *s.colourLayers[0];
      material->layer1.texture = loadTexture(scene, lw, layer.imageFileName, 0);
      material->layer1.wrapS = wrapCode(layer.widthWrap);
      material->layer1.wrapT = wrapCode(layer.heightWrap);
      material->layer1.magFilter = GL_LINEAR;
      material->layer1.minFilter = GL_LINEAR_MIPMAP_LINEAR;
      material->layer1.enabled = 1;
    }
    const TextureLayer* second = nullptr;
    uint32_t secondStage = 0;
    if (!s.diffuseLayers.empty()) {
      second = s.diffuseLayers[0].get();
      secondStage = 1;
    } else if (s.colourLayers.size() >= 2) {
      second = s.colourLayers[1].get();
    }
    if (second) {
      material->layer2.texture = loadTexture(scene, lw, second->imageFileName, secondStage);
      material->layer2.wrapS = wrapCode(second->widthWrap);
      material->layer2.wrapT = wrapCode(second->heightWrap);
      material->layer2.magFilter = GL_LINEAR;
      material->layer2.minFilter = GL_NEAREST_MIPMAP_LINEAR;
      material->layer2.enabled = 1;
    }
    material->vertexColours = s.vertexColourMapName.empty() ? 0 : 1;
    scene.addMaterial(std::move(material));
  }
}

namespace {

void convertKeyframes(Scene& lw, ::Scene& scene, Converted& out) {
  krv::log("Processing keyframes --------------------------------------------------");
  krv::LogScope indent;
  for (const auto& item : lw.entities) {
    // Attached when the hierarchy is made, under its parent or the root: a
    // node moved out of the root's long list would be searched for there.
    auto* node = new TransformNode(&scene);
    out.transforms.push_back(node);
    out.contents.push_back(nullptr);
    if (item->pivotKnown) node->setPivot(item->pivot);
    // The parser gives every item 0, 6 or 9 channels.
    if (item->channels.size() < 6) continue;
    node->setPositionHandler(handlerOf(*item, Scene::kPositionX, Scene::kPositionY, Scene::kPositionZ));
    node->setRotationControler(
        std::make_unique<EulerAnglesRotationControler>(handlerOf(*item, Scene::kPitch, Scene::kHeading, Scene::kBank)));
    if (item->channels.size() == 9)
      node->setScaleHandler(handlerOf(*item, Scene::kScaleX, Scene::kScaleY, Scene::kScaleZ));
  }
}

// The parent item of each item, in entity order, found through tables made
// once: the k-th item of each kind, and the k-th bone of each object.
class ParentTable {
 public:
  explicit ParentTable(const Scene& lw) : lw_(lw) {
    for (size_t k = 0; k < lw.entities.size(); ++k) {
      const Scene::Entity& e = *lw.entities[k];
      if (e.kind >= 0 && e.kind < kKinds) ofKind_[size_t(e.kind)].push_back(k);
      if (e.kind == Scene::kBone) bonesOf_[e.parentIndex].push_back(k);
    }
  }

  // The index in entity order of the parent item of item `i`, or -1.
  int parentOf(size_t i) const {
    const Scene::Entity& item = *lw_.entities[i];
    if (item.parentIndex == -1) return -1;
    if (item.parentKind == Scene::kBone) {
      // The parent bone's number among the bones of the same object.
      const int object = item.kind == Scene::kBone ? item.parentIndex : (item.parentIndex & 0xFFFF);
      const int wanted = item.kind == Scene::kBone ? static_cast<const Scene::Bone&>(item).parentBone
                                                   : ((item.parentIndex >> 16) & 0xFFF);
      const auto bones = bonesOf_.find(object);
      if (bones == bonesOf_.end()) return -1;
      return nth(bones->second, wanted);
    }
    if (item.parentKind < 0 || item.parentKind >= kKinds) return -1;
    return nth(ofKind_[size_t(item.parentKind)], item.parentIndex);
  }

 private:
  static constexpr int kKinds = 16;  // the four bits of a parent's kind
  static int nth(const std::vector<size_t>& items, int n) {
    return n >= 0 && size_t(n) < items.size() ? int(items[size_t(n)]) : -1;
  }
  const Scene& lw_;
  std::vector<size_t> ofKind_[kKinds];                       // entity indices per kind, in order
  std::unordered_map<int, std::vector<size_t>> bonesOf_;     // object number to its bones, in order
};

[[noreturn]] void tooDeep(size_t item) {
  fail("Item %zu lies deeper than the %d levels a scene file holds (a parent chain that long cannot be stored).",
       item, kMaxNodeDepth);
}

// Moves `node` under `parent` unless that would make a cycle. The walk up
// from the parent stops at the depth cap, so a long chain costs no more
// than the cap per item.
bool moveUnder(SceneNode* node, SceneNode* parent, size_t item) {
  int depth = 0;
  for (const SceneNode* n = parent; n; n = n->parent()) {
    if (n == node) {
      krv::log("** Warning: item %zu: its parent lies below it (parent cycle); left where it is", item);
      return false;
    }
    if (++depth >= kMaxNodeDepth) tooDeep(item);
  }
  node->detach();
  return node->attachTo(parent);
}

// While it lives, the transforms not yet attached to the scene's tree (the
// keyframes make them, the hierarchy attaches them: a conversion that stops
// between leaves some) are deleted with it, with whatever lies under them.
class Unattached {
 public:
  explicit Unattached(const Converted& out) : out_(&out) {}
  ~Unattached() {
    if (!out_) return;
    for (TransformNode* node : out_->transforms)
      if (!node->parent()) delete node;
  }
  Unattached(const Unattached&) = delete;
  Unattached& operator=(const Unattached&) = delete;
  // Every transform is attached: nothing to delete.
  void release() { out_ = nullptr; }

 private:
  const Converted* out_;  // not owned: the conversion's
};

// Fails when some node lies deeper than the cap: a subtree moved under a
// deep parent may have deepened below it. No recursion.
void checkDepth(const ::Scene& scene, const Converted& out) {
  std::vector<std::pair<const SceneNode*, int>> pending;
  if (scene.root()) pending.emplace_back(scene.root(), 1);
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxNodeDepth) {
      // Name the item whose transform or content the node is.
      for (size_t i = 0; i < out.transforms.size(); ++i) {
        if (out.transforms[i] == node || out.contents[i] == node) tooDeep(i);
      }
      tooDeep(0);
    }
    for (const SceneNode* child = node->firstChild(); child; child = child->nextSibling())
      pending.emplace_back(child, depth + 1);
  }
}

void convertHierarchy(Scene& lw, ::Scene& scene, Converted& out) {
  krv::log("Processing scene hierarchy --------------------------------------------");
  krv::LogScope indent;
  const ParentTable parents(lw);
  for (size_t i = 0; i < lw.entities.size(); ++i) {
    Scene::Entity& item = *lw.entities[i];
    const int parent = parents.parentOf(i);
    if (item.parentIndex != -1 && parent < 0)
      krv::log("** Warning: item %zu: parent item not found (left under the root)", i);
    TransformNode* node = out.transforms[i];
    if (parent < 0 || !moveUnder(node, out.transforms[size_t(parent)], i)) node->attachTo(scene.root());

    if (item.kind == Scene::kObject) {
      const auto& mesh = static_cast<const Scene::Mesh&>(item);
      if (mesh.name.empty()) continue;
      const auto objectIt = std::find(lw.meshes.begin(), lw.meshes.end(), &mesh);
      const int objectNumber = int(objectIt - lw.meshes.begin());
      const bool hasBones = std::any_of(lw.bones.begin(), lw.bones.end(), [&](const Scene::Bone* b) {
        return b->parentKind == Scene::kObject && b->parentIndex == objectNumber;
      });
      const auto nameIt = std::find(lw.loadedObjectNames.begin(), lw.loadedObjectNames.end(), mesh.name);
      const int32_t primitive = int32_t(nameIt - lw.loadedObjectNames.begin());
      RenderableNode* content;
      if (hasBones) {
        auto* skin = new SkinNode(&scene);
        skin->attachTo(node);
        if (auto* source = dynamic_cast<MeshPrimitive*>(scene.primitive(primitive)))
          skin->setSource(source);
        else
          krv::log("** Warning: object '%s' has bones, it must be a polygonal mesh (object ignored)", mesh.name.c_str());
        content = skin;
      } else {
        content = new ShapeNode(&scene, primitive);
        content->attachTo(node);
      }
      content->renderFlags = item.unaffectedByFog ? RenderableNode::kRenderNoFog : 0;
      out.contents[i] = content;
    } else if (item.kind == Scene::kLight) {
      const auto& light = static_cast<const Scene::Light&>(item);
      LightParams params;
      params.colour = {light.colour.x * light.intensity, light.colour.y * light.intensity,
                       light.colour.z * light.intensity, 1.0f};
      const bool ranged = light.falloffType >= 1 && light.falloffType <= 3;
      if (ranged && !(light.range > 0.0f)) {
        krv::log("** Warning: light '%s' has falloff type %d but no range; no falloff", light.name.c_str(),
                 light.falloffType);
      } else if (light.falloffType == 0) {
        params.constantAttenuation = 1.0f;
        params.linearAttenuation = 0.0f;
        params.quadraticAttenuation = 0.0f;
      } else if (light.falloffType == 1) {
        params.constantAttenuation = 1.0f;
        params.linearAttenuation = 1.0f / light.range;
        params.quadraticAttenuation = 0.0f;
      } else if (light.falloffType == 2 || light.falloffType == 3) {
        params.constantAttenuation = 0.0f;
        params.linearAttenuation = 0.0f;
        params.quadraticAttenuation = 1.0f / light.range;
      }
      if (light.type == Scene::Light::kSpot) params.spotCutoff = light.coneAngle;
      params.hasFlare = light.lensFlare ? 1 : 0;
      params.directional = light.type == Scene::Light::kDistant ? 1 : 0;
      auto* content = new LightNode(params, {0, 0, 0}, &scene);
      content->attachTo(node);
      out.contents[i] = content;
    } else if (item.kind == Scene::kCamera) {
      const auto& camera = static_cast<const Scene::Camera&>(item);
      const Camera local({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, camera.zoomFactor * camera.nearClip, camera.farClip,
                         camera.nearClip, camera.nearClip);
      auto* content = new CameraNode(local, &scene);
      content->attachTo(node);
      out.contents[i] = content;
    } else if (item.kind == Scene::kBone) {
      const auto& bone = static_cast<const Scene::Bone&>(item);
      const bool objectExists = bone.parentIndex >= 0 && size_t(bone.parentIndex) < lw.meshes.size();
      if (parent < 0 || !objectExists) {
        krv::log("** Warning: bone '%s' is not correctly parented (bone is ignored)", bone.name.c_str());
        continue;
      }
      if (bone.active) {
        auto* content = new BoneNode(&scene);
        content->restPosition = bone.restPosition;
        content->restAngles = bone.restDirection;
        content->restLength = bone.restLength;
        content->strength = bone.strength;
        content->falloffExponent = bone.falloffType;
        content->limitedRange = bone.limitedRange ? 1 : 0;
        content->rangeMin = bone.minRange;
        content->rangeMax = bone.maxRange;
        // The object is the parentIndex-th object item.
        const Scene::Mesh* object = lw.meshes[size_t(bone.parentIndex)];
        for (size_t k = 0; k < lw.entities.size(); ++k)
          if (lw.entities[k].get() == object) content->skin = dynamic_cast<SkinNode*>(out.contents[k]);
        if (const auto* parentBone = dynamic_cast<const BoneNode*>(out.contents[size_t(parent)])) {
          // A child bone's rest values are given relative to its parent bone.
          Matrix44 r, rx, rz;
          rx.rotationX(parentBone->restAngles.x);
          rz.rotationZ(parentBone->restAngles.z);
          r.rotationY(parentBone->restAngles.y);
          r *= rx;
          r *= rz;
          content->restPosition = parentBone->restPosition + r.transformDirection(content->restPosition);
          content->restAngles = content->restAngles + parentBone->restAngles;
        }
        content->attachTo(node);
        out.contents[i] = content;
      }
      if (SceneNode* parentContent = out.contents[size_t(parent)]) moveUnder(node, parentContent, i);
    }
  }
  checkDepth(scene, out);
}

void convertMisc(const Scene& lw, ::Scene& scene) {
  krv::log("Processing misc. --------------------------------------------");
  krv::LogScope indent;
  scene.colourA = {lw.ambientColour.x * lw.ambientIntensity, lw.ambientColour.y * lw.ambientIntensity,
                   lw.ambientColour.z * lw.ambientIntensity, 1.0f};
  scene.colourB = lw.backdropColour;
  scene.fogEnabled = uint8_t(lw.fogType);
  scene.fogStart = lw.fogMinDistance;
  scene.fogEnd = lw.fogMaxDistance;
  scene.fogColour = lw.fogColour;
  if (lw.fogType) {
    if (lw.fogMinAmount != 0.0f) krv::log("** Warning: Fog Min Amount is not taken into account");
    if (lw.fogMaxAmount != 1.0f) krv::log("** Warning: Fog Max Amount is not taken into account");
  }
}

}  // namespace

int32_t loadTexture(::Scene& scene, const ImportContext& context, const std::string& pictureName, uint32_t stageKind) {
  if (context.options & kLoadNoTextures) return -1;
  std::string name = lowercase(pictureName);
  if (name.empty()) return -1;
  const std::string variant = platform::replaceExtension(name, ".jpg");
  if (!context.resolve(variant).empty()) name = variant;
  for (size_t i = 0; i < scene.textures().size(); ++i)
    if (scene.textures()[i] && scene.textures()[i]->name == name) return int32_t(i);

  // Names are compared lowercased, as on the original platform's file
  // system; on one that tells case apart, the name as written is tried too.
  std::string path = context.resolve(name);
  if (path.empty() && name != variant) path = context.resolve(pictureName);
  if (path.empty()) {
    krv::log("** loading image %s (not found)", name.c_str());
    krv::LogScope indent;
    krv::log("FAILED !");
    return -1;
  }
  krv::log("** loading image %s [as : %s] ", name.c_str(), path.c_str());
  krv::LogScope indent;
  uint32_t alpha = 0;
  if (!ImageHasAlpha(path, alpha)) return -1;
  std::unique_ptr<TextureImage> texture;
  if (!alpha || (context.options & kLoadTexturesAs24Bit)) {
    auto image = std::make_unique<Image24>(0, 0, 0);
    if (loadImage(*image, path)) texture = std::make_unique<TextureImage>(std::move(image), stageKind);
  } else {
    auto image = std::make_unique<Image32>(0, 0, 0);
    if (loadImage(*image, path)) texture = std::make_unique<TextureImage>(std::move(image), stageKind);
  }
  if (!texture) {
    krv::log("FAILED !");
    return -1;
  }
  texture->name = name;
  const int32_t index = scene.addTexture(std::move(texture));
  krv::log("loading OK (%d)", index);
  return index;
}

std::unique_ptr<::Scene> loadScene(const std::string& fileName, uint32_t options,
                                   const std::vector<std::string>& searchDirectories) {
  Scene lw;
  lw.searchDirectories = searchDirectories;
  lw.options = options;
  CurrentContext current(&lw);
  SceneParser().parse(lw, fileName);

  auto scene = std::make_unique<::Scene>();
  {
    krv::log("Processing objects ------------------------------------------------------");
    krv::LogScope indent;
    for (const Scene::Mesh* mesh : lw.meshes) {
      if (mesh->name.empty()) continue;
      if (std::find(lw.loadedObjectNames.begin(), lw.loadedObjectNames.end(), mesh->name) != lw.loadedObjectNames.end())
        continue;
      scene->addPrimitive(loadMeshPrimitive(mesh->name, lw));
      lw.loadedObjectNames.push_back(mesh->name);
    }
  }

  scene->setRoot(new ShapeNode(scene.get()));
  Converted converted;
  Unattached unattached(converted);
  convertSurfaces(lw, *scene);
  convertKeyframes(lw, *scene, converted);
  convertHierarchy(lw, *scene, converted);
  unattached.release();
  convertMisc(lw, *scene);
  krv::log("\n**  OK.  **");
  return scene;
}

std::unique_ptr<::Scene> loadScene(const std::string& fileName, uint32_t options, const std::string& searchDirectory) {
  return loadScene(fileName, options, std::vector<std::string>{searchDirectory});
}

}  // namespace LW
