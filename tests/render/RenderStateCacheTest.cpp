// The render state cache's call sequences through a recording GL table, and
// the vertex-array-range pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/RenderStateCache.h"
#include "tests/support/RecordingGL.h"

namespace {

using Calls = std::vector<GLCall>;

// An empty table around each test; it must exist before the recorder fills it.
struct FreshGLTable {
  FreshGLTable() { resetGLBinding(); }
  ~FreshGLTable() { resetGLBinding(); }
};

class RenderStateCacheTest : public ::testing::Test {
 protected:
  FreshGLTable table;
  RecordingGL gl{{"glEnable", "glDisable", "glBindTexture", "glActiveTextureARB",
                  "glClientActiveTextureARB", "glEnableClientState", "glDisableClientState",
                  "glMatrixMode", "glCullFace", "glVertexPointer", "glTexCoordPointer",
                  "wglFreeMemoryNV"}};
  RenderStateCache cache;
};

GLCall active(int unit) { return {"glActiveTextureARB", {double(GL_TEXTURE0_ARB + unit)}}; }
GLCall clientActive(int unit) { return {"glClientActiveTextureARB", {double(GL_TEXTURE0_ARB + unit)}}; }

TEST_F(RenderStateCacheTest, StartState) {
  EXPECT_EQ(cache.enabledUnits(), 0u);
  EXPECT_EQ(cache.texCoordArrays(), 0u);
  EXPECT_EQ(cache.matrixMode(), 0u);
  EXPECT_EQ(cache.activeUnit(), 0);
  EXPECT_EQ(cache.cullFaceMode(), GLenum(GL_BACK));
  EXPECT_TRUE(cache.cullFace());
  for (int unit = 0; unit < RenderStateCache::kMaxUnits; ++unit) {
    EXPECT_EQ(cache.boundTexture(unit), -1);
  }
  EXPECT_FALSE(cache.colorArray() || cache.normalArray() || cache.vertexArray());
  EXPECT_EQ(cache.varPool.base, nullptr);
  EXPECT_EQ(renderStateCache->enabledUnits(), 0u) << "the process-wide cache exists before main";
}

TEST_F(RenderStateCacheTest, RepeatedBindSendsOneCallAndNameZeroIsSentFirst) {
  cache.bindTexture(0, 0);
  cache.bindTexture(0, 0);
  cache.bindTexture(0, 7);
  cache.bindTexture(0, 7);
  EXPECT_EQ(gl.calls(), (Calls{{"glBindTexture", {GL_TEXTURE_2D, 0}},
                               {"glBindTexture", {GL_TEXTURE_2D, 7}}}));
  EXPECT_EQ(cache.boundTexture(0), 7);
}

TEST_F(RenderStateCacheTest, WithoutMultitextureEverythingHappensOnTheCurrentUnit) {
  has_ARB_multitexture = 0;
  cache.setTextureUnits(2);
  cache.bindTexture(1, 5);
  cache.setTexCoordArrays(2);
  EXPECT_EQ(gl.calls(), (Calls{{"glEnable", {GL_TEXTURE_2D}},
                               {"glBindTexture", {GL_TEXTURE_2D, 5}},
                               {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}}}));
  EXPECT_EQ(cache.activeUnit(), 0);
  EXPECT_EQ(cache.enabledUnits(), 2u);
}

TEST_F(RenderStateCacheTest, UnitChangesSelectOnlyTheUnitsThatDiffer) {
  has_ARB_multitexture = 1;
  cache.setTextureUnits(0b101);
  cache.setTextureUnits(0b101);
  cache.setTextureUnits(0b100);
  EXPECT_EQ(gl.calls(), (Calls{{"glEnable", {GL_TEXTURE_2D}},
                               active(2), clientActive(2), {"glEnable", {GL_TEXTURE_2D}},
                               active(0), clientActive(0), {"glDisable", {GL_TEXTURE_2D}}}));
  EXPECT_EQ(cache.activeUnit(), 0);
  EXPECT_EQ(cache.enabledUnits(), 0b100u);

  gl.clear();
  cache.bindTexture(1, 9);
  cache.selectUnit(1);
  cache.setTexCoordArrays(0x80000000u);
  EXPECT_EQ(gl.calls(), (Calls{active(1), clientActive(1), {"glBindTexture", {GL_TEXTURE_2D, 9}},
                               active(31), clientActive(31),
                               {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}}}));
}

