#pragma once
// The conversion of a LightWave scene into an engine Scene: the parser
// (lightwave/LwsParser.h) reads the file, the object reader reads every
// object once, every LightWave surface becomes a Mat_LW with up to two
// texture layers, every item a TransformNode with keyframe handlers from
// its envelopes under which hangs its content (a ShapeNode, SkinNode,
// LightNode, CameraNode or BoneNode), and the ambient light, backdrop and
// fog are copied. Each step logs as it goes.
//
// Textures are uploaded as they load: a current OpenGL context is needed
// unless the options include kLoadNoTextures.
//
// Errors of the parser and of the object reader (bool exceptions) pass to
// the caller after everything built so far is released, and so does a
// hierarchy deeper than kMaxNodeDepth ("Item N lies deeper than ..."). Loads must not
// overlap: the object reader's current context is process-wide.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lightwave/ImportContext.h"
#include "persistence/persistent.h"

class Scene;

namespace LW {

// The deepest a node may lie in a converted scene (the root at depth 1):
// the scene file's reader takes records nested no deeper than its cap, and
// a node's record holds the scene's and its ancestors', with its own
// handlers, controllers and envelopes nested inside. Every walk of the
// tree that recurses per level stays that shallow.
inline constexpr int kMaxNodeDepth = persistent_store::kDefaultMaxDepth - 8;

// The scene in `fileName`, searched for with its objects and pictures in
// `searchDirectories` in order; `options` are ImportContext option bits.
std::unique_ptr<::Scene> loadScene(const std::string& fileName, uint32_t options,
                                   const std::vector<std::string>& searchDirectories);
// The same with one search directory, as the scene stock calls it.
std::unique_ptr<::Scene> loadScene(const std::string& fileName, uint32_t options, const std::string& searchDirectory);

// Makes a Mat_LW of every surface in `context`'s table, in order, and adds
// it to `scene` (with its textures), logging each surface's name.
void convertSurfaces(const ImportContext& context, ::Scene& scene);

// Loads the picture `pictureName` (searched through `context`) into a new
// texture of `scene`, or finds the texture of that name already there.
// `stageKind` (0 or 1) is the texture's initial flag word. Returns the
// texture's index, or -1 when there is none (no textures wanted, an empty
// name, a picture not found or not readable).
int32_t loadTexture(::Scene& scene, const ImportContext& context, const std::string& pictureName, uint32_t stageKind);

}  // namespace LW
