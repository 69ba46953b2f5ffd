/*
 * Helpers for the brush tests. They write PNG pictures through FreeImage with (x, y) counted from
 * the top left, read and write raw files, reset the frame and read pixels and stencil values back
 * with glReadPixels, capture OpenGL and render-cache state for comparison, and redirect the
 * engine's logger. BrushGLTest::SetUp opens the headless device, matches its cull state to the
 * cache, makes a temporary folder and resets the frame. TearDown empties the bitmap stock before
 * closing the device, then deletes the folder. LogCapture installs its sink when built and puts
 * the previous logger back when destroyed, so captures must end in the reverse order they began.
 */
#include "tests/brushes/BrushTestSupport.h"

#include <FreeImage.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "render/FrameState.h"
#include "render/RenderStateCache.h"
#include "show/BitmapStock.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"

namespace brushtest {
namespace {

// Formats each message into a 1024-byte buffer (vsnprintf cuts longer text short) and drops one
// leading newline before storing it.
class CaptureSink : public krv::Logger {
 public:
  explicit CaptureSink(std::vector<std::string>* lines) : lines_(lines) {}
  void log(const char* format, va_list args) override {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    lines_->push_back(text[0] == '\n' ? text + 1 : text);
  }

 private:
  std::vector<std::string>* lines_;  // not owned: the capture's
};

// Saves the active texture unit, switches to `unit` to read its texture flag, then restores it, so
// capturing state changes no state.
GLboolean enabledOnUnit(int unit) {
  GLint active = GL_TEXTURE0_ARB;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  const GLboolean on = glIsEnabled(GL_TEXTURE_2D);
  glActiveTextureARB(static_cast<GLenum>(active));
  return on;
}

}  // namespace

void writeColourPicture(const fs::path& file, int width, int height, const ColourPattern& pattern) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  ASSERT_NE(dib, nullptr);
  for (int y = 0; y < height; ++y) {
    // FreeImage stores rows from the bottom, so pattern row y goes to scanline height - 1 - y,
    // which keeps (x, y) counted from the top left.
    BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      line[x * 3 + FI_RGBA_RED] = c.r;
      line[x * 3 + FI_RGBA_GREEN] = c.g;
      line[x * 3 + FI_RGBA_BLUE] = c.b;
    }
  }
  // EXPECT rather than ASSERT, so the bitmap is still unloaded when saving fails.
  EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib, file.string().c_str(), 0));
  FreeImage_Unload(dib);
}

void writeGreyPicture(const fs::path& file, int width, int height, const GreyPattern& pattern) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, 8);
  ASSERT_NE(dib, nullptr);
  // A palette mapping index i to grey i, so each stored byte reads as that grey level.
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) {
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
  }
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) line[x] = pattern(x, y);
  }
  EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib, file.string().c_str(), 0));
  FreeImage_Unload(dib);
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void resetFrame(float red, float green, float blue, float alpha) {
  // The viewport is set first, then the frame loop's state, then all three buffers are cleared.
  glViewport(0, 0, kWidth, kHeight);
  krv::setFrameState();
  glClearColor(red, green, blue, alpha);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

Rgba pixelAt(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgba{p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> stencilBlock(int x, int y, int width, int height) {
  std::vector<uint8_t> values(static_cast<size_t>(width) * static_cast<size_t>(height));
  GLint pack = 4;
  // Stencil rows are `width` bytes long; with the default alignment of 4, a width of 799 would pad
  // each row to 800 and overrun the vector, so the alignment is set to 1 and then restored.
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
  return values;
}

std::vector<uint8_t> colourBlock(int x, int y, int width, int height) {
  std::vector<uint8_t> values(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Four bytes a pixel already fits the default pack alignment of 4, so no change is needed here.
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, values.data());
  return values;
}

bool near(const Rgba& actual, const Rgba& expected, int tolerance) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

bool FrameState::operator==(const FrameState& o) const {
  // The colour mask is an array, so it is compared element by element.
  for (int i = 0; i < 4; ++i) {
    if (colourMask[i] != o.colourMask[i]) return false;
  }
  return depthTest == o.depthTest && depthWrite == o.depthWrite && cullFace == o.cullFace && blend == o.blend &&
         alphaTest == o.alphaTest && stencilTest == o.stencilTest && texture2DUnit0 == o.texture2DUnit0 &&
         texture2DUnit1 == o.texture2DUnit1 && depthFunc == o.depthFunc && cullFaceMode == o.cullFaceMode &&
         frontFace == o.frontFace && cachedUnits == o.cachedUnits;
}

// Reads OpenGL directly, plus the cache's enabled units, so a difference between the cache and
// OpenGL shows in the comparison.
FrameState captureFrameState() {
  FrameState s{};
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  s.blend = glIsEnabled(GL_BLEND);
  s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
  s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask);
  s.texture2DUnit0 = enabledOnUnit(0);
  s.texture2DUnit1 = enabledOnUnit(1);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
  glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFaceMode);
  glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
  s.cachedUnits = renderStateCache->enabledUnits();
  return s;
}

std::ostream& operator<<(std::ostream& out, const FrameState& s) {
  return out << "{depthTest " << int(s.depthTest) << ", depthWrite " << int(s.depthWrite) << ", cullFace "
             << int(s.cullFace) << ", blend " << int(s.blend) << ", alphaTest " << int(s.alphaTest)
             << ", stencilTest " << int(s.stencilTest) << ", colourMask " << int(s.colourMask[0])
             << int(s.colourMask[1]) << int(s.colourMask[2]) << int(s.colourMask[3]) << ", texture2D "
             << int(s.texture2DUnit0) << int(s.texture2DUnit1) << ", depthFunc 0x" << std::hex << s.depthFunc
             << ", cullFaceMode 0x" << s.cullFaceMode << ", frontFace 0x" << s.frontFace << std::dec
             << ", cachedUnits " << s.cachedUnits << "}";
}

// setLogger returns the logger it replaces; it is kept and reinstalled by the destructor.
LogCapture::LogCapture() { previous_ = krv::setLogger(std::make_unique<CaptureSink>(&lines)); }

LogCapture::~LogCapture() { krv::setLogger(std::move(previous_)); }

std::vector<std::string> LogCapture::errors() const {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // rfind at position 0 works as a starts-with test.
    if (line.rfind("Error !!", 0) == 0) out.push_back(line);
  }
  return out;
}

fs::path makeTempDir(const std::string& prefix) {
  static int serial = 0;
  // The process id plus a per-process serial keep folder names distinct across processes and
  // across calls.
  const fs::path dir =
      fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  fs::create_directories(dir);
  return dir;
}

void BrushGLTest::SetUp() {
  // Skips the test when the headless device cannot be opened.
  if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface_, device_); !why.empty()) KRV_CANNOT_RUN(why);
  // The cache starts out believing back faces are culled; a new context
  // does not cull until told.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  dir_ = makeTempDir("krv_brush_test_");
  resetFrame();
}

void BrushGLTest::TearDown() {
  // The stock's textures belong to this context: gone before it is.
  krv::bitmapStock().clear();
  if (device_) {
    // Any OpenGL error left by the test is reported here, but only if the device was opened.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  closeHeadlessDevice(surface_, device_);
  // The folder is removed only if SetUp got far enough to create it.
  if (!dir_.empty()) fs::remove_all(dir_);
}

}  // namespace brushtest
