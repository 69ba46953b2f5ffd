// krvtool info: what a scene, scene file or object holds.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lightwave/ObjectData.h"
#include "lightwave/ObjectReader.h"
#include "scene/Mat_LW.h"
#include "render/MeshPrimitive.h"
#include "scene/Surface.h"
#include "render/TextureImage.h"
#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"
#include "tools/krvtool.h"

namespace krvtool {

namespace {

const char* kInfoUsage =
    "usage: krvtool info FILE [--search DIR]... [-v]\n"
    "\n"
    "Describes a scene file (.krv), a LightWave scene (.lws, converted first) or a\n"
    "LightWave object (.lwo): the node tree with each node's kind and handlers,\n"
    "the cameras, lights, materials, textures with their memory, and the\n"
    "primitives with their pieces, triangles and vertices; for an object, also\n"
    "its layers (number, name, parent, pivot, points, polygons). Objects and pictures\n"
    "are searched for in each DIR, then in the file's own folder. -v prints the\n"
    "engine's log on standard error.\n";

// The C++ name of an object's class, without the compiler's decoration.
std::string kindOf(const void* object, const std::type_info& type) {
  (void)object;
  // abi::__cxa_demangle sets status to 0 on success. On any other status the raw type.name() is
  // used instead. Freeing the result is harmless even when it is null.
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return out;
}

// %g keeps the text short, for instance "(0, 1.5, -2)". The buffer is far larger than three %g
// numbers need.
std::string vec(const Vector3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%g, %g, %g)", v.x, v.y, v.z);
  return b;
}

std::string vec(const Vector4& v) {
  char b[128];
  std::snprintf(b, sizeof b, "(%g, %g, %g, %g)", v.x, v.y, v.z, v.w);
  return b;
}

// Null gives "none". A constant handler has the same value at every time, so evaluating it at time
// 0 is enough. An LW6 handler lists the key count of each of its three channels, with 0 for a
// missing envelope, for example "envelopes, keys 4 0 1". Any other handler prints only its class
// name.
std::string handlerText(const KeyframeHandler* handler) {
  if (!handler) return "none";
  if (const auto* constant = dynamic_cast<const ConstantKeyframeHandler*>(handler)) {
    Vector3 v;
    constant->evaluate(v, 0.0f);
    return "constant " + vec(v);
  }
  if (const auto* envelopes = dynamic_cast<const LW6KeyframeHandler*>(handler)) {
    std::string keys = "envelopes, keys";
    for (int c = 0; c < 3; ++c) {
      const Envelope* e = envelopes->envelope(c);
      keys += " " + std::to_string(e ? e->keyCount() : 0);
    }
    return keys;
  }
  return kindOf(handler, typeid(*handler));
}

// Only Euler-angle controllers show their angle handler. Every other controller prints its class
// name.
std::string rotationText(const RotationControler& rotation) {
  if (const auto* euler = dynamic_cast<const EulerAnglesRotationControler*>(&rotation))
    return "euler angles: " + handlerText(euler->angles());
  return kindOf(&rotation, typeid(rotation));
}

// One line for a node: kind and what it holds.
std::string nodeText(const SceneNode& node) {
  // The class name comes first. The casts are tried in order and only the first that matches adds
  // details, so a node deriving from two of these kinds is described as the earlier one. Any
  // nonzero renderFlags prints "(no fog)".
  std::string text = kindOf(&node, typeid(node));
  if (const auto* t = dynamic_cast<const TransformNode*>(&node)) {
    text += " tag " + std::to_string(t->tag) + "; position " + handlerText(&t->positionHandler()) + "; rotation " +
            rotationText(t->rotationControler()) + "; scale " + handlerText(&t->scaleHandler());
    if (t->hasPivot) text += "; pivot " + vec(t->pivot);
  } else if (const auto* skin = dynamic_cast<const SkinNode*>(&node)) {
    text += " deformed primitive " + std::to_string(skin->deformedIndex());
    if (!skin->source()) text += " (no source)";
  } else if (const auto* shape = dynamic_cast<const ShapeNode*>(&node)) {
    text += " primitive " + std::to_string(shape->primitiveIndex);
    if (shape->renderFlags) text += " (no fog)";
  } else if (const auto* bone = dynamic_cast<const BoneNode*>(&node)) {
    text += " rest " + vec(bone->restPosition) + " angles " + vec(bone->restAngles) + " length " +
            std::to_string(bone->restLength) + (bone->skin ? " drives a skin" : " drives nothing");
  } else if (dynamic_cast<const LightNode*>(&node)) {
    text += " (light)";
  } else if (dynamic_cast<const CameraNode*>(&node)) {
    text += " (camera)";
  }
  return text;
}

void printTree(const Scene& scene) {
  std::printf("nodes:\n");
  // Depth first, children before younger siblings, without recursion.
  std::vector<std::pair<const SceneNode*, int>> pending;
  if (scene.root()) pending.push_back({scene.root(), 1});
  size_t count = 0;
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    ++count;
    std::printf("%*s%s\n", 2 * depth, "", nodeText(*node).c_str());
    // The sibling is pushed before the child, so the child is popped first. A whole subtree is
    // therefore printed before the next sibling. For a root with children A and B, where A has
    // child C, the order is root, A, C, B.
    if (node->nextSibling()) pending.push_back({node->nextSibling(), depth});
    if (node->firstChild()) pending.push_back({node->firstChild(), depth + 1});
  }
  std::printf("  (%zu nodes)\n", count);
}

