/*
 * Keeps the surface table of an import and finds its files. addSurface makes each key once,
 * keeping a key-to-index map in step with the parallel name and entry vectors; truncateSurfaces
 * cuts all three back. Relative names are tried in each search directory joined by a backslash,
 * then bare; absolute names are tried once. The current context is one non-owning global pointer.
 */
#include "lightwave/ImportContext.h"

#include <utility>

#include "platform/Paths.h"

namespace LW {

namespace {

ImportContext* current = nullptr;  // not owned

// Absolute: "/..." or "\\..." (on any length), or a drive letter and ':'
// followed by at least one more character.
bool isAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // Example: C:x is absolute, but a two-character C: is not and is searched like a relative name.
  return name.size() >= 3 && name[1] == ':';
}

// A drive name without a separator after its colon ("C:dir") gets one.
std::string withDriveSeparator(const std::string& name) {
  // Example: C:dir\a.lwo becomes C:\dir\a.lwo before it is opened.
  if (name.size() >= 2 && name[1] == ':' && (name.size() == 2 || !platform::isPathSeparator(name[2]))) {
    return name.substr(0, 2) + "\\" + name.substr(2);
  }
  return name;
}

bool opens(const std::string& path) {
  FILE* file = platform::openFile(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

ImportContext::ImportContext(std::string searchDirectory) {
  searchDirectories.push_back(std::move(searchDirectory));
}

ImportContext::~ImportContext() {
  // Clears the global only when it points here, so destroying another context leaves the current
  // one set.
  if (current == this) current = nullptr;
}

int ImportContext::findSurface(const std::string& key) const {
  const auto found = surfaceIndex_.find(key);
  return found == surfaceIndex_.end() ? -1 : found->second;
}

int ImportContext::addSurface(const std::string& key) {
  // The candidate index is the current count, so a new key takes the next slot; an existing key
  // keeps its index and nothing is added.
  const auto [at, added] = surfaceIndex_.emplace(key, int(surfaceNames.size()));
  if (!added) return at->second;
  surfaceNames.push_back(key);
  SurfaceEntry entry;
  entry.surface = std::make_unique<Surface>();
  entry.surface->name = key;
  surfaces.push_back(std::move(entry));
  return int(surfaces.size() - 1);
}

void ImportContext::truncateSurfaces(size_t count) {
  // Keys are erased from the map before the name vector shrinks, because those trailing names are
  // what locate them.
  for (size_t i = count; i < surfaceNames.size(); ++i) surfaceIndex_.erase(surfaceNames[i]);
  if (count < surfaceNames.size()) surfaceNames.resize(count);
  if (count < surfaces.size()) surfaces.resize(count);
}

std::string ImportContext::resolve(const std::string& name) const {
  if (!isAbsolute(name)) {
    for (const std::string& directory : searchDirectories) {
      const std::string path = directory + "\\" + name;
      if (opens(path)) return path;
    }
    return opens(name) ? name : std::string();
  }
  const std::string path = withDriveSeparator(name);
  return opens(path) ? path : std::string();
}

FILE* ImportContext::openWithSearch(const std::string& name, const char* mode) const {
  if (!isAbsolute(name)) {
    for (const std::string& directory : searchDirectories) {
      if (FILE* file = platform::openFile(directory + "\\" + name, mode)) return file;
    }
    return platform::openFile(name, mode);
  }
  return platform::openFile(withDriveSeparator(name), mode);
}

void setCurrentContext(ImportContext* context) { current = context; }
ImportContext* currentContext() { return current; }

}  // namespace LW
