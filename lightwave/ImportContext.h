#pragma once
// What lives across the objects of one import: the surfaces made so far
// (keyed "object file::surface name"), the directories files are searched
// in, the names of the objects already read and the import options.
//
// A lone object load makes its own context; the scene converter keeps one
// for the whole scene (its LightWave scene record derives from this class),
// so surfaces of an object read twice are made once.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lightwave/Surface.h"

namespace LW {

// Bits of ImportContext::options.
inline constexpr uint32_t kLoadTexturesAs24Bit = 1 << 0;  // pictures as 24-bit even with alpha
inline constexpr uint32_t kLoadNoTextures = 1 << 1;       // no texture pictures at all

// One entry of the surface table.
struct SurfaceEntry {
  std::unique_ptr<Surface> surface;  // owned
  bool used = false;                 // some triangle of some object has it
};

class ImportContext {
 public:
  ImportContext() = default;
  explicit ImportContext(std::string searchDirectory);
  virtual ~ImportContext();
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;

  // The index of the surface with that key, or -1.
  int findSurface(const std::string& key) const;
  // The index of the surface with that key, made (unused, with defaults)
  // when absent.
  int addSurface(const std::string& key);
  // Drops the surfaces from `count` on (a failed load takes back its own).
  void truncateSurfaces(size_t count);

  // Opens `name` for reading or writing with `mode`: a relative name is
  // tried in each search directory in order, then the name itself. A name is
  // absolute when it starts with '/' or '\\' or has a drive letter and ':'
  // as its first two characters; '\\' separators are accepted. Null when
  // nothing opened.
  FILE* openWithSearch(const std::string& name, const char* mode) const;
  // The path openWithSearch would open, or "" when none opens.
  std::string resolve(const std::string& name) const;

  std::vector<std::string> surfaceNames;  // keys, parallel to surfaces
  std::vector<SurfaceEntry> surfaces;
  std::vector<std::string> searchDirectories;
  std::vector<std::string> loadedObjectNames;
  uint32_t options = kLoadTexturesAs24Bit;

 private:
  // Key to index in surfaces, so that an object with many tags finds each
  // one at once.
  std::unordered_map<std::string, int> surfaceIndex_;
};

// The context that loadMeshPrimitive(fileName) uses: the converter makes its
// context current for the objects of a scene. Null when none; not owned.
void setCurrentContext(ImportContext* context);
ImportContext* currentContext();

}  // namespace LW
