#pragma once
// Shared by the brush and bitmap stock tests: a fixture with the engine's
// device on an 800x600 headless surface, pictures written with FreeImage to a
// temporary folder, the frame loop's state reset, pixels and stencil values
// read back, the frame state captured for comparison, and log capture.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "tests/support/HeadlessGL.h"

namespace brushtest {

namespace fs = std::filesystem;

inline constexpr int kWidth = 800;   // pixels, the render size
inline constexpr int kHeight = 600;  // pixels

struct Rgb {
  uint8_t r, g, b;
};

// Picture contents by pixel, (x, y) counted from the top left.
using ColourPattern = std::function<Rgb(int x, int y)>;
using GreyPattern = std::function<uint8_t(int x, int y)>;

// PNG files.
void writeColourPicture(const fs::path& file, int width, int height, const ColourPattern& pattern);
void writeGreyPicture(const fs::path& file, int width, int height, const GreyPattern& pattern);
// A file holding exactly `bytes`.
void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const fs::path& file);

// The frame loop's state at the start of every frame (back faces culled,
// clockwise front faces, depth test less-or-equal), with the frame cleared
// to `clear`, depth 1 and stencil 0.
void resetFrame(float red = 0.0f, float green = 0.0f, float blue = 0.0f, float alpha = 0.0f);

// A pixel of the frame, (x, y) from the bottom left as OpenGL counts.
Rgba pixelAt(int x, int y);
// The stencil values of a block, rows from the bottom, each `width` long.
std::vector<uint8_t> stencilBlock(int x, int y, int width, int height);
// The colour of a block, four bytes a pixel.
std::vector<uint8_t> colourBlock(int x, int y, int width, int height);

// True when every channel of `actual` is within `tolerance` of `expected`.
bool near(const Rgba& actual, const Rgba& expected, int tolerance);

// The state that every brush must find and leave as it was.
struct FrameState {
  GLboolean depthTest, depthWrite, cullFace, blend, alphaTest, stencilTest;
  GLboolean colourMask[4];
  GLboolean texture2DUnit0, texture2DUnit1;
  GLint depthFunc, cullFaceMode, frontFace;
  uint32_t cachedUnits;  // the render state cache's enabled texture units

  bool operator==(const FrameState& other) const;
};
FrameState captureFrameState();
std::ostream& operator<<(std::ostream& out, const FrameState& state);

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines;
  // The lines that begin with "Error !!".
  std::vector<std::string> errors() const;

 private:
  std::unique_ptr<krv::Logger> previous_;  // owned while replaced; put back at the end
};

// The engine's device on an 800x600 headless surface, a fresh render state
// cache, an empty bitmap stock, a temporary folder and the frame reset; skips
// when headless OpenGL cannot be had.
class BrushGLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path file(const std::string& name) const { return dir_ / name; }

  std::unique_ptr<platform::HeadlessSurface> surface_;
  std::unique_ptr<KV_3Ddevice> device_;
  fs::path dir_;
};

// A temporary folder for tests without OpenGL.
fs::path makeTempDir(const std::string& prefix);

}  // namespace brushtest
