// Fuzz target of the LightWave object reader: any bytes as an object file,
// read from memory into an import context that already holds a surface of
// another object, then built into a mesh and cut into drawable pieces.
//
// Beyond "no crash, no leak, no undefined behaviour":
// - a failed read leaves the context as it was (the earlier surface only);
// - a mesh built from a successful read is consistent (validate is empty)
//   and its triangles only use points of the object.
//
// Polygons of more than three points go through the system's GLU
// tessellator; every other GL entry point is a stub.
// KRV_FUZZ_LOG=1 in the environment prints the engine's log.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Log.h"
#include "lightwave/ObjectReader.h"
#include "platform/DynamicLibrary.h"
#include "render/GL.h"
#include "tests/fuzz/StubGL.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lwo_fuzz: %s\n", what);
  std::abort();
}

// Formats every message as a printing sink would, so that a bad format
// argument shows; prints them only when asked to.
class FuzzLogger : public krv::Logger {
 public:
  explicit FuzzLogger(bool print) : print_(print) {}
  void log(const char* format, va_list args) override {
    char line[8192];
    std::vsnprintf(line, sizeof line, format, args);
    if (print_) std::fputs(line, stderr);
  }

 private:
  bool print_;
};

template <class Slot>
void bind(void* library, Slot& slot, const char* name) {
  slot = reinterpret_cast<Slot>(platform::librarySymbol(library, name));
  if (slot == nullptr) fail(name);
}

// The real tessellator in the stub table.
void bindTessellator() {
  void* glu = platform::loadLibrary("libGLU.so.1");
  if (glu == nullptr) fail("libGLU.so.1 does not load");
  bind(glu, gluNewTess, "gluNewTess");
  bind(glu, gluDeleteTess, "gluDeleteTess");
  bind(glu, gluTessBeginPolygon, "gluTessBeginPolygon");
  bind(glu, gluTessBeginContour, "gluTessBeginContour");
  bind(glu, gluTessVertex, "gluTessVertex");
  bind(glu, gluTessEndContour, "gluTessEndContour");
  bind(glu, gluTessEndPolygon, "gluTessEndPolygon");
  bind(glu, gluTessProperty, "gluTessProperty");
  bind(glu, gluTessNormal, "gluTessNormal");
  bind(glu, gluTessCallback, "gluTessCallback");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* print = std::getenv("KRV_FUZZ_LOG");
  krv::setLogger(std::make_unique<FuzzLogger>(print != nullptr && print[0] == '1'));
  stub_gl::install(stub_gl::Driver::kCurrent);
  bindTessellator();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LW::ImportContext context;
  context.addSurface("earlier.lwo::Skin");
  LW::ObjectData object;
  LW::InputStream in(data, size);
  LW::FormType type;
  try {
    type = LW::readObject(in, "fuzz.lwo", context, object);
  } catch (bool) {
    if (context.surfaces.size() != 1 || context.surfaceNames.size() != 1) fail("a failed read left surfaces behind");
    return 0;
  }
  if (type != LW::FormType::kLWO2) return 0;

  std::unique_ptr<krv::RobustMesh> mesh;
  try {
    mesh = LW::buildMesh(object, context);
  } catch (bool) {
    return 0;
  }
  if (!mesh->validate().empty()) fail(("an inconsistent mesh: " + mesh->validate()).c_str());
  for (int32_t index : mesh->positions.triangles) {
    if (index < 0 || size_t(index) >= object.points.size()) fail("a triangle outside the points");
  }
  MeshPrimitive primitive(std::move(mesh));
  for (const LW::TagEntry& entry : object.tagEntries) {
    primitive.addMaterialName(entry.surface >= 0 ? context.surfaceNames[size_t(entry.surface)] : std::string());
  }
  primitive.rebuild(true, krv::RobustMesh::kComputeNormals | krv::RobustMesh::kBuildAdjacency);
  return 0;
}
