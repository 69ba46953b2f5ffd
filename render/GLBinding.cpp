#include "render/GLBinding.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "platform/DynamicLibrary.h"

GLEntryPointTable glTable;

#define KRV_GL_GROUP(flag, probeName) int32_t flag = 1;
#define KRV_GL_ENTRY(flag, ret, name, params)
#include "render/GLEntryPoints.inc"

namespace {

// The system libraries through the platform's loader; the third "library" is
// the platform layer's table, reached through platformGLSymbol().
class SystemGLSymbolSource : public GLSymbolSource {
 public:
  void* loadLibrary(const char* name) override {
    if (std::strcmp(name, kPlatformGLLibraryName) == 0) return &platformTableTag_;
    void* library = platform::loadLibrary(name);
    if (library == nullptr) krv::log("%s", platform::lastLibraryError().c_str());
    return library;
  }
  void* findSymbol(void* library, const char* name) override {
    if (library == &platformTableTag_) return platformGLSymbol(name);
    return platform::librarySymbol(library, name);
  }

 private:
  // Stands for the platform table as a library handle.
  char platformTableTag_ = 0;
};

SystemGLSymbolSource systemSource;
GLSymbolSource* currentSource = &systemSource;  // not owned

// Library handles, in lookup order; held for the life of the process.
void* libraryHandles[kGLLibraryCount] = {};

// Outcome of the stage 1 run that got as far as resolving: -1 none yet.
int stage1Result = -1;

GLDriverInfo driverInfo;

const GLGroupInfo kGroups[] = {
#define KRV_GL_GROUP(flag, probeName) {probeName, #flag, &flag},
#define KRV_GL_ENTRY(flag, ret, name, params)
#include "render/GLEntryPoints.inc"
};

// The probe name of each group under its flag's name, for the entry list.
#define KRV_GL_GROUP(flag, probeName) constexpr const char* probeOf_##flag = probeName;
#define KRV_GL_ENTRY(flag, ret, name, params)
#include "render/GLEntryPoints.inc"

const GLEntryPointInfo kEntryPoints[] = {
#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) {#name, probeOf_##flag, &flag},
#include "render/GLEntryPoints.inc"
};

const char* const kAlwaysSupported[] = {"_GL", "_GLU", "GL_Swap"};

// A driver string, or "" when there is no glGetString or it answers null
// (no current context).
const char* driverString(GLenum which) {
  if (glGetString == nullptr) return "";
  const GLubyte* text = glGetString(which);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Older Radeon drivers break indexed range drawing before release 3062 and
// automatic mipmap generation in every release.
constexpr int kFirstGoodRadeonRangeRelease = 3062;

// Mesa's software rasterizers filter anisotropically by walking the whole
// footprint of every pixel: a textured wall seen edge-on costs seconds for a
// single triangle. There, textures are filtered without it.
bool isSoftwareRasterizer(const GLDriverInfo& info) {
  return std::strncmp(info.renderer.c_str(), "llvmpipe", 8) == 0 ||
         std::strncmp(info.renderer.c_str(), "softpipe", 8) == 0;
}

void applyDriverRules(const GLDriverInfo& info) {
  if (isSoftwareRasterizer(info) && has_EXT_texture_filter_anisotropic) {
    has_EXT_texture_filter_anisotropic = 0;
    krv::log("OpenGL: anisotropic filtering left off on %s", info.renderer.c_str());
  }
  if (std::strncmp(info.vendor.c_str(), "ATI", 3) != 0) return;
  if (std::strncmp(info.renderer.c_str(), "Radeon", 6) != 0) return;
  if (info.release < kFirstGoodRadeonRangeRelease) has_EXT_draw_range_elements = 0;
  has_SGIS_generate_mipmap = 0;
}

}  // namespace

void* resolveGLEntryPoint(const char* name, int32_t& flag, bool useWglGetProcAddress) {
  void* found = nullptr;
  for (int i = 0; i < kGLLibraryCount && found == nullptr; ++i) {
    if (libraryHandles[i] != nullptr) found = currentSource->findSymbol(libraryHandles[i], name);
  }
  if (found == nullptr && flag != 0 && useWglGetProcAddress && wglGetProcAddress != nullptr) {
    found = reinterpret_cast<void*>(wglGetProcAddress(name));
  }
  if (found == nullptr) flag = 0;
  return found;
}

bool LoadGLLibraries() {
  // Note: a run that failed on a missing library is not remembered as done,
  // so a later call tries the missing libraries again instead of reporting
  // success on a half-loaded set.
  if (stage1Result >= 0) return stage1Result != 0;

  bool allLoaded = true;
  for (int i = 0; i < kGLLibraryCount; ++i) {
    if (libraryHandles[i] != nullptr) continue;
    libraryHandles[i] = currentSource->loadLibrary(kGLLibraryNames[i]);
    if (libraryHandles[i] == nullptr) {
      krv::log("OpenGL binding: cannot load %s", kGLLibraryNames[i]);
      allLoaded = false;
    }
  }
  if (!allLoaded) return false;

#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) BindGLEntryPoint(name, #name, flag, false);
#include "render/GLEntryPoints.inc"

  stage1Result = (has_GL != 0 && has_GLU != 0) ? 1 : 0;
  if (stage1Result == 0) krv::log("OpenGL binding: a core or GLU entry point is missing");
  return stage1Result != 0;
}

void BindGLExtensions() {
  driverInfo = GLDriverInfo{};
  driverInfo.vendor = driverString(GL_VENDOR);
  driverInfo.renderer = driverString(GL_RENDERER);
  driverInfo.version = driverString(GL_VERSION);

  // Each group's flag comes from its probe, then its entry points are
  // resolved with wglGetProcAddress allowed; one that stays missing clears
  // the flag again.
#define KRV_GL_GROUP(flag, probeName) flag = IsGLExtensionSupported(probeName) ? 1 : 0;
#define KRV_GL_ENTRY(flag, ret, name, params) BindGLEntryPoint(name, #name, flag, true);
#include "render/GLEntryPoints.inc"

  std::sscanf(driverInfo.version.c_str(), "%d.%d.%d", &driverInfo.major, &driverInfo.minor,
              &driverInfo.release);
  applyDriverRules(driverInfo);

  krv::log("OpenGL: %s, %s, %s", driverInfo.vendor.c_str(), driverInfo.renderer.c_str(),
           driverInfo.version.c_str());
}

bool IsGLExtensionSupported(const char* probeName) {
  if (probeName == nullptr) return false;
  for (const char* name : kAlwaysSupported) {
    if (std::strcmp(probeName, name) == 0) return true;
  }
  if (glGetString == nullptr) return false;
  const GLubyte* text = glGetString(GL_EXTENSIONS);
  // An empty name would match everywhere without ever moving on.
  const size_t length = std::strlen(probeName);
  if (text == nullptr || length == 0) return false;

  // An occurrence counts when the extension name ends with it; the character
  // before it is not examined. After one that does not count, search on from
  // its end.
  const char* rest = reinterpret_cast<const char*>(text);
  while ((rest = std::strstr(rest, probeName)) != nullptr) {
    const char after = rest[length];
    if (after == ' ' || after == '\0') return true;
    rest += length;
  }
  return false;
}

const GLDriverInfo& glDriverInfo() { return driverInfo; }

std::span<const GLGroupInfo> glGroups() { return kGroups; }

std::span<const GLEntryPointInfo> glEntryPoints() { return kEntryPoints; }

GLSymbolSource& systemGLSymbolSource() { return systemSource; }

void setGLSymbolSource(GLSymbolSource* source) {
  currentSource = source != nullptr ? source : &systemSource;
}

void* glLibraryHandle(int index) {
  return index >= 0 && index < kGLLibraryCount ? libraryHandles[index] : nullptr;
}

void resetGLBinding() {
  glTable = GLEntryPointTable{};
  for (const GLGroupInfo& group : kGroups) *group.flag = 1;
  for (void*& handle : libraryHandles) handle = nullptr;
  stage1Result = -1;
  driverInfo = GLDriverInfo{};
}
