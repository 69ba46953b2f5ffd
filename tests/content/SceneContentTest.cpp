// The show's five scene files as the content build makes them: the LightWave
// sources from the catalog, converted by the engine's converter, stored,
// read back and stored again to the same bytes, then prepared and drawn on
// headless OpenGL through every camera the show uses, with every texture
// within the device's limits.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentCatalog.h"
#include "content/SceneSource.h"
#include "core/Log.h"
#include "lightwave/LwsConvert.h"
#include "render/GL.h"
#include "render/Image.h"
#include "render/TextureImage.h"
#include "render/TextureSize.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels
// A scene file must stay small enough to load during the show.
constexpr uintmax_t kMaxSceneFileSize = 400 * 1024;  // bytes

// Swallows the converter's log while it lives.
class QuietLog : public krv::Logger {
 public:
  QuietLog() { previous_ = krv::setLogger(std::unique_ptr<krv::Logger>(this)); }
  ~QuietLog() override { krv::setLogger(std::move(previous_)).release(); }
  void log(const char*, va_list) override {}

 private:
  std::unique_ptr<krv::Logger> previous_;
};

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the show plays each scene: its length and the cameras it draws through.
struct ShowUse {
  const char* name;
  float duration;   // seconds
  int cameras;      // the show uses cameras 0 .. cameras - 1
};
const ShowUse kShowUses[] = {
    {"mosquee", 32.6f, 1}, {"cubes", 19.5f, 1}, {"metaballs", 34.0f, 1}, {"Artifice", 39.5f, 2}, {"fin2", 75.0f, 4},
};

class SceneContentTest : public ::testing::TestWithParam<ShowUse> {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, kWidth, kHeight);
    folder = fs::path(::testing::TempDir()) / ("scene_content_" + std::to_string(getpid()));
    fs::create_directories(folder);
  }

  void TearDown() override {
    closeHeadlessDevice(surface, device);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Writes the catalog's sources of scene `name` under the folder; returns
  // the path of its .lws file.
  fs::path writeSources(const std::string& name) {
    const std::string prefix = std::string(content::kSceneSourcePrefix) + name + "/";
    fs::path scene;
    for (const content::ContentItem& item : content::contentCatalog()) {
      if (item.path.rfind(prefix, 0) != 0) continue;
      const fs::path target = folder / item.path;
      fs::create_directories(target.parent_path());
      const content::Bytes bytes = item.make({});
      std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
      if (item.kind == content::ContentKind::Scene) scene = target;
    }
    return scene;
  }

  // Draws `scene` at `time` through `camera`; returns how many pixels differ
  // from the backdrop.
  static size_t drawnPixels(Scene& scene, float time, int camera) {
    glClearColor(scene.colourB.x, scene.colourB.y, scene.colourB.z, 1.0f);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    scene.setCamera(camera);
    scene.animate(time);
    scene.render();
    glFinish();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::vector<uint8_t> first(pixels.begin(), pixels.begin() + 4);
    size_t differ = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i] != first[0] || pixels[i + 1] != first[1] || pixels[i + 2] != first[2]) ++differ;
    return differ;
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  fs::path folder;
};

TEST_P(SceneContentTest, ConvertsStoresReloadsAndDraws) {
  const ShowUse use = GetParam();
  const fs::path lws = writeSources(use.name);
  ASSERT_FALSE(lws.empty()) << "the catalog has no scene for " << use.name;

  QuietLog quiet;
  std::unique_ptr<Scene> converted;
  try {
    // As krvtool convert reads it: every picture, searched beside the scene.
    converted = LW::loadScene(lws.string(), 0, std::vector<std::string>{lws.parent_path().string()});
  } catch (bool) {
    FAIL() << "the converter refused " << lws;
  }
  ASSERT_NE(converted, nullptr);
  EXPECT_FALSE(converted->primitives().empty());
  converted->prepare();  // as krvtool convert does before it stores the scene

  const fs::path first = folder / (std::string(use.name) + ".krv");
  const fs::path second = folder / (std::string(use.name) + "-again.krv");
  std::string error;
  ASSERT_TRUE(saveSceneFile(*converted, first.string(), &error)) << error;
  converted.reset();
  EXPECT_LE(fs::file_size(first), kMaxSceneFileSize);
  std::unique_ptr<Scene> stored = loadSceneFile(first.string(), &error);
  ASSERT_NE(stored, nullptr) << error;
  ASSERT_TRUE(saveSceneFile(*stored, second.string(), &error)) << error;
  EXPECT_TRUE(fileBytes(first) == fileBytes(second)) << "a stored scene reads back to the same record";

  stored->prepare();
  ASSERT_GE(stored->cameras().size(), static_cast<size_t>(use.cameras));

  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  for (const TextureImage* texture : stored->textures()) {
    ASSERT_NE(texture, nullptr);
    const Image* image = texture->image24 ? static_cast<const Image*>(texture->image24.get())
                         : texture->image32 ? static_cast<const Image*>(texture->image32.get())
                                            : static_cast<const Image*>(texture->image8.get());
    ASSERT_NE(image, nullptr) << texture->name;
    // Within the limits: the upload would not have to scale it.
    EXPECT_EQ(textureSideTarget(image->width, maxTextureSize), image->width) << texture->name;
    EXPECT_EQ(textureSideTarget(image->height, maxTextureSize), image->height) << texture->name;
  }

  for (int camera = 0; camera < use.cameras; ++camera)
    for (float time : {0.0f, use.duration * 0.5f, use.duration - 0.5f}) {
      SCOPED_TRACE("camera " + std::to_string(camera) + " at " + std::to_string(time) + " s");
      const size_t drawn = drawnPixels(*stored, time, camera);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      // Something of the scene covers a good part of the view.
      EXPECT_GT(drawn, static_cast<size_t>(kWidth * kHeight / 50));
    }
}

INSTANTIATE_TEST_SUITE_P(ShowScenes, SceneContentTest, ::testing::ValuesIn(kShowUses),
                         [](const ::testing::TestParamInfo<ShowUse>& info) { return std::string(info.param.name); });

TEST(SceneSources, EveryShowSceneHasItsSources) {
  std::vector<std::string> names;
  for (const ShowUse& use : kShowUses) names.emplace_back(use.name);
  EXPECT_EQ(content::sceneNames(), names);
  EXPECT_THROW(content::buildSceneSource("nothing"), std::invalid_argument);
}

}  // namespace
