// The scene stock on real Mesa through a headless EGL surface: foreground
// loads, background loads on a loader thread with a shared context (the
// scene's texture and vertex arrays then draw on the main thread), failures
// that signal at once with a null scene, and releasing an entry while its
// loader still runs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "persistence/persistent_file.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/TextureImage.h"
#include "scene/KeyframeHandler.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "show/SceneStock.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/HeadlessGL.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 200;   // pixels
constexpr int kHeight = 150;  // pixels
constexpr uint32_t kPatience = 10000;  // milliseconds, as a scene brush waits
const Rgba kBackground{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

// Records the thread of every log line.
class ThreadRecordingLogger : public krv::Logger {
 public:
  explicit ThreadRecordingLogger(std::set<std::thread::id>& threads, std::mutex& lock)
      : threads_(threads), lock_(lock) {}
  void log(const char*, va_list) override {
    std::lock_guard<std::mutex> guard(lock_);
    threads_.insert(std::this_thread::get_id());
  }

 private:
  std::set<std::thread::id>& threads_;
  std::mutex& lock_;
};

class SceneStockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, kWidth, kHeight);
    folder = fs::path(::testing::TempDir()) / ("scene_stock_" + std::to_string(getpid()));
    fs::create_directories(folder);
  }

  void TearDown() override {
    stock.clear();
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    closeHeadlessDevice(surface, device);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A scene with a camera at (0, 0, -10) looking at a red cube around the
  // origin, and one 2 x 2 green texture, saved as a scene file; returns its path.
  std::string writeScene(const std::string& name) {
    auto scene = std::make_unique<Scene>();
    scene->setRoot(new TransformNode(scene.get()));
    (new CameraNode(Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f), scene.get()))
        ->attachTo(scene->root());
    scene->setCamera(0);
    auto red = std::make_unique<Surface>("red", scene.get());
    red->setColour({{1, 0, 0}, 1.0f});
    scene->addMaterial(std::move(red));
    const int32_t cube = scene->addPrimitive(graph_test::cubeMesh({0, 0, 0}, 1.0f, "red"));
    auto* place = new TransformNode(scene.get());
    place->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3{0, 0, 0}));
    place->attachTo(scene->root());
    (new ShapeNode(scene.get(), cube))->attachTo(place);
    scene->addTexture(greenTexture());
    const std::string path = (folder / name).string();
    std::string error;
    EXPECT_TRUE(saveSceneFile(*scene, path, &error)) << error;
    return path;
  }

  // A 2 x 2 green texture (a current context is needed).
  static std::unique_ptr<TextureImage> greenTexture() {
    const uint8_t green[2 * 2 * 3] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    return std::make_unique<TextureImage>(std::make_unique<Image24>(2, 2, 0, green), TEX_NO_MIPMAPS);
  }

  std::string writeBytes(const std::string& name, const std::string& bytes) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The files no load may turn into a scene: missing, not a record file, a
  // record of another class, a scene file cut short.
  std::vector<std::string> badFiles() {
    std::vector<std::string> files{(folder / "missing.krv").string(), writeBytes("noise.krv", "not a scene file")};
    const std::string texture = (folder / "texture.krv").string();
    registerPersistentClasses();
    EXPECT_TRUE(writeRecordFile(texture, *greenTexture(), true));
    files.push_back(texture);
    std::ifstream in(writeScene("whole.krv"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files.push_back(writeBytes("cut.krv", whole.substr(0, whole.size() / 2)));
    return files;
  }

  // Draws the scene through its first camera (the camera choice is the
  // brush's, not stored in the file).
  static void draw(Scene& scene) {
    clear();
    scene.setCamera(0);
    scene.animate(0.0f);
    scene.render();
  }

  static void clear() {
    glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  fs::path folder;
  krv::SceneStock stock;
};

TEST_F(SceneStockTest, BackgroundFailuresSignalWithANullSceneAndForegroundOnesAddNothing) {
  for (const std::string& path : badFiles()) {
    SCOPED_TRACE(path);
    krv::SceneStockEntry* entry = stock.load(path, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(stock.get(path), entry) << "in the stock from the start";
    EXPECT_TRUE(entry->waitLoaded(kPatience));
    EXPECT_TRUE(entry->loaded());
    EXPECT_EQ(entry->scene(), nullptr);
    EXPECT_EQ(entry->loaderContext(), nullptr) << "deleted once the loader ended";
    stock.release(path);

    EXPECT_EQ(stock.load(path, false), nullptr);
    EXPECT_EQ(stock.get(path), nullptr);
  }
  EXPECT_EQ(stock.size(), 0u);
}

TEST_F(SceneStockTest, MissingFileSignalsAtOnce) {
  krv::SceneStockEntry* entry = stock.load((folder / "missing.krv").string(), true);
  ASSERT_NE(entry, nullptr);
  // Generous for a loaded machine, far below the scene brush's 10 s.
  EXPECT_TRUE(entry->waitLoaded(2000));
  EXPECT_EQ(entry->scene(), nullptr);
}

TEST_F(SceneStockTest, BackgroundSceneLoadsOnTheLoaderAndDrawsOnTheMainThread) {
  const std::string path = writeScene("cube.krv");
  std::set<std::thread::id> threads;
  std::mutex lock;
  auto previous = krv::setLogger(std::make_unique<ThreadRecordingLogger>(threads, lock));

  krv::SceneStockEntry* entry = stock.load(path, true);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->background());
  ASSERT_TRUE(entry->waitLoaded(kPatience));
  krv::setLogger(std::move(previous));
  EXPECT_EQ(entry->loaderContext(), nullptr);
  Scene* scene = entry->scene();
  ASSERT_NE(scene, nullptr);
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(threads.size() >= 1 && !threads.count(std::this_thread::get_id()))
        << "the scene is read and prepared on the loader thread only";
  }

  // The vertex arrays: the red cube where the camera puts it.
  draw(*scene);
  EXPECT_EQ(HeadlessGL::readPixel(kWidth / 2, kHeight / 2), kRed);
  EXPECT_EQ(HeadlessGL::readPixel(2, 2), kBackground);

  // The texture made by the loader's context is one of the main context's.
  ASSERT_EQ(scene->textures().size(), 1u);
  TextureImage* texture = scene->texture(0);
  ASSERT_NE(texture->glName, 0u);
  EXPECT_TRUE(glIsTexture(texture->glName));
  clear();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  texture->bind(0);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(-1, -1);
  glTexCoord2f(1, 0), glVertex2f(1, -1);
  glTexCoord2f(1, 1), glVertex2f(1, 1);
  glTexCoord2f(0, 1), glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  EXPECT_EQ(HeadlessGL::readPixel(kWidth / 2, kHeight / 2), kGreen);

  // A second load of the name keeps the first entry.
  EXPECT_EQ(stock.load(path, true), entry);
  EXPECT_EQ(stock.load(path, false), entry);
  EXPECT_EQ(stock.size(), 1u);
}

TEST_F(SceneStockTest, ReleaseWhileLoadingWaitsForTheLoader) {
  const std::string path = writeScene("cube.krv");
  for (int round = 0; round < 5; ++round) {
    ASSERT_NE(stock.load(path, true), nullptr);
    stock.release(path);  // the loader has most likely not even started reading
    EXPECT_EQ(stock.get(path), nullptr);
  }
  // Several loads in flight when the stock goes.
  for (const char* name : {"a.krv", "b.krv", "c.krv"}) {
    fs::copy_file(path, folder / name);
    ASSERT_NE(stock.load((folder / name).string(), true), nullptr);
  }
  stock.clear();
  EXPECT_EQ(stock.size(), 0u);
}

TEST_F(SceneStockTest, ForegroundLoadIsReadyAtOnce) {
  const std::string path = writeScene("cube.krv");
  krv::SceneStockEntry* entry = stock.load(path, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->background());
  EXPECT_TRUE(entry->loaded());
  EXPECT_TRUE(entry->waitLoaded(0));
  EXPECT_EQ(entry->loaderContext(), nullptr);
  ASSERT_NE(entry->scene(), nullptr);
  draw(*entry->scene());
  EXPECT_EQ(HeadlessGL::readPixel(kWidth / 2, kHeight / 2), kRed);
}

TEST_F(SceneStockTest, BackgroundLoadWithoutACurrentContextIsDoneAtOnce) {
  const std::string path = writeScene("cube.krv");
  const HDC dc = wglGetCurrentDC();
  const HGLRC main = wglGetCurrentContext();
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  krv::SceneStockEntry* entry = stock.load(path, true);
  ASSERT_TRUE(wglMakeCurrent(dc, main));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->loaded());
  EXPECT_EQ(entry->scene(), nullptr);
}

}  // namespace
