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
  // Emptying the binding table on both construction and destruction keeps entry points from one
  // test out of the next.
  FreshGLTable() { resetGLBinding(); }
  ~FreshGLTable() { resetGLBinding(); }
};

class RenderStateCacheTest : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse. So the table is emptied
  // before the recorder fills it, and the cache is destroyed while the recorder still exists.
  FreshGLTable table;
  // Only the named entry points are recorded, and each recorded argument is held as a double.
  RecordingGL gl{{"glEnable", "glDisable", "glBindTexture", "glActiveTextureARB",
                  "glClientActiveTextureARB", "glEnableClientState", "glDisableClientState",
                  "glMatrixMode", "glCullFace", "glVertexPointer", "glTexCoordPointer",
                  "wglFreeMemoryNV"}};
  RenderStateCache cache;
};

// The expected calls for selecting a unit: the unit number is offset from GL_TEXTURE0_ARB, and the
// server and client selections always come as a pair.
GLCall active(int unit) { return {"glActiveTextureARB", {double(GL_TEXTURE0_ARB + unit)}}; }
GLCall clientActive(int unit) { return {"glClientActiveTextureARB", {double(GL_TEXTURE0_ARB + unit)}}; }

// The matrix mode starts at 0, an unknown value, and every bound texture starts at -1. This is why
// the first bind of a unit goes out even for texture name 0.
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
  // renderStateCache is the process-wide instance, and it must already exist when the test body
  // runs.
  EXPECT_EQ(renderStateCache->enabledUnits(), 0u) << "the process-wide cache exists before main";
}

// The first bind of 0 differs from the starting -1, so it is sent. Each repeat of a bound name
// sends nothing.
TEST_F(RenderStateCacheTest, RepeatedBindSendsOneCallAndNameZeroIsSentFirst) {
  cache.bindTexture(0, 0);
  cache.bindTexture(0, 0);
  cache.bindTexture(0, 7);
  cache.bindTexture(0, 7);
  EXPECT_EQ(gl.calls(), (Calls{{"glBindTexture", {GL_TEXTURE_2D, 0}},
                               {"glBindTexture", {GL_TEXTURE_2D, 7}}}));
  EXPECT_EQ(cache.boundTexture(0), 7);
}

// With the extension flag cleared, no unit is ever selected. The mask 0b10 enables texturing once
// on the current unit, and enabledUnits still records the 2 that was asked for.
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

// Mask 0b101 enables unit 0 where it stands, then selects unit 2 and enables it there. The
// repeated mask sends nothing. Mask 0b100 then changes only unit 0, so it selects unit 0 back and
// disables it, leaving unit 0 active.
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
  // Binding on unit 1 selects that unit, so the later selectUnit(1) sends nothing. The mask
  // 0x80000000 is bit 31, which selects unit 31 before the array is enabled.
  cache.bindTexture(1, 9);
  cache.selectUnit(1);
  cache.setTexCoordArrays(0x80000000u);
  EXPECT_EQ(gl.calls(), (Calls{active(1), clientActive(1), {"glBindTexture", {GL_TEXTURE_2D, 9}},
                               active(31), clientActive(31),
                               {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}}}));
}

TEST_F(RenderStateCacheTest, SingleStatesAreSentOnlyWhenTheyChange) {
  // Each step gives the calls it must send. The cache's own counter must grow by exactly that many
  // calls.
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
    // The counter is compared with the calls this step recorded, so a call that the cache sends
    // but does not count, or counts but does not send, fails the step.
    EXPECT_EQ(cache.glCallCount() - before, steps[i].expected.size());
  }
}

// The server states of brushes and materials: a new context's values are
// taken as set, each change is sent once, and after the cache forgets (the
// frame reset) every request goes out again.
class ServerStateCacheTest : public ::testing::Test {
 protected:
  FreshGLTable table;
  RecordingGL gl{{"glEnable", "glDisable", "glBlendFunc", "glBlendEquation", "glBlendEquationEXT", "glDepthFunc",
                  "glDepthMask", "glStencilFunc", "glStencilOp", "glStencilMask", "glAlphaFunc", "glColorMask",
                  "glFrontFace", "glCullFace"}};
  RenderStateCache cache;
};

