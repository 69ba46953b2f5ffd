// Drawing meshes: a piece through a real headless Mesa context (pixels), and
// the vertex-array object kinds and draw calls through fake entry points and
// a fake extension set (Mesa offers neither the NV nor the ATI extension).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Headless.h"
#include "render/Camera.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "render/RetainedModeData.h"
#include "render/VertexArrayObject.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/RecordingGL.h"

namespace {

using krv::RobustMesh;

constexpr int kSize = 64;  // pixels
// Read as bytes, 0xff0000ff gives the red pixel 255, 0, 0, 255 that the drawing tests expect.
constexpr uint32_t kRed = 0xff0000ffu;  // bytes R, G, B, A in memory

// One triangle over the middle of the view in normalised device
// coordinates, red at every corner, in material slot 0 of scene material 0.
std::unique_ptr<MeshPrimitive> redTriangle() {
  auto mesh = std::make_unique<RobustMesh>();
  // The corners are in normalised device coordinates, since drawing here uses identity projection
  // and modelview.
  mesh->setPositions({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}}, {0, 1, 2}, {0}, 1);
  mesh->setCornerColours({kRed, kRed, kRed});
  // A texture set gives the piece a third array, which the ATI test counts and the NV test binds.
  mesh->setCornerTexCoords(0, {{0, 0}, {1, 0}, {0, 1}});
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->materialIndices = {0};
  // The rebuild comes after materialIndices is set, and the element is queued in bucket 0 for
  // scene material 0.
  primitive->rebuild(false, 0);
  return primitive;
}

// A camera that sees the triangle (for culling; drawing uses identity
// matrices).
Camera viewer() { return Camera({0, 0, -2}, {0, 0, 0}, {0, 1, 0}, 1.0f, 10.0f, 1.0f, 1.0f); }

// The queued element of the triangle's piece.
RetainedModeData::Element* queue(MeshPrimitive& primitive, RetainedModeData& buckets) {
  primitive.render(viewer(), Matrix44(), buckets, 0);
  // Anything but exactly one queued entry gives null, which lets callers stop with ASSERT_NE.
  if (buckets.buckets[0].size() != 1) return nullptr;
  return buckets.buckets[0].front().element.get();
}

// Every flag this file changes, put back after each test.
struct SavedFlags {
  // Values are taken at construction and put back in the destructor. As a member of MeshDrawFake,
  // it outlives SetUp and TearDown.
  int32_t ati = has_ATI_vertex_array_object;
  int32_t nv2 = has_NV_vertex_array_range2;
  int32_t range = has_EXT_draw_range_elements;
  int32_t compiled = has_EXT_compiled_vertex_array;
  ~SavedFlags() {
    has_ATI_vertex_array_object = ati;
    has_NV_vertex_array_range2 = nv2;
    has_EXT_draw_range_elements = range;
    has_EXT_compiled_vertex_array = compiled;
  }
};

// --- Real Mesa ----------------------------------------------------------------------------------

class MeshDrawGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty reason means the device opened; otherwise the test reports why it cannot run.
    if (const std::string why = openHeadlessDevice(kSize, kSize, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    glViewport(0, 0, kSize, kSize);
    // Matrix mode goes through the cache, so its record of the mode matches GL.
    renderStateCache->setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    renderStateCache->setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With no culling and no depth test, neither winding nor depth can hide the triangle.
    renderStateCache->setCullFace(false);
    glDisable(GL_DEPTH_TEST);
  }

  void TearDown() override {
    // glGetError is checked only when a device was opened.
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    closeHeadlessDevice(surface, device);
  }

  // Clears to black, draws the element with its colours and reads the centre.
  static std::vector<uint8_t> drawAndRead(RetainedModeData::Element& element) {
    // The clear alpha is 1, so an untouched pixel reads 0, 0, 0, 255.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Client arrays are enabled before the element binds and turned off after, which leaves the
    // cache as it was.
    renderStateCache->setVertexArray(true);
    renderStateCache->setColorArray(true);
    EXPECT_TRUE(element.bindPositions());
    EXPECT_TRUE(element.bindColours());
    element.draw(0);
    renderStateCache->setColorArray(false);
    renderStateCache->setVertexArray(false);
    // glFinish completes the draw before the read-back.
    glFinish();
    std::vector<uint8_t> pixel(4);
    // Pixel (32, 32) lies inside the triangle, just above and right of the view centre.
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
};

TEST_F(MeshDrawGL, PieceDrawsItsColouredTriangle) {
  SavedFlags saved;
  // Mesa's own path first, then the plain indexed draw without the optional
  // extensions: the same pixels either way.
  struct Case {
    const char* name;
    bool optionalExtensions;
  };
  for (const Case& c : {Case{"with range and compiled arrays", true}, Case{"plain", false}}) {
    // Only the second case clears the flags; SavedFlags restores them after the test.
    if (!c.optionalExtensions) {
      has_EXT_draw_range_elements = 0;
      has_EXT_compiled_vertex_array = 0;
    }
    std::unique_ptr<MeshPrimitive> primitive = redTriangle();
    RetainedModeData buckets(nullptr, 1);
    RetainedModeData::Element* element = queue(*primitive, buckets);
    ASSERT_NE(element, nullptr) << c.name;
    // Mesa has neither vendor extension: the arrays are in system memory.
    EXPECT_EQ(typeid(*primitive->arrays(0).positions.object), typeid(VertexArrayObject)) << c.name;
    EXPECT_EQ(drawAndRead(*element), (std::vector<uint8_t>{255, 0, 0, 255})) << c.name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
  }
}

TEST_F(MeshDrawGL, PixelsOutsideTheTriangleStayClear) {
  std::unique_ptr<MeshPrimitive> primitive = redTriangle();
  RetainedModeData buckets(nullptr, 1);
  RetainedModeData::Element* element = queue(*primitive, buckets);
  ASSERT_NE(element, nullptr);
  drawAndRead(*element);
  std::vector<uint8_t> corner(4);
  // Pixel (2, 61) is near the top left, about (-0.92, 0.92) in device coordinates, well above the
  // triangle's apex at y = 0.5.
  glReadPixels(2, kSize - 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());
  EXPECT_EQ(corner, (std::vector<uint8_t>{0, 0, 0, 255}));
}

// --- Fake entry points ----------------------------------------------------------------------

// The ATI object-buffer functions of a pretend driver.
struct FakeAti {
  // Static members let plain function pointers record into one shared log.
  static inline std::vector<std::string> calls;
  // Every new buffer gets this id; 0 stands for a driver that gave no buffer.
  static inline GLuint nextBuffer = 7;
  static inline std::vector<uint8_t> uploaded;

  static GLuint newBuffer(GLsizei size, const void* pointer, GLenum usage) {
    calls.push_back("new " + std::to_string(size) + (pointer ? " data" : " null") +
                    (usage == GL_STATIC_ATI ? " static" : " other"));
    return nextBuffer;
  }
  static void update(GLuint buffer, GLuint offset, GLsizei size, const void* pointer, GLenum preserve) {
    calls.push_back("update " + std::to_string(buffer) + " " + std::to_string(offset) + " " + std::to_string(size) +
                    (preserve == GL_DISCARD_ATI ? " discard" : " preserve"));
    const auto* bytes = static_cast<const uint8_t*>(pointer);
    // The bytes are kept so a test can check what was uploaded.
    uploaded.assign(bytes, bytes + size);
  }
  static void arrayObject(GLenum array, GLint size, GLenum type, GLsizei stride, GLuint buffer, GLuint offset) {
    calls.push_back("array " + std::to_string(array) + " " + std::to_string(size) + " " + std::to_string(type) +
                    " " + std::to_string(stride) + " " + std::to_string(buffer) + " " + std::to_string(offset));
  }
  static void freeBuffer(GLuint buffer) { calls.push_back("free " + std::to_string(buffer)); }
};

class MeshDrawFake : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRenderStateCache();
    FakeAti::calls.clear();
    FakeAti::nextBuffer = 7;
    // The real pointers are saved before the fakes go in, and TearDown puts them back.
    savedNew = glNewObjectBufferATI;
    savedUpdate = glUpdateObjectBufferATI;
    savedArray = glArrayObjectATI;
    savedFree = glFreeObjectBufferATI;
    glNewObjectBufferATI = &FakeAti::newBuffer;
    glUpdateObjectBufferATI = &FakeAti::update;
    glArrayObjectATI = &FakeAti::arrayObject;
    glFreeObjectBufferATI = &FakeAti::freeBuffer;
  }
  void TearDown() override {
    glNewObjectBufferATI = savedNew;
    glUpdateObjectBufferATI = savedUpdate;
    glArrayObjectATI = savedArray;
    glFreeObjectBufferATI = savedFree;
    // The pool below is the test's memory, never the driver's.
    renderStateCache->varPool = VarPool{};
    resetRenderStateCache();
  }

  SavedFlags saved;
  // The saved types are the entry points' types with any reference removed, so they hold plain
  // copies of the pointers.
  std::remove_reference_t<decltype(glNewObjectBufferATI)> savedNew = nullptr;
  std::remove_reference_t<decltype(glUpdateObjectBufferATI)> savedUpdate = nullptr;
  std::remove_reference_t<decltype(glArrayObjectATI)> savedArray = nullptr;
  std::remove_reference_t<decltype(glFreeObjectBufferATI)> savedFree = nullptr;
};

