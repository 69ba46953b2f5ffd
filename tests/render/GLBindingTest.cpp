// The two binding stages against fake libraries: a symbol source that
// exports the core, GLU and window-system names from the three libraries, a
// fake glGetString with chosen driver strings, and a fake wglGetProcAddress
// that knows a chosen set of extension functions.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "render/GL.h"
#include "render/GLBinding.h"

namespace {

// What the fake driver reports.
struct FakeDriver {
  std::string vendor = "Fake Vendor";
  std::string renderer = "Fake Renderer";
  std::string version = "1.2.0";
  std::string extensions;
  // When set, the GL_EXTENSIONS query answers null while the other strings still answer.
  bool extensionsAnswerNull = false;
  // Names wglGetProcAddress finds; all extension functions unless cleared.
  std::set<std::string> procs;
};

// Points at the running fixture's FakeDriver between SetUp and TearDown; the two fakes below
// dereference it unchecked, so they may only be reached from a GLBindingTest.
FakeDriver* driver = nullptr;  // not owned: the running test's

// Hands out c_str of the fake's strings, valid until the test changes them; enums other than these
// four answer null.
const GLubyte* GLAPIENTRY fakeGetString(GLenum which) {
  const std::string* text = nullptr;
  switch (which) {
    case GL_VENDOR: text = &driver->vendor; break;
    case GL_RENDERER: text = &driver->renderer; break;
    case GL_VERSION: text = &driver->version; break;
    case GL_EXTENSIONS:
      if (driver->extensionsAnswerNull) return nullptr;
      text = &driver->extensions;
      break;
    default: return nullptr;
  }
  return reinterpret_cast<const GLubyte*>(text->c_str());
}

// Stand-ins for every other function: never called, only told apart.
char dummyFunctions[512];

// Gives each table entry its own address, the byte at its index in dummyFunctions, so slots can be
// compared name by name; the 421 entries fit in the 512 bytes. Names not in the table give null.
void* dummyFor(const char* name) {
  const auto entries = glEntryPoints();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (std::strcmp(entries[i].name, name) == 0) return &dummyFunctions[i];
  }
  return nullptr;
}

