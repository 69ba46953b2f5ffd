#pragma once
// Shared by the material and lens-flare tests: a headless OpenGL device on a
// small pbuffer with the frame state of the show, a queued element that
// draws a known quad from its own arrays, and pixel and depth read-back.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "render/KV_3Ddevice.h"
#include "render/RetainedModeData.h"
#include "tests/support/HeadlessGL.h"

namespace materialtest {

namespace fs = std::filesystem;

inline constexpr int kSize = 64;  // pixels, both sides of the test surface

// What a TestElement saw when it was drawn.
struct DrawRecord {
  int id = 0;
  int32_t flags = 0;
  bool fog = false;
  bool blend = false;
  bool alphaTest = false;
  bool depthWrite = true;
  bool texCoordArrayUnit0 = false;  // client state of unit 0
  bool colourArray = false;
};

// A quad of two triangles from its own arrays: positions, optional packed
// colours, any number of texture coordinate sets. Bound through the render
// state cache as the mesh pieces are; each draw is recorded.
class TestElement : public RetainedModeData::Element {
 public:
  // The square with corners (x0, y0) and (x1, y1) at depth z in whatever
  // space the matrices give, corners in clockwise screen order (front
  // facing for the show's clockwise front faces) unless `counterClockwise`.
  TestElement(std::vector<DrawRecord>* log, int id, float x0, float y0, float x1, float y1, float z = 0.0f,
              bool counterClockwise = false);

  bool bindPositions() override;
  bool bindColours() override;
  bool bindTexCoords(int set) override;
  bool bindThirdArray() override { return false; }
  void draw(int32_t flags) override;

  // Texture coordinates (0, 0) top left to (1, 1) bottom right.
  void addTexCoordSet();
  // A set in which every corner reads texel (0, 0).
  void addCollapsedTexCoordSet();
  void setColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

 private:
  std::vector<DrawRecord>* log_;  // not owned: the test's
  int id_;
  std::vector<float> positions_;
  std::vector<uint32_t> colours_;
  std::vector<std::vector<float>> texCoords_;
  bool counterClockwise_;
};

// A bucket entry owning `element`, with identity matrix.
RetainedModeData::Entry entryOf(std::unique_ptr<TestElement> element, int32_t flags = 0);

// A headless device for each test, the cache and the GL binding started
// over, the frame state of the show, identity matrices and a black frame.
class MaterialGLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Viewport, culling, front faces, depth test and a clear to `clear`.
  static void resetFrame(float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.0f);

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  fs::path dir;  // a fresh temporary directory
};

Rgba pixelAt(int x, int y);
// Window depth 0..1 at (x, y).
float depthAt(int x, int y);
// All pixels of the surface, RGBA rows from the bottom.
std::vector<uint8_t> framePixels();
// The largest difference of any channel between two frames.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
bool near(const Rgba& actual, const Rgba& expected, int tolerance);

// A PNG written with FreeImage: 8-bit grey from `grey(x, y)`, (0, 0) the top
// left pixel.
void writeGreyPng(const fs::path& file, int width, int height, uint8_t (*grey)(int x, int y));

}  // namespace materialtest
