// The stock events on a timeline: loading a scene in the background,
// unloading it between its two traces, and unloading a mesh.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "render/KV_3Ddevice.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/TransformNode.h"
#include "show/MeshEvents.h"
#include "show/MeshStock.h"
#include "show/SceneEvents.h"
#include "show/SceneStock.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"

namespace {

namespace fs = std::filesystem;

// A function-local static, so the free function recordTrace can reach it without the test object.
std::vector<std::string>& traces() {
  static std::vector<std::string> lines;
  return lines;
}

void recordTrace(const char* format, const char* argument) {
  char line[256];
  // Lines longer than 255 characters are cut by snprintf.
  std::snprintf(line, sizeof line, format, argument);
  traces().push_back(line);
}

class StockEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a headless device the test is reported as unable to run instead of failing.
    if (const std::string why = openHeadlessDevice(64, 64, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    // The process id keeps the scene files of test programs running at the same time apart.
    path = (fs::path(::testing::TempDir()) / ("stock_events_" + std::to_string(getpid()) + ".krv")).string();
  }

  // The global stocks are emptied before the device closes, and the hook is removed so no later
  // test appends to traces.
  void TearDown() override {
    krv::sceneStock().clear();
    krv::meshStock().clear();
    krv::setUnloadTraceHook(nullptr);
    traces().clear();
    closeHeadlessDevice(surface, device);
    std::remove(path.c_str());
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  std::string path;
};

TEST_F(StockEventsTest, LoadSceneStartsABackgroundLoadAndUnloadSceneReleasesItBetweenItsTraces) {
  {
    // The scene only has to exist on disk; it is saved and destroyed in this block before any
    // event reads it.
    Scene scene;
    scene.setRoot(new TransformNode(&scene));
    ASSERT_TRUE(saveSceneFile(scene, path));
  }
  krv::setUnloadTraceHook(recordTrace);
  krv::TimeLine line;
  // The events are handed to the timeline at construction; the test keeps no pointer to them.
  new krv::EvtLoadScene(line, 1.0f, path);
  new krv::EvtUnloadScene(line, 2.0f, path);
  // The timeline is rewound once both events are queued; the advance to 1.0 then fires the load
  // but not the unload at 2.0.
  line.rewind();

  line.advance(1.0f);
  krv::SceneStockEntry* entry = krv::sceneStock().get(path);
  ASSERT_NE(entry, nullptr);
  // A background load puts the entry in the stock at once while the scene arrives later;
  // waitLoaded blocks up to 10 seconds for it.
  EXPECT_TRUE(entry->background());
  ASSERT_TRUE(entry->waitLoaded(10000));
  EXPECT_NE(entry->scene(), nullptr);
  // Loading alone records no unload trace.
  EXPECT_TRUE(traces().empty());

  line.advance(2.0f);
  EXPECT_EQ(krv::sceneStock().get(path), nullptr);
  // Exactly two lines, start then finish, each naming the path the event was given.
  EXPECT_EQ(traces(), (std::vector<std::string>{"Start unloading: " + path, "Finished unloading: " + path}));
}

TEST_F(StockEventsTest, UnloadSceneWhileItsLoaderRunsAndOfAnAbsentName) {
  krv::TimeLine line;
  new krv::EvtLoadScene(line, 1.0f, path);  // no such file yet: the loader fails
  // An unload at the same time as the load, so it meets the entry while its loader may still be
  // running.
  new krv::EvtUnloadScene(line, 1.0f, path);
  // Unloading a name that was never loaded must have no effect.
  new krv::EvtUnloadScene(line, 3.0f, "never loaded.krv");
  line.rewind();
  line.advance(5.0f);
  EXPECT_EQ(krv::sceneStock().size(), 0u);
  // All three events have fired by time 5.0.
  EXPECT_EQ(line.pending(), 0u);
}

TEST_F(StockEventsTest, UnloadMeshReleasesTheMeshOfThatName) {
  // add receives the raw pointer released from the unique_ptr.
  krv::meshStock().add("cube.lwo", graph_test::cubeMesh({0, 0, 0}, 1.0f, "m").release());
  krv::meshStock().add("other.lwo", graph_test::cubeMesh({0, 0, 0}, 1.0f, "m").release());
  krv::TimeLine line;
  new krv::EvtUnloadMesh(line, 1.0f, "cube.lwo");
  line.rewind();
  line.advance(1.0f);
  EXPECT_EQ(krv::meshStock().get("cube.lwo"), nullptr);
  // Only the named mesh goes; the other entry stays.
  EXPECT_NE(krv::meshStock().get("other.lwo"), nullptr);
}

}  // namespace
