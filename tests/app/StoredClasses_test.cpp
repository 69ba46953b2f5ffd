// The stored classes of the engine in a program linked like the show (the
// app library and nothing that names a stored class): the entry registers
// every class factory when it creates the device, so a statically linked
// show can read every class a scene file holds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Entry.h"
#include "app/Music.h"
#include "persistence/dynamic_factory.h"
#include "persistence/persistent.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/support/CannotRun.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// Every class name that scene files store, as they store it.
const char* const kStoredClassNames[] = {
    "class Scene",
    "class TransformNode",
    "class ShapeNode",
    "class LightNode",
    "class CameraNode",
    "class BoneNode",
    "class SkinNode",
    "class ConstantKeyframeHandler",
    "class LW6KeyframeHandler",
    "struct TransformNode::RotationControler",
    "class EulerAnglesRotationControler",
    "class QuaternionRotationControler",
    "class Surface",
    "class Mat_LW",
    "class MeshPrimitive",
    "class krv::RobustMesh",
    "class TextureImage",
};

// The names the factory cannot create, or whose object would be written
// under another name.
std::vector<std::string> unregisteredNames() {
  std::vector<std::string> missing;
  for (const char* name : kStoredClassNames) {
    std::unique_ptr<persistent> object(dynamic::create(name));
    const dynamic::abstract_factory* factory = object ? dynamic::findFactory(typeid(*object)) : nullptr;
    if (!factory || std::string(factory->className()) != name) missing.push_back(name);
  }
  return missing;
}

TEST(StoredClasses, TheEntryRegistersEveryStoredClassWhenItCreatesTheDevice) {
  static XvfbServer display(800, 600);
  if (!display.running()) KRV_CANNOT_RUN(display.error());

  // Nothing registers a class before the entry does.
  EXPECT_EQ(unregisteredNames().size(), std::size(kStoredClassNames));

  const fs::path previous = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("stored_classes_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);
  platform::setMessageBoxAnswerer([](const platform::MessageBoxRequest& request) {
    return request.caption == "DISCLAIMER" ? platform::IDYES : platform::IDOK;
  });
  // The loading music's fade runs on a clock that races through its second.
  krv::setMusicTimer([]() -> uint32_t {
    static uint32_t fake = 0;
    return fake += 50;
  });

  std::vector<std::string> missingDuringShow{"no frame was drawn"};
  krv::EntryHooks hooks;
  hooks.framePresented = [&](uint64_t, float) {
    missingDuringShow = unregisteredNames();
    platform::postMessage(krv::showWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE);
  };
  const int result = krv::windroseMain(hooks);

  platform::setMessageBoxAnswerer({});
  krv::setMusicTimer(nullptr);
  fs::current_path(previous);
  fs::remove_all(folder);

  EXPECT_EQ(result, krv::kEntryFinished);
  EXPECT_EQ(missingDuringShow, std::vector<std::string>{});
}

}  // namespace
