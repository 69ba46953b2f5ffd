/*
 * Supports the material tests. A fixture opens a headless GL device kSize pixels square, gives
 * each test its own temporary directory and resets the frame state. A quad element records the GL
 * state it finds when drawn, then draws itself as two triangles. Helpers read back pixels and
 * depth, compare colours within a tolerance and write greyscale PNG files. Tests call resetFrame
 * before each draw and read pixels after it, and TearDown expects no pending GL error before it
 * closes the device.
 */
#include "tests/render/MaterialTestSupport.h"

#include <FreeImage.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "render/FrameState.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"

namespace materialtest {

namespace {

// Indices into the corners top left, top right, bottom right, bottom left; the second list swaps
// the last two of each triangle, reversing the winding so the quad is seen from its back.
constexpr uint16_t kClockwise[6] = {0, 1, 2, 0, 2, 3};
constexpr uint16_t kCounterClockwise[6] = {0, 2, 1, 0, 3, 2};

}  // namespace

TestElement::TestElement(std::vector<DrawRecord>* log, int id, float x0, float y0, float x1, float y1, float z,
                         bool counterClockwise)
    : log_(log), id_(id), counterClockwise_(counterClockwise) {
  // Top left, top right, bottom right, bottom left.
  positions_ = {x0, y1, z, x1, y1, z, x1, y0, z, x0, y0, z};
}

// One coordinate pair per corner, in the same order as the positions: (0,0) at top left through
// (0,1) at bottom left, so the set spans the whole picture.
void TestElement::addTexCoordSet() { texCoords_.push_back({0, 0, 1, 0, 1, 1, 0, 1}); }

// Every corner at (0,0), so the whole quad samples a single texel.
void TestElement::addCollapsedTexCoordSet() { texCoords_.push_back(std::vector<float>(8, 0.0f)); }

void TestElement::setColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t packed = 0;
  // Copying the bytes in memory order means a GL_UNSIGNED_BYTE colour pointer reads them back as
  // r, g, b, a on any host byte order.
  std::memcpy(&packed, bytes, sizeof packed);
  colours_.assign(4, packed);
}

bool TestElement::bindPositions() {
  renderStateCache->vertexPointer(3, GL_FLOAT, 0, positions_.data());
  return true;
}

bool TestElement::bindColours() {
  if (colours_.empty()) return false;
  renderStateCache->colorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
  return true;
}

bool TestElement::bindTexCoords(int set) {
  // A set the element lacks, such as set 1 on an element with one set, binds nothing and reports
  // false.
  if (set < 0 || static_cast<size_t>(set) >= texCoords_.size()) return false;
  renderStateCache->texCoordPointer(2, GL_FLOAT, 0, texCoords_[set].data());
  return true;
}

void TestElement::draw(int32_t flags) {
  DrawRecord record;
  record.id = id_;
  record.flags = flags;
  record.fog = glIsEnabled(GL_FOG) == GL_TRUE;
  record.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  record.alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;
  GLboolean depthWrite = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  record.depthWrite = depthWrite == GL_TRUE;
  // The client active unit is saved, switched to unit 0 for the query, then restored, so reading
  // the record does not change which unit later pointer calls affect.
  GLint client = GL_TEXTURE0_ARB;
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  record.texCoordArrayUnit0 = glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE;
  glClientActiveTextureARB(static_cast<GLenum>(client));
  record.colourArray = glIsEnabled(GL_COLOR_ARRAY) == GL_TRUE;
  if (log_ != nullptr) log_->push_back(record);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, counterClockwise_ ? kCounterClockwise : kClockwise);
}

RetainedModeData::Entry entryOf(std::unique_ptr<TestElement> element, int32_t flags) {
  RetainedModeData::Entry entry;
  entry.element = std::move(element);
  entry.flags = flags;
  return entry;
}

void MaterialGLTest::SetUp() {
  // Without a device the test is reported as unable to run, with the reason, rather than failing.
  if (const std::string why = openHeadlessDevice(kSize, kSize, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
  ASSERT_TRUE(has_ARB_multitexture) << "Mesa offers it";
  // Named by process id and test name so concurrent runs and separate tests never share files;
  // TearDown removes it.
  dir = fs::temp_directory_path() /
        ("krv_material_test_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  resetFrame();
}

void MaterialGLTest::TearDown() {
  if (device) {
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  closeHeadlessDevice(surface, device);
  if (!dir.empty()) fs::remove_all(dir);
}

void MaterialGLTest::resetFrame(float r, float g, float b, float a) {
  glViewport(0, 0, kSize, kSize);
  // The frame loop's state, sent in full whatever the cache believed.
  renderStateCache->forgetServerState();
  krv::setFrameState();
  // glClear honours the stencil write mask, so every bit must be writable for the stencil buffer
  // to clear fully to 0.
  renderStateCache->setStencilMask(~0u);
  glClearColor(r, g, b, a);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

Rgba pixelAt(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgba{p[0], p[1], p[2], p[3]};
}

float depthAt(int x, int y) {
  float d = -1.0f;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  return d;
}

std::vector<uint8_t> framePixels() {
  std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Pictures of different sizes score 256, more than any byte difference, so any tolerance check
  // fails.
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  return largest;
}

bool near(const Rgba& actual, const Rgba& expected, int tolerance) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

void writeGreyPng(const fs::path& file, int width, int height, uint8_t (*grey)(int x, int y)) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, 8);
  ASSERT_NE(dib, nullptr);
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  // A grey ramp palette, so each 8-bit index is its own grey level.
  for (int i = 0; i < 256; ++i) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
  for (int y = 0; y < height; ++y) {
    // FreeImage keeps scan lines bottom-up; writing row height-1-y puts y = 0 at the top of the
    // image.
    BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) line[x] = grey(x, y);
  }
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, file.string().c_str(), 0));
  FreeImage_Unload(dib);
}

}  // namespace materialtest