TEST_F(MeshDrawFake, ObjectKindFollowsTheExtensions) {
  struct Case {
    int32_t ati, nv2;
    const std::type_info& kind;
  };
  // ATI wins when both extensions are present; with neither, the object is the plain system-memory
  // kind.
  const Case cases[] = {{1, 1, typeid(ATI_VertexArrayObject)},
                        {1, 0, typeid(ATI_VertexArrayObject)},
                        {0, 1, typeid(NV_VertexArrayObject)},
                        {0, 0, typeid(VertexArrayObject)}};
  for (const Case& c : cases) {
    has_ATI_vertex_array_object = c.ati;
    has_NV_vertex_array_range2 = c.nv2;
    std::unique_ptr<VertexArrayObject> object = createVertexArrayObject(48);
    EXPECT_EQ(typeid(*object), c.kind) << "ATI " << c.ati << " NV2 " << c.nv2;
    // The object records the requested size whatever its kind.
    EXPECT_EQ(object->size, 48u);
  }
}

TEST_F(MeshDrawFake, AtiPieceLivesInAnObjectBuffer) {
  has_ATI_vertex_array_object = 1;
  // Records calls to the listed entry points.
  RecordingGL gl({"glVertexPointer", "glColorPointer", "glDrawRangeElementsEXT", "glDrawElements",
                  "glLockArraysEXT", "glUnlockArraysEXT"});
  has_EXT_draw_range_elements = 1;
  has_EXT_compiled_vertex_array = 1;
  {
    std::unique_ptr<MeshPrimitive> primitive = redTriangle();
    RetainedModeData buckets(nullptr, 1);
    RetainedModeData::Element* element = queue(*primitive, buckets);
    ASSERT_NE(element, nullptr);
    const MeshPiece& piece = *primitive->pieces()[0].data;
    // Positions, colours and texture set 0: three buffers, each uploaded once.
    ASSERT_GE(FakeAti::calls.size(), 2u);
    // Three vertices of three floats take 36 bytes. The buffer is created empty and then filled
    // with one discard update.
    EXPECT_EQ(FakeAti::calls[0], "new 36 null static");
    EXPECT_EQ(FakeAti::calls[1], "update 7 0 36 discard");
    EXPECT_EQ(std::count_if(FakeAti::calls.begin(), FakeAti::calls.end(),
                            [](const std::string& s) { return s.rfind("new ", 0) == 0; }),
              3);
    FakeAti::calls.clear();

    EXPECT_TRUE(element->bindPositions());
    EXPECT_EQ(FakeAti::calls,
              (std::vector<std::string>{"array " + std::to_string(GL_VERTEX_ARRAY) + " 3 " + std::to_string(GL_FLOAT) +
                                        " 12 7 0"}));
    EXPECT_EQ(gl.count("glVertexPointer"), 0u);
    element->draw(0);
    EXPECT_EQ(gl.calls(),
              (std::vector<GLCall>{
                  {"glLockArraysEXT", {0, 3}},
                  {"glDrawRangeElementsEXT",
                   {GL_TRIANGLES, 0, 2, 3, GL_UNSIGNED_SHORT, double(reinterpret_cast<uintptr_t>(piece.indices16.data()))}},
                  {"glUnlockArraysEXT", {}}}));
    // Cleared so that only the calls made by destruction remain.
    FakeAti::calls.clear();
  }
  // Destroying the primitive frees its buffers.
  EXPECT_EQ(std::count(FakeAti::calls.begin(), FakeAti::calls.end(), "free 7"), 3);
}