TEST_F(RenderStateCacheTest, SingleStatesAreSentOnlyWhenTheyChange) {
  struct Step {
    void (*apply)(RenderStateCache&);
    Calls expected;
  };
  const Step steps[] = {
      // The matrix mode starts unknown, so the first request goes out.
      {[](RenderStateCache& c) { c.setMatrixMode(GL_MODELVIEW); }, {{"glMatrixMode", {GL_MODELVIEW}}}},
      {[](RenderStateCache& c) { c.setMatrixMode(GL_MODELVIEW); }, {}},
      {[](RenderStateCache& c) { c.setMatrixMode(GL_PROJECTION); }, {{"glMatrixMode", {GL_PROJECTION}}}},
      {[](RenderStateCache& c) { c.setColorArray(false); }, {}},
      {[](RenderStateCache& c) { c.setColorArray(true); }, {{"glEnableClientState", {GL_COLOR_ARRAY}}}},
      {[](RenderStateCache& c) { c.setColorArray(true); }, {}},
      {[](RenderStateCache& c) { c.setNormalArray(true); }, {{"glEnableClientState", {GL_NORMAL_ARRAY}}}},
      {[](RenderStateCache& c) { c.setVertexArray(true); }, {{"glEnableClientState", {GL_VERTEX_ARRAY}}}},
      {[](RenderStateCache& c) { c.setVertexArray(false); }, {{"glDisableClientState", {GL_VERTEX_ARRAY}}}},
      // Culling starts on, culling back faces: the frame state.
      {[](RenderStateCache& c) { c.setCullFace(true); }, {}},
      {[](RenderStateCache& c) { c.setCullFace(false); }, {{"glDisable", {GL_CULL_FACE}}}},
      {[](RenderStateCache& c) { c.setCullFaceMode(GL_BACK); }, {}},
      {[](RenderStateCache& c) { c.setCullFaceMode(GL_FRONT); }, {{"glCullFace", {GL_FRONT}}}},
      // Pointers are never cached.
      {[](RenderStateCache& c) { c.vertexPointer(3, GL_FLOAT, 0, nullptr); },
       {{"glVertexPointer", {3, GL_FLOAT, 0, 0}}}},
      {[](RenderStateCache& c) { c.vertexPointer(3, GL_FLOAT, 0, nullptr); },
       {{"glVertexPointer", {3, GL_FLOAT, 0, 0}}}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    gl.clear();
    const uint32_t before = cache.glCallCount();
    steps[i].apply(cache);
    EXPECT_EQ(gl.calls(), steps[i].expected);
    EXPECT_EQ(cache.glCallCount() - before, steps[i].expected.size());
  }
}

TEST_F(RenderStateCacheTest, CountsEveryCallItSends) {
  has_ARB_multitexture = 1;
  cache.setTextureUnits(0b11);
  cache.bindTexture(1, 3);
  cache.bindTexture(1, 3);
  cache.texCoordPointer(2, GL_FLOAT, 0, nullptr);
  EXPECT_EQ(cache.glCallCount(), gl.calls().size());
  cache.resetGLCallCount();
  EXPECT_EQ(cache.glCallCount(), 0u);
}

TEST_F(RenderStateCacheTest, ReleasesThePoolOnDestruction) {
  { RenderStateCache withoutPool; }
  EXPECT_TRUE(gl.calls().empty());

  static uint8_t block[64];
  {
    RenderStateCache withPool;
    withPool.varPool.base = block;
    withPool.varPool.size = sizeof(block);
  }
  EXPECT_EQ(gl.calls(), (Calls{{"glDisableClientState", {GL_VERTEX_ARRAY_RANGE_NV}},
                               {"wglFreeMemoryNV", {double(reinterpret_cast<uintptr_t>(block))}}}));
}

// ---- the vertex-array-range pool

TEST(VarPool, AllocatesOn32ByteBoundaries) {
  alignas(32) static uint8_t block[256];
  const struct {
    size_t size;
    size_t used;
    size_t request;
    ptrdiff_t offset;  // -1: fails
    size_t usedAfter;
  } cases[] = {
      {256, 0, 10, 0, 32},
      {256, 32, 32, 32, 96},  // ends on a boundary: still moves on by a whole block
      {256, 64, 40, 64, 128},
      {256, 224, 32, 224, 288},
      {256, 224, 33, -1, 224},
      {256, 288, 0, -1, 288},
      {256, 0, std::numeric_limits<size_t>::max(), -1, 0},
      {256, 32, std::numeric_limits<size_t>::max() - 16, -1, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "used " << c.used << " + " << c.request);
    VarPool pool;
    pool.base = block;
    pool.size = c.size;
    pool.used = c.used;
    void* got = pool.allocate(c.request);
    if (c.offset < 0) {
      EXPECT_EQ(got, nullptr);
    } else {
      EXPECT_EQ(got, block + c.offset);
    }
    EXPECT_EQ(pool.used, c.usedAfter);
  }
}

TEST(VarPool, EmptyPoolRefusesEverything) {
  VarPool pool;
  EXPECT_EQ(pool.allocate(0), nullptr);
  EXPECT_EQ(pool.allocate(16), nullptr);
}

}  // namespace