// Turning ARB_imaging on makes the blend-equation case expect glBlendEquation rather than the EXT
// entry point.
TEST_F(ServerStateCacheTest, StatesAreSentOnlyWhenTheyChangeOrWereForgotten) {
  has_ARB_imaging = 1;
  struct Case {
    const char* what;
    void (*initial)(RenderStateCache&);  // a new context's value
    void (*other)(RenderStateCache&);
    Calls otherCalls;
    Calls initialCalls;
  };
  const Case cases[] = {
      {"blend", [](RenderStateCache& c) { c.setBlend(false); }, [](RenderStateCache& c) { c.setBlend(true); },
       {{"glEnable", {GL_BLEND}}}, {{"glDisable", {GL_BLEND}}}},
      {"blend function", [](RenderStateCache& c) { c.setBlendFunc(GL_ONE, GL_ZERO); },
       [](RenderStateCache& c) { c.setBlendFunc(GL_SRC_ALPHA, GL_ONE); },
       {{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}}}, {{"glBlendFunc", {GL_ONE, GL_ZERO}}}},
      {"blend equation", [](RenderStateCache& c) { c.setBlendEquation(GL_FUNC_ADD); },
       [](RenderStateCache& c) { c.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT); },
       {{"glBlendEquation", {GL_FUNC_REVERSE_SUBTRACT}}}, {{"glBlendEquation", {GL_FUNC_ADD}}}},
      {"depth test", [](RenderStateCache& c) { c.setDepthTest(false); },
       [](RenderStateCache& c) { c.setDepthTest(true); }, {{"glEnable", {GL_DEPTH_TEST}}},
       {{"glDisable", {GL_DEPTH_TEST}}}},
      {"depth function", [](RenderStateCache& c) { c.setDepthFunc(GL_LESS); },
       [](RenderStateCache& c) { c.setDepthFunc(GL_LEQUAL); }, {{"glDepthFunc", {GL_LEQUAL}}},
       {{"glDepthFunc", {GL_LESS}}}},
      {"depth writes", [](RenderStateCache& c) { c.setDepthMask(true); },
       [](RenderStateCache& c) { c.setDepthMask(false); }, {{"glDepthMask", {GL_FALSE}}}, {{"glDepthMask", {GL_TRUE}}}},
      {"stencil test", [](RenderStateCache& c) { c.setStencilTest(false); },
       [](RenderStateCache& c) { c.setStencilTest(true); }, {{"glEnable", {GL_STENCIL_TEST}}},
       {{"glDisable", {GL_STENCIL_TEST}}}},
      {"stencil function", [](RenderStateCache& c) { c.setStencilFunc(GL_ALWAYS, 0, ~0u); },
       [](RenderStateCache& c) { c.setStencilFunc(GL_EQUAL, 1, 0xff); }, {{"glStencilFunc", {GL_EQUAL, 1, 0xff}}},
       {{"glStencilFunc", {GL_ALWAYS, 0, double(~0u)}}}},
      {"stencil operations", [](RenderStateCache& c) { c.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP); },
       [](RenderStateCache& c) { c.setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE); },
       {{"glStencilOp", {GL_KEEP, GL_KEEP, GL_REPLACE}}}, {{"glStencilOp", {GL_KEEP, GL_KEEP, GL_KEEP}}}},
      {"stencil writes", [](RenderStateCache& c) { c.setStencilMask(~0u); },
       [](RenderStateCache& c) { c.setStencilMask(0); }, {{"glStencilMask", {0}}},
       {{"glStencilMask", {double(~0u)}}}},
      {"alpha test", [](RenderStateCache& c) { c.setAlphaTest(false); },
       [](RenderStateCache& c) { c.setAlphaTest(true); }, {{"glEnable", {GL_ALPHA_TEST}}},
       {{"glDisable", {GL_ALPHA_TEST}}}},
      {"alpha function", [](RenderStateCache& c) { c.setAlphaFunc(GL_ALWAYS, 0.0f); },
       [](RenderStateCache& c) { c.setAlphaFunc(GL_GREATER, 0.5f); }, {{"glAlphaFunc", {GL_GREATER, 0.5}}},
       {{"glAlphaFunc", {GL_ALWAYS, 0.0}}}},
      {"colour writes", [](RenderStateCache& c) { c.setColorMask(true, true, true, true); },
       [](RenderStateCache& c) { c.setColorMask(false, false, false, true); },
       {{"glColorMask", {GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE}}},
       {{"glColorMask", {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}}}},
      {"front faces", [](RenderStateCache& c) { c.setFrontFace(GL_CCW); },
       [](RenderStateCache& c) { c.setFrontFace(GL_CW); }, {{"glFrontFace", {GL_CW}}}, {{"glFrontFace", {GL_CCW}}}},
      {"culling", [](RenderStateCache& c) { c.setCullFace(true); }, [](RenderStateCache& c) { c.setCullFace(false); },
       {{"glDisable", {GL_CULL_FACE}}}, {{"glEnable", {GL_CULL_FACE}}}},
      {"culled faces", [](RenderStateCache& c) { c.setCullFaceMode(GL_BACK); },
       [](RenderStateCache& c) { c.setCullFaceMode(GL_FRONT); }, {{"glCullFace", {GL_FRONT}}},
       {{"glCullFace", {GL_BACK}}}},
  };
  // Each case uses a new cache. Setting the initial value sends nothing. Setting the other value
  // twice sends once. Returning to the initial value sends once. After forgetServerState, the
  // initial value is sent once more, so the counter grows by other + 2 × initial calls.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderStateCache fresh;
    const uint32_t start = fresh.glCallCount();
    gl.clear();
    c.initial(fresh);
    EXPECT_EQ(gl.calls(), Calls{}) << "a new context has it already";
    c.other(fresh);
    c.other(fresh);
    EXPECT_EQ(gl.calls(), c.otherCalls);
    gl.clear();
    c.initial(fresh);
    EXPECT_EQ(gl.calls(), c.initialCalls);
    gl.clear();
    fresh.forgetServerState();
    c.initial(fresh);
    c.initial(fresh);
    EXPECT_EQ(gl.calls(), c.initialCalls) << "sent once after the cache forgot";
    EXPECT_EQ(fresh.glCallCount() - start, c.otherCalls.size() + 2 * c.initialCalls.size());
  }
}