// Knows only the names in procs, which SetUp fills with every entry outside the _GL and _GLU
// groups; a test erases a name to make that function missing.
PROC fakeWglGetProcAddress(const char* name) {
  if (driver->procs.count(name) == 0) return nullptr;
  return reinterpret_cast<PROC>(dummyFor(name));
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// libGL exports the gl* core names, libGLU the glu* names, the platform
// table the WGL and GDI names; nobody exports an extension function.
class FakeLibraries : public GLSymbolSource {
 public:
  // Names loadLibrary refuses, though the attempt is still recorded in loads.
  std::set<std::string> missingLibraries;
  // Names findSymbol refuses in every library.
  std::set<std::string> missingSymbols;
  std::vector<std::string> loads;

  // A library's handle is the address of its byte in handles_, at the same index as its name in
  // kGLLibraryNames; unknown names get null.
  void* loadLibrary(const char* name) override {
    loads.push_back(name);
    if (missingLibraries.count(name) != 0) return nullptr;
    for (int i = 0; i < kGLLibraryCount; ++i) {
      if (std::strcmp(name, kGLLibraryNames[i]) == 0) return &handles_[i];
    }
    return nullptr;
  }

  // Tells the libraries apart by the handle's offset from handles_: index 0 exports _GL entries
  // starting with gl, index 1 the _GLU entries, index 2 the other _GL entries such as
  // wglShareLists and SwapBuffers. No library exports an extension-group name. glGetString and
  // wglGetProcAddress come back as the working fakes so stage 2 can query the driver; every other
  // name gets its dummy.
  void* findSymbol(void* library, const char* name) override {
    if (missingSymbols.count(name) != 0) return nullptr;
    const GLEntryPointInfo* entry = find(name);
    if (entry == nullptr) return nullptr;
    const std::string probe = entry->probeName;
    const bool isGL = startsWith(name, "gl");
    switch (static_cast<char*>(library) - handles_) {
      case 0:
        if (probe != "_GL" || !isGL) return nullptr;
        if (std::strcmp(name, "glGetString") == 0) return reinterpret_cast<void*>(&fakeGetString);
        return dummyFor(name);
      case 1:
        return probe == "_GLU" ? dummyFor(name) : nullptr;
      case 2:
        if (probe != "_GL" || isGL) return nullptr;
        if (std::strcmp(name, "wglGetProcAddress") == 0) {
          return reinterpret_cast<void*>(&fakeWglGetProcAddress);
        }
        return dummyFor(name);
      default:
        return nullptr;
    }
  }

 private:
  static const GLEntryPointInfo* find(const char* name) {
    for (const GLEntryPointInfo& entry : glEntryPoints()) {
      if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
  }

  // Never read: only the addresses of these bytes matter.
  char handles_[kGLLibraryCount] = {};
};

class GLBindingTest : public ::testing::Test {
 protected:
  // Installs the fake source and driver before any stage runs and grants every extension function,
  // so each test starts with all of them findable.
  void SetUp() override {
    resetGLBinding();
    setGLSymbolSource(&libraries);
    driver = &fakeDriver;
    for (const GLEntryPointInfo& entry : glEntryPoints()) {
      const std::string probe = entry.probeName;
      if (probe != "_GL" && probe != "_GLU") fakeDriver.procs.insert(entry.name);
    }
  }
  // Resets the binding and uninstalls the source so no slot or flag still refers to this fixture's
  // fakes once it is destroyed.
  void TearDown() override {
    resetGLBinding();
    setGLSymbolSource(nullptr);
    driver = nullptr;
  }

  // Both stages, as the device runs them.
  void bindAll() {
    // ASSERT_TRUE returns from this helper only: stage 2 is skipped after a failed load, but the
    // calling test carries on.
    ASSERT_TRUE(LoadGLLibraries());
    BindGLExtensions();
  }

  static int32_t flag(const char* probeName) {
    for (const GLGroupInfo& group : glGroups()) {
      if (std::strcmp(group.probeName, probeName) == 0) return *group.flag;
    }
    ADD_FAILURE() << "no group " << probeName;
    return -1;
  }

  FakeLibraries libraries;
  FakeDriver fakeDriver;
};

// ---- the table itself

#define KRV_STRINGIFY(x) #x
// Two levels, so the argument is macro-expanded before # applies: a name that is a macro becomes
// its expansion as a string.
#define KRV_EXPANDED_STRING(x) KRV_STRINGIFY(x)

// The table is included again with each entry checking that its name expands to "(glTable.name)",
// so every function name is a macro calling through its own slot; group lines expand to nothing.
TEST(GLTable, EveryNameCallsThroughItsOwnSlot) {
#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) \
  EXPECT_STREQ(KRV_EXPANDED_STRING(name), "(glTable." #name ")");
#include "render/GLEntryPoints.inc"
}

TEST(GLTable, GroupsFollowTheProbeNames) {
  const auto groups = glGroups();
  ASSERT_EQ(groups.size(), 28u);
  for (const GLGroupInfo& group : groups) {
    std::string stem = group.probeName;
    // Strips one prefix, GL_ or _: GL_ARB_multitexture gives has_ARB_multitexture and _GLU gives
    // has_GLU.
    if (stem.rfind("GL_", 0) == 0) {
      stem.erase(0, 3);
    } else if (stem.rfind("_", 0) == 0) {
      stem.erase(0, 1);
    }
    EXPECT_EQ(group.flagName, "has_" + stem);
  }
  EXPECT_EQ(glEntryPoints().size(), 421u);
  size_t core = 0;
  // The empty string sorts before any name, so the first core entry always passes; strict order
  // also rules out duplicates.
  const char* previous = "";
  for (const GLEntryPointInfo& entry : glEntryPoints()) {
    if (std::strcmp(entry.probeName, "_GL") != 0 || !startsWith(entry.name, "gl")) continue;
    EXPECT_LT(std::strcmp(previous, entry.name), 0) << entry.name << " out of order";
    previous = entry.name;
    ++core;
  }
  EXPECT_EQ(core, 336u);
}

TEST(GLTable, StartsEmptyWithEveryFlagSet) {
  resetGLBinding();
  // After a reset every group is presumed present until a stage clears its flag, while slots and
  // library handles are empty.
  for (const GLGroupInfo& group : glGroups()) EXPECT_EQ(*group.flag, 1) << group.flagName;
  EXPECT_EQ(glBindTexture, nullptr);
  EXPECT_EQ(wglGetProcAddress, nullptr);
  for (int i = 0; i < kGLLibraryCount; ++i) EXPECT_EQ(glLibraryHandle(i), nullptr);
}

// ---- stage 1

TEST_F(GLBindingTest, LoadsTheThreeLibrariesAndBindsCoreAndGLU) {
  EXPECT_TRUE(LoadGLLibraries());
  // The libraries are opened in table order.
  EXPECT_EQ(libraries.loads, (std::vector<std::string>{"libGL.so.1", "libGLU.so.1", "platform-wgl"}));
  EXPECT_EQ(has_GL, 1);
  EXPECT_EQ(has_GLU, 1);
  EXPECT_EQ(reinterpret_cast<void*>(glBindTexture), dummyFor("glBindTexture"));
  EXPECT_EQ(reinterpret_cast<void*>(gluTessCallback), dummyFor("gluTessCallback"));
  EXPECT_EQ(reinterpret_cast<void*>(SwapBuffers), dummyFor("SwapBuffers"));
  // Extension functions are not exported, and stage 1 may not ask the driver.
  EXPECT_EQ(glActiveTextureARB, nullptr);
  // Extension flags drop to 0 in stage 1; has_Swap too, since no library exports its function.
  EXPECT_EQ(has_ARB_multitexture, 0);
  EXPECT_EQ(has_Swap, 0);
}

TEST_F(GLBindingTest, SecondLoadAfterSuccessLoadsNothing) {
  ASSERT_TRUE(LoadGLLibraries());
  libraries.loads.clear();
  EXPECT_TRUE(LoadGLLibraries());
  // A load that succeeded is remembered: no library is opened again.
  EXPECT_TRUE(libraries.loads.empty());
}

TEST_F(GLBindingTest, MissingLibraryFailsAndKeepsTheOthersLoaded) {
  for (int missing = 0; missing < kGLLibraryCount; ++missing) {
    SCOPED_TRACE(kGLLibraryNames[missing]);
    resetGLBinding();
    libraries.loads.clear();
    libraries.missingLibraries = {kGLLibraryNames[missing]};

    EXPECT_FALSE(LoadGLLibraries());
    // A missing library does not stop the others being tried, and those found keep their handles,
    // but nothing is bound from a partial set.
    EXPECT_EQ(libraries.loads.size(), 3u) << "every library is tried";
    for (int i = 0; i < kGLLibraryCount; ++i) {
      EXPECT_EQ(glLibraryHandle(i) == nullptr, i == missing);
    }
    EXPECT_EQ(glBindTexture, nullptr) << "nothing is resolved";

    // A later call does not report the half-loaded set as a success: it
    // tries the missing library again, and binds once it is there.
    libraries.loads.clear();
    EXPECT_FALSE(LoadGLLibraries());
    // Only the missing library is asked for again; handles already held are reused.
    EXPECT_EQ(libraries.loads, std::vector<std::string>{kGLLibraryNames[missing]});
    libraries.missingLibraries.clear();
    EXPECT_TRUE(LoadGLLibraries());
    EXPECT_NE(glBindTexture, nullptr);
  }
}

TEST_F(GLBindingTest, MissingCoreOrGLUEntryPointFails) {
  const struct {
    const char* symbol;
    int32_t* clearedFlag;
  } cases[] = {
      {"glViewport", &has_GL},
      {"wglShareLists", &has_GL},
      {"SwapBuffers", &has_GL},
      {"gluGetTessProperty", &has_GLU},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    resetGLBinding();
    // wglShareLists and SwapBuffers come from the platform library yet belong to the _GL group, so
    // their absence clears has_GL as a core function's would.
    libraries.missingSymbols = {c.symbol};
    EXPECT_FALSE(LoadGLLibraries());
    EXPECT_EQ(*c.clearedFlag, 0);
    EXPECT_NE(glBindTexture, nullptr) << "the rest is still resolved";
    // The failure is remembered, not turned into a success.
    EXPECT_FALSE(LoadGLLibraries());
  }
}

// ---- stage 2

TEST_F(GLBindingTest, FlagsFollowTheExtensionString) {
  // Each case lists the flags expected at 1 after both stages; every other flag must be 0. An
  // empty extension string leaves only the groups whose probe always succeeds.
  const struct {
    const char* extensions;
    std::set<std::string> missingProcs;
    std::set<std::string> expectedTrue;  // flag names
  } cases[] = {
      {"", {}, {"has_GL", "has_GLU", "has_Swap"}},
      {"GL_ARB_multitexture GL_EXT_bgra GL_NV_fence GL_EXT_compiled_vertex_array",
       {},
       {"has_GL", "has_GLU", "has_Swap", "has_ARB_multitexture", "has_EXT_bgra", "has_NV_fence",
        "has_EXT_compiled_vertex_array"}},
      // The swap-interval group is always probed as present; its function decides.
      {"GL_ARB_multitexture", {"wglSwapIntervalEXT"}, {"has_GL", "has_GLU", "has_ARB_multitexture"}},
      // Groups without functions take the probe alone.
      {"GL_EXT_blend_subtract GL_SGIS_generate_mipmap GL_NV_vertex_array_range2",
       {},
       {"has_GL", "has_GLU", "has_Swap", "has_EXT_blend_subtract", "has_SGIS_generate_mipmap",
        "has_NV_vertex_array_range2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extensions);
    resetGLBinding();
    fakeDriver.extensions = c.extensions;
    // fakeDriver outlives resetGLBinding, so procs removed for a case are put back at the end of
    // the loop body.
    for (const std::string& name : c.missingProcs) fakeDriver.procs.erase(name);
    bindAll();
    for (const GLGroupInfo& group : glGroups()) {
      EXPECT_EQ(*group.flag, c.expectedTrue.count(group.flagName) ? 1 : 0) << group.flagName;
    }
    for (const std::string& name : c.missingProcs) fakeDriver.procs.insert(name);
  }
}

TEST_F(GLBindingTest, ExtensionEntryPointsComeFromWglGetProcAddress) {
  fakeDriver.extensions = "GL_ARB_multitexture GL_ATI_vertex_array_object";
  bindAll();
  // Advertised groups take their functions from wglGetProcAddress, so the slot holds the dummy
  // that fake returned.
  EXPECT_EQ(reinterpret_cast<void*>(glActiveTextureARB), dummyFor("glActiveTextureARB"));
  EXPECT_EQ(reinterpret_cast<void*>(glGetVariantArrayObjectivATI),
            dummyFor("glGetVariantArrayObjectivATI"));
  // Not advertised: the driver is not asked.
  EXPECT_EQ(glCombinerInputNV, nullptr);
  EXPECT_EQ(has_NV_register_combiners, 0);
}

TEST_F(GLBindingTest, AdvertisedExtensionWithMissingFunctionEndsFalse) {
  fakeDriver.extensions = "GL_NV_register_combiners";
  // Removes the third function of the group; the checks below show the functions are looked up in
  // table order and the lookup stops at the first gap.
  fakeDriver.procs.erase("glCombinerOutputNV");
  bindAll();
  EXPECT_EQ(has_NV_register_combiners, 0);
  // Found before the gap: kept.
  EXPECT_NE(glCombinerParameterfvNV, nullptr);
  EXPECT_NE(glCombinerInputNV, nullptr);
  EXPECT_EQ(glCombinerOutputNV, nullptr);
  // After the gap the flag is down, so the driver is no longer asked.
  EXPECT_EQ(glFinalCombinerInputNV, nullptr);
}

TEST_F(GLBindingTest, SlotsSetByStageOneAreNotLookedUpAgain) {
  ASSERT_TRUE(LoadGLLibraries());
  // Stage 2 leaves slots filled by stage 1 alone: a symbol now missing from the source clears
  // neither the slot nor has_GL.
  auto* before = glBindTexture;
  libraries.missingSymbols = {"glBindTexture"};
  BindGLExtensions();
  EXPECT_EQ(glBindTexture, before);
  EXPECT_EQ(has_GL, 1);
}

TEST_F(GLBindingTest, KeepsTheDriverStrings) {
  fakeDriver.vendor = "V";
  fakeDriver.renderer = "R";
  // The leading dotted numbers become major, minor and release; the text after the space is kept
  // only in version.
  fakeDriver.version = "1.3.3061 WinXP Release";
  bindAll();
  const GLDriverInfo& info = glDriverInfo();
  EXPECT_EQ(info.vendor, "V");
  EXPECT_EQ(info.renderer, "R");
  EXPECT_EQ(info.version, "1.3.3061 WinXP Release");
  EXPECT_EQ(info.major, 1);
  EXPECT_EQ(info.minor, 3);
  EXPECT_EQ(info.release, 3061);
}

// As the cases show, the rule fires only for the vendor ATI Technologies Inc. with a renderer
// beginning Radeon in that letter case: draw_range_elements is dropped up to release 3061, and for
// a version without a release such as 1.3, while generate_mipmap is dropped for every release.
// Another vendor, even ATi, or RADEON in capitals keeps both.
TEST_F(GLBindingTest, RadeonDriverRule) {
  const struct {
    const char* vendor;
    const char* renderer;
    const char* version;
    int32_t drawRangeElements;
    int32_t generateMipmap;
  } cases[] = {
      {"ATI Technologies Inc.", "Radeon 8500 DDR x86/SSE2", "1.3.3061 WinXP Release", 0, 0},
      {"ATI Technologies Inc.", "Radeon 8500 DDR x86/SSE2", "1.3.3062 WinXP Release", 1, 0},
      {"ATI Technologies Inc.", "Radeon 7500", "1.3", 0, 0},
      {"ATI Technologies Inc.", "RADEON 9700 PRO", "1.3.3061", 1, 1},
      {"NVIDIA Corporation", "Radeon", "1.3.3061", 1, 1},
      {"ATi", "Radeon", "1.3.3061", 1, 1},
  };
  fakeDriver.extensions = "GL_EXT_draw_range_elements GL_SGIS_generate_mipmap";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " / " + c.renderer + " / " + c.version);
    resetGLBinding();
    fakeDriver.vendor = c.vendor;
    fakeDriver.renderer = c.renderer;
    fakeDriver.version = c.version;
    bindAll();
    EXPECT_EQ(has_EXT_draw_range_elements, c.drawRangeElements);
    EXPECT_EQ(has_SGIS_generate_mipmap, c.generateMipmap);
  }
}

// Anisotropic filtering is switched off for renderers beginning llvmpipe or softpipe; a name
// carrying llvmpipe further on keeps it.
TEST_F(GLBindingTest, SoftwareRasterizersFilterWithoutAnisotropy) {
  const struct {
    const char* renderer;
    int32_t anisotropic;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 0},
      {"softpipe", 0},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1},
      {"AMD Radeon RX 6600 (llvmpipe-free)", 1},
  };
  fakeDriver.extensions = "GL_EXT_texture_filter_anisotropic";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renderer);
    resetGLBinding();
    fakeDriver.vendor = "Mesa";
    fakeDriver.renderer = c.renderer;
    fakeDriver.version = "2.1 Mesa 22.3.6";
    bindAll();
    EXPECT_EQ(has_EXT_texture_filter_anisotropic, c.anisotropic);
  }
}