void printScene(const Scene& scene) {
  printTree(scene);

  std::printf("cameras: %zu\n", scene.cameras().size());
  // Null cameras are skipped but the index still counts them, so the numbers printed match
  // positions in the scene's list. The lights below do the same.
  for (size_t i = 0; i < scene.cameras().size(); ++i) {
    const Camera* c = scene.cameras()[i];
    if (!c) continue;
    std::printf("  %zu: eye %s target %s up %s near %g far %g half width %g half height %g\n", i,
                vec(c->eye()).c_str(), vec(c->target()).c_str(), vec(c->up()).c_str(), c->nearDist(),
                c->farDist(), c->halfWidth(), c->halfHeight());
  }
  std::printf("lights: %zu\n", scene.lights().size());
  for (size_t i = 0; i < scene.lights().size(); ++i) {
    const LightParams* l = scene.lights()[i];
    if (!l) continue;
    std::printf("  %zu: colour %s attenuation %g %g %g spot cutoff %g%s%s\n", i, vec(l->colour).c_str(),
                l->constantAttenuation, l->linearAttenuation, l->quadraticAttenuation, l->spotCutoff,
                l->hasFlare ? " flare" : "", l->directional ? " directional" : "");
  }
  std::printf("materials: %zu\n", scene.materials().size());
  for (size_t i = 0; i < scene.materials().size(); ++i) {
    const Surface* m = scene.materials()[i];
    std::printf("  %zu: %s \"%s\" colour %s factor %g", i, kindOf(m, typeid(*m)).c_str(), m->name.c_str(),
                vec(m->colour).c_str(), m->colourFactor);
    if (const auto* lw = dynamic_cast<const Mat_LW*>(m)) {
      std::printf(" transparency %g layer1 %d%s layer2 %d%s%s", lw->transparency, lw->layer1.texture,
                  lw->layer1.enabled ? "" : " (off)", lw->layer2.texture, lw->layer2.enabled ? "" : " (off)",
                  lw->vertexColours ? " vertex colours" : "");
    }
    std::printf("\n");
  }
  // The totals add up every non-null texture, so the summary line covers the whole scene.
  size_t rawTotal = 0, storedTotal = 0;
  std::printf("textures: %zu\n", scene.textures().size());
  for (size_t i = 0; i < scene.textures().size(); ++i) {
    const TextureImage* t = scene.textures()[i];
    if (!t) continue;
    size_t raw = 0, stored = 0;
    // memoryUse fills both sizes through its references: the picture's own memory and its memory
    // as uploaded.
    t->memoryUse(raw, stored);
    rawTotal += raw;
    storedTotal += stored;
    std::printf("  %zu: \"%s\" memory %zu bytes, %zu bytes as uploaded\n", i, t->name.c_str(), raw, stored);
  }
  std::printf("  texture memory: %zu bytes, %zu bytes as uploaded\n", rawTotal, storedTotal);
  std::printf("primitives: %zu\n", scene.primitives().size());
  for (size_t i = 0; i < scene.primitives().size(); ++i) {
    // A null primitive still gets a line, "none", so that primitive indices named by shape nodes
    // can be looked up in this list.
    const Primitive* p = scene.primitives()[i];
    if (!p) {
      std::printf("  %zu: none\n", i);
      continue;
    }
    const auto* mesh = dynamic_cast<const MeshPrimitive*>(p);
    // Primitives other than meshes have no pieces to count, so only their class name is printed.
    if (!mesh) {
      std::printf("  %zu: %s\n", i, kindOf(p, typeid(*p)).c_str());
      continue;
    }
    // The triangle and vertex sums run over every piece's data before the summary line, which
    // comes ahead of the per-piece lines.
    size_t triangles = 0, vertices = 0;
    for (const auto& piece : mesh->pieces()) {
      triangles += piece.data->triangleCount;
      vertices += piece.data->vertexCount;
    }
    std::printf("  %zu: MeshPrimitive, %zu pieces, %zu triangles, %zu vertices, materials", i,
                mesh->pieces().size(), triangles, vertices);
    for (const std::string& name : p->materialNames) std::printf(" \"%s\"", name.c_str());
    std::printf("\n");
    for (size_t k = 0; k < mesh->pieces().size(); ++k) {
      const MeshPiece& piece = *mesh->pieces()[k].data;
      // The slot is printed as the piece holds it; the material names listed above it come from
      // the primitive itself.
      std::printf("    piece %zu: slot %d, %u triangles, %u vertices, %u texture coordinate sets%s\n", k,
                  mesh->pieces()[k].materialSlot, piece.triangleCount, piece.vertexCount, piece.texCoordSetCount,
                  piece.hasColours() ? ", colours" : "");
    }
  }
  // colourA is printed as the ambient colour and colourB as the backdrop colour. Fog range and
  // colour are shown only when fog is enabled.
  std::printf("ambient %s backdrop %s fog %s", vec(scene.colourA).c_str(), vec(scene.colourB).c_str(),
              scene.fogEnabled ? "on" : "off");
  if (scene.fogEnabled) std::printf(" from %g to %g colour %s", scene.fogStart, scene.fogEnd, vec(scene.fogColour).c_str());
  std::printf("\n");
}

