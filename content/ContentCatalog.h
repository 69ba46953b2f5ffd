#pragma once
// Every file the generator makes: its path under the output folder, what kind
// of file it is, and the function that makes its bytes. The show reads its
// content from "demo/" and the lens flares from the data folder.

#include <functional>
#include <string>
#include <vector>

#include "content/Bytes.h"

namespace content {

enum class ContentKind {
  ColourPicture,  // 24-bit JPEG
  AlphaPicture,   // 8-bit greyscale JPEG or PNG
  Object,         // LightWave LWO2 object
  Scene,          // LightWave LWS scene (text), converted into a scene file by the build
  SceneTexture,   // 24-bit JPEG texture of a scene's objects
  Module,         // XM module
  Soundtrack,     // MP3 stream
};

// Reports how far a long item has got, 0 to 1.
using Progress = std::function<void(float fraction)>;

struct ContentItem {
  std::string path;  // relative to the output folder, '/' separated
  ContentKind kind;
  std::function<Bytes(const Progress&)> make;
};

// Prefix of the paths of the lens-flare pictures; the generator may write
// them to a data folder of its own instead.
constexpr const char* kDataPrefix = "data/";

// Every item, in the order the generator makes them (the soundtrack last).
std::vector<ContentItem> contentCatalog();

// True when the path matches the pattern: a shell-style pattern when it has
// wildcards ('*', '?', '['), otherwise any path containing it.
bool pathMatches(const std::string& path, const std::string& pattern);

}  // namespace content