TEST_F(GLBindingTest, WithoutDriverStringsOnlyThePseudoGroupsStand) {
  // No context current: glGetString answers null for everything.
  ASSERT_TRUE(LoadGLLibraries());
  // A captureless lambda converts to the slot's function pointer type; replacing the slot after
  // stage 1 makes stage 2 see no driver strings at all.
  glGetString = [](GLenum) -> const GLubyte* { return nullptr; };
  BindGLExtensions();
  // With no strings the driver info stays empty with release 0, and only groups whose probe needs
  // no extension string, such as has_GL, keep their flag.
  EXPECT_EQ(glDriverInfo().vendor, "");
  EXPECT_EQ(glDriverInfo().release, 0);
  EXPECT_EQ(has_GL, 1);
  EXPECT_EQ(has_ARB_multitexture, 0);
}

// ---- the probe

TEST_F(GLBindingTest, ProbeMatchesExtensionNameTails) {
  // Names match only as whole space-separated words: a probe that is a prefix of a longer name
  // fails, a trailing space is harmless, a probe without GL_ matches a word's tail, and an empty
  // probe never matches. _GL, _GLU and GL_Swap succeed without consulting the string.
  const struct {
    const char* extensions;
    const char* probe;
    bool expected;
  } cases[] = {
      {"GL_NV_register_combiners2 GL_NV_register_combiners", "GL_NV_register_combiners", true},
      {"GL_NV_register_combiners2", "GL_NV_register_combiners", false},
      {"GL_NV_register_combiners2 GL_EXT_bgra", "GL_NV_register_combiners", false},
      {"GL_EXT_bgra GL_NV_fence GL_NV_fog_distance", "NV_fence", true},
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_ARB_multitexture", true},
      {"GL_EXT_bgra ", "GL_EXT_bgra", true},
      {"GL_EXT_bgra", "GL_EXT_bgr", false},
      {"", "GL_EXT_bgra", false},
      {"GL_EXT_bgra", "", false},
      {"", "_GL", true},
      {"", "_GLU", true},
      {"", "GL_Swap", true},
  };
  // Binds glGetString once; the loop then changes the extension string between probes without
  // rebinding, so the probe reads it on every call.
  ASSERT_TRUE(LoadGLLibraries());
  for (const auto& c : cases) {
    fakeDriver.extensions = c.extensions;
    EXPECT_EQ(IsGLExtensionSupported(c.probe), c.expected)
        << '"' << c.probe << "\" in \"" << c.extensions << '"';
  }
}

TEST_F(GLBindingTest, ProbeWithoutGetStringOrExtensionString) {
  fakeDriver.extensions = "GL_ARB_multitexture";
  // Before stage 1 glGetString is unbound, so only pseudo names such as _GL succeed.
  EXPECT_FALSE(IsGLExtensionSupported("GL_ARB_multitexture")) << "glGetString not bound";
  EXPECT_TRUE(IsGLExtensionSupported("_GL"));
  ASSERT_TRUE(LoadGLLibraries());
  EXPECT_TRUE(IsGLExtensionSupported("GL_ARB_multitexture"));
  // A null extension string counts as no extensions.
  fakeDriver.extensionsAnswerNull = true;
  EXPECT_FALSE(IsGLExtensionSupported("GL_ARB_multitexture"));
}

}  // namespace