// With neither extension flag set, the request is dropped without a call and is not remembered as
// set. So the same value goes out through the EXT entry point once that flag is raised.
TEST_F(ServerStateCacheTest, TheBlendEquationNeedsAnEntryPoint) {
  has_ARB_imaging = 0;
  has_EXT_blend_subtract = 0;
  EXPECT_FALSE(RenderStateCache::blendEquationAvailable());
  cache.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  EXPECT_EQ(gl.calls(), Calls{});
  has_EXT_blend_subtract = 1;
  EXPECT_TRUE(RenderStateCache::blendEquationAvailable());
  cache.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  EXPECT_EQ(gl.calls(), (Calls{{"glBlendEquationEXT", {GL_FUNC_REVERSE_SUBTRACT}}}));
}

// The counter must match every recorded call, including the texture-coordinate pointer, which is
// sent without caching. resetGLCallCount sets the counter back to zero.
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

// A cache with no pool base sends nothing when destroyed. With a base set, destruction disables
// the vertex-array-range client state and then frees the base pointer.
TEST_F(RenderStateCacheTest, ReleasesThePoolOnDestruction) {
  { RenderStateCache withoutPool; }
  EXPECT_TRUE(gl.calls().empty());

  // The block is static, so the address that the freeing call records stays valid beyond the inner
  // scope.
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
  // Each success returns base plus used and advances used to the next whole 32-byte block past the
  // request: 10 gives 32, and 40 at 64 gives 128. The request itself must fit within size minus
  // used: 32 at 224 fits, but 33 does not. A failure returns null and leaves used unchanged, even
  // for requests near the size_t maximum, and a zero request fails once used is past size.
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

// A default VarPool has no base, and it refuses a zero request as well as a nonzero one.
TEST(VarPool, EmptyPoolRefusesEverything) {
  VarPool pool;
  EXPECT_EQ(pool.allocate(0), nullptr);
  EXPECT_EQ(pool.allocate(16), nullptr);
}

}  // namespace