// The layers of the object at `path`, as its file lists them.
void printLayers(const std::string& path, const std::vector<std::string>& searchDirectories) {
  // The object file is read a second time, directly, to get its layers as the file lists them. The
  // object's own folder is searched after every --search folder.
  LW::ImportContext context;
  context.searchDirectories = searchDirectories;
  context.searchDirectories.push_back(folderOf(path));
  LW::ObjectData object;
  try {
    // The reader signals failure by throwing a bool. Here that simply leaves out the layer list;
    // the scene has already been printed.
    LW::readObject(path, context, object);
  } catch (bool) {
    return;
  }
  std::printf("layers: %zu\n", object.layers.size());
  for (const LW::Layer& layer : object.layers) {
    // A negative parent means the layer has none. Hidden layers are still listed but marked as
    // skipped.
    std::printf("  layer %d '%s'%s: parent %s, pivot %s, %u points, %u polygons\n", layer.number, layer.name.c_str(),
                layer.hidden ? " (hidden, skipped)" : "",
                layer.parent < 0 ? "none" : std::to_string(layer.parent).c_str(), vec(layer.pivot).c_str(),
                layer.points, layer.polygons);
  }
}

}  // namespace

// The options are parsed as in convert, with -v added. Exactly one file must remain, otherwise the
// exit status is 2.
int infoCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files, search;
  bool verbose = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kInfoUsage, stdout);
      return kExitOk;
    }
    if (args[i] == "--search") {
      if (i + 1 >= args.size()) {
        error("info: --search needs a folder");
        return kExitUsage;
      }
      search.push_back(args[++i]);
    } else if (args[i] == "-v") {
      verbose = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      error("info: unknown option '%s'", args[i].c_str());
      return kExitUsage;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1) {
    error("info: needs one file");
    std::fputs(kInfoUsage, stderr);
    return kExitUsage;
  }
  // Without -v the log is kept quietly, so that a failed load can still show its last lines.
  keepLog(verbose);
  Device device;
  // The device is opened before loading, for the same upload reason as in convert.
  if (!openDevice(device)) return kExitFailure;
  std::unique_ptr<Scene> scene = loadAnyFile(files[0], search);
  if (!scene) return kExitFailure;
  std::printf("%s\n", files[0].c_str());
  printScene(*scene);
  // Layers are printed only for a .lwo, and always after the scene description.
  if (extensionOf(files[0]) == ".lwo") printLayers(files[0], search);
  return kExitOk;
}

}  // namespace krvtool