TEST_F(MeshDrawFake, AtiFallsBackToSystemMemoryWithoutABuffer) {
  has_ATI_vertex_array_object = 1;
  FakeAti::nextBuffer = 0;  // the driver has no room
  RecordingGL gl({"glVertexPointer"});
  ATI_VertexArrayObject object;
  // A buffer id of 0 still counts as a successful allocation; the object falls back to its own
  // memory.
  ASSERT_TRUE(object.allocate(24));
  EXPECT_EQ(object.buffer, 0u);
  const float data[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(object.upload(0, sizeof data, data), sizeof data);
  EXPECT_EQ(std::memcmp(object.memory.data(), data, sizeof data), 0);
  VertexArrayFormat format;
  format.add(GL_VERTEX_ARRAY, 3, GL_FLOAT);
  EXPECT_TRUE(bindFormat(object, format, 0, 2));
  // With no buffer, binding uses glVertexPointer on the system copy, with stride 12 for three
  // floats.
  EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glVertexPointer",
                                              {3, GL_FLOAT, 12, double(reinterpret_cast<uintptr_t>(object.memory.data()))}}}));
  // Only the allocation reaches the driver: no update and no array-object call.
  EXPECT_EQ(FakeAti::calls, (std::vector<std::string>{"new 24 null static"}));
}

TEST_F(MeshDrawFake, NvObjectsUseThePoolWhenItHasRoom) {
  has_ATI_vertex_array_object = 0;
  has_NV_vertex_array_range2 = 1;
  // The 256-byte static pool is aligned to 32 and stands for the driver's range memory.
  alignas(32) static uint8_t pool[256];
  renderStateCache->varPool.base = pool;
  renderStateCache->varPool.size = sizeof pool;
  RecordingGL gl({"glEnableClientState", "glVertexPointer"});

  NV_VertexArrayObject first, second, third;
  first.allocate(100);
  second.allocate(100);
  third.allocate(100);  // no room left: system memory
  EXPECT_EQ(first.rangeMemory, pool);
  // 100 bytes take 128 of the pool here, so the second object starts at 128 and the third no
  // longer fits.
  EXPECT_EQ(second.rangeMemory, pool + 128);
  EXPECT_EQ(third.rangeMemory, nullptr);
  EXPECT_EQ(third.memory.size(), 100u);

  const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The upload at offset 4 lands at 4 bytes into the second object's pool slice.
  EXPECT_EQ(second.upload(4, sizeof bytes, bytes), sizeof bytes);
  EXPECT_EQ(std::memcmp(pool + 128 + 4, bytes, sizeof bytes), 0);
  // Offset 96 plus 12 bytes passes the 100-byte size, so nothing is written and 0 is returned.
  EXPECT_EQ(second.upload(96, sizeof bytes, bytes), 0u) << "past the end";

  // The range is enabled once, and only for pool memory.
  EXPECT_TRUE(first.bind(GL_VERTEX_ARRAY, 3, GL_FLOAT, 12, 0, 8));
  EXPECT_TRUE(second.bind(GL_VERTEX_ARRAY, 3, GL_FLOAT, 12, 0, 8));
  EXPECT_TRUE(third.bind(GL_VERTEX_ARRAY, 3, GL_FLOAT, 12, 0, 8));
  auto address = [](const void* p) { return double(reinterpret_cast<uintptr_t>(p)); };
  // glEnableClientState for the range appears once, before the first pool-backed bind. The
  // system-memory object binds with a plain pointer and no enable.
  EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glEnableClientState", {GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV}},
                                             {"glVertexPointer", {3, GL_FLOAT, 12, address(pool)}},
                                             {"glVertexPointer", {3, GL_FLOAT, 12, address(pool + 128)}},
                                             {"glVertexPointer", {3, GL_FLOAT, 12, address(third.memory.data())}}}));
  // The cache remembers that the range is on, which is why the second bind did not enable it
  // again.
  EXPECT_TRUE(renderStateCache->varPool.withoutFlushEnabled);
}

TEST_F(MeshDrawFake, NvWithoutAPoolDrawsFromSystemMemory) {
  has_ATI_vertex_array_object = 0;
  has_NV_vertex_array_range2 = 1;
  // With both optional extensions off, the draw is a plain glDrawElements with no lock and unlock.
  has_EXT_draw_range_elements = 0;
  has_EXT_compiled_vertex_array = 0;
  RecordingGL gl({"glEnableClientState", "glVertexPointer", "glColorPointer", "glTexCoordPointer", "glDrawElements"});
  std::unique_ptr<MeshPrimitive> primitive = redTriangle();
  RetainedModeData buckets(nullptr, 1);
  RetainedModeData::Element* element = queue(*primitive, buckets);
  ASSERT_NE(element, nullptr);
  MeshPrimitive::PieceArrays& arrays = primitive->arrays(0);
  auto* positions = dynamic_cast<NV_VertexArrayObject*>(arrays.positions.object.get());
  ASSERT_NE(positions, nullptr);
  // SetUp leaves the cache with no pool, so even the NV object keeps its data in system memory.
  EXPECT_EQ(positions->rangeMemory, nullptr);
  const MeshPiece& piece = *primitive->pieces()[0].data;
  // The 36 bytes of the piece's positions were copied into the object's memory.
  EXPECT_EQ(std::memcmp(positions->memory.data(), piece.positions.data(), 36), 0);

  EXPECT_TRUE(element->bindPositions());
  EXPECT_TRUE(element->bindColours());
  EXPECT_TRUE(element->bindTexCoords(0));
  EXPECT_FALSE(element->bindTexCoords(1)) << "the piece has one set";
  EXPECT_FALSE(element->bindTexCoords(32));
  EXPECT_FALSE(element->bindThirdArray());
  element->draw(0);
  auto address = [](const void* p) { return double(reinterpret_cast<uintptr_t>(p)); };
  // Colours use stride 4 (four bytes) and texture coordinates stride 8 (two floats), each from its
  // own object.
  EXPECT_EQ(gl.calls(),
            (std::vector<GLCall>{
                {"glVertexPointer", {3, GL_FLOAT, 12, address(positions->memory.data())}},
                {"glColorPointer", {4, GL_UNSIGNED_BYTE, 4, address(arrays.colours.object->memory.data())}},
                {"glTexCoordPointer", {2, GL_FLOAT, 8, address(arrays.texCoords[0].object->memory.data())}},
                {"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, address(piece.indices16.data())}}}));
}

TEST_F(MeshDrawFake, WidePieceDrawsWith32BitIndices) {
  has_EXT_draw_range_elements = 1;
  has_EXT_compiled_vertex_array = 0;
  RecordingGL gl({"glDrawRangeElementsEXT"});
  MeshPiece piece;
  // 70000 vertices are past the 16-bit limit, so the piece carries 32-bit indices only.
  piece.vertexCount = 70000;
  piece.triangleCount = 1;
  piece.indices32 = {0, 69999, 5};
  drawMeshPiece(piece);
  // The range end is vertexCount - 1 = 69999, and the type is GL_UNSIGNED_INT.
  EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glDrawRangeElementsEXT",
                                              {GL_TRIANGLES, 0, 69999, 3, GL_UNSIGNED_INT,
                                               double(reinterpret_cast<uintptr_t>(piece.indices32.data()))}}}));
}

TEST_F(MeshDrawFake, FormatBindsEachEntryAtItsOffset) {
  has_ATI_vertex_array_object = 0;
  has_NV_vertex_array_range2 = 0;
  RecordingGL gl({"glVertexPointer", "glColorPointer", "glNormalPointer", "glTexCoordPointer"});
  std::unique_ptr<VertexArrayObject> object = createVertexArrayObject(4 * 36);
  VertexArrayFormat format;
  format.add(GL_VERTEX_ARRAY, 3, GL_FLOAT).add(GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE).add(GL_NORMAL_ARRAY, 3, GL_FLOAT)
      .add(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT);
  // The stride is 12 + 4 + 12 + 8 = 36 bytes per vertex.
  EXPECT_EQ(format.stride(), 36);
  EXPECT_TRUE(bindFormat(*object, format, 8, 4));
  const double base = double(reinterpret_cast<uintptr_t>(object->memory.data()));
  // Entries follow each other from base offset 8: position at 8, colour at 20, normal at 24 and
  // texture coordinates at 36. glNormalPointer takes no size.
  EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glVertexPointer", {3, GL_FLOAT, 36, base + 8}},
                                             {"glColorPointer", {4, GL_UNSIGNED_BYTE, 36, base + 20}},
                                             {"glNormalPointer", {GL_FLOAT, 36, base + 24}},
                                             {"glTexCoordPointer", {2, GL_FLOAT, 36, base + 36}}}));
  // The object holds 144 bytes, so 8 bytes at 140 overrun it; the upload writes nothing and
  // returns 0.
  EXPECT_EQ(object->upload(4 * 36 - 4, 8, "12345678"), 0u) << "past the end";
}

}  // namespace
