// Frame cost of the show's shell, headless at 800x600: frames per second of
// the frame loop with no brush, with one backdrop, and with all seven image
// brushes active, beside a bare clear-and-swap loop measured in the same run.
//
//   frame_loop_bench [seconds per case]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <FreeImage.h>

#include "app/FrameLoop.h"
#include "brushes/BitmapBrush.h"
#include "brushes/BrushAlphaToStencil.h"
#include "brushes/BrushBackdrop.h"
#include "brushes/BrushEnvelopeValue.h"
#include "brushes/BrushFlat.h"
#include "brushes/BrushFrontdrop.h"
#include "brushes/SampleBrush.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapStock.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr int kWidth = 800;    // pixels
constexpr int kHeight = 600;   // pixels
constexpr int kWarmUpFrames = 5;

// Writes a picture with a gradient (and a disc in alpha when `alpha`), so
// that texturing has real work, and returns its path. The show loads its
// pictures from files through the bitmap stock, and so does this program.
std::string writePicture(const std::string& name, int width, int height, bool alpha) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, alpha ? 8 : 24);
  if (alpha) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  }
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x) {
      if (alpha) {
        const int dx = x - width / 2, dy = y - height / 2;
        row[x] = (dx * dx + dy * dy < width * height / 4) ? 255 : 0;
      } else {
        row[3 * x] = BYTE(x);
        row[3 * x + 1] = BYTE(y);
        row[3 * x + 2] = BYTE(x ^ y);
      }
    }
  }
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  FreeImage_Save(FIF_PNG, bitmap, path.c_str());
  FreeImage_Unload(bitmap);
  return path;
}

// Frames per second of `frame` run for `seconds`.
double measure(double seconds, const std::function<void(float)>& frame) {
  for (int i = 0; i < kWarmUpFrames; ++i) frame(0.0f);
  glFinish();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  long frames = 0;
  double elapsed = 0.0;
  do {
    frame(static_cast<float>(elapsed));
    ++frames;
    if (frames % 8 == 0) glFinish();
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  glFinish();
  elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(frames) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  // The headless device the GL tests open, through their shared helper.
  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  const std::string error = openHeadlessDevice(kWidth, kHeight, surface, device);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  renderDevice = device.get();

  krv::BitmapStock& stock = krv::bitmapStock();
  const std::string backdrop = writePicture("frame_loop_backdrop.png", 800, 600, false);
  const std::string picture = writePicture("frame_loop_picture.png", 256, 128, false);
  const std::string alpha = writePicture("frame_loop_alpha.png", 256, 256, true);
  if (!stock.loadBackdrop(backdrop) || !stock.loadBackdrop(picture) || !stock.loadAlpha(alpha)) {
    std::fprintf(stderr, "the test pictures did not load\n");
    return 1;
  }

  const double bare = measure(seconds, [](float) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    renderDevice->swapBuffers();
  });
  const double empty = measure(seconds, krv::drawFrame);

  krv::activeBrushes().activate(new krv::BrushBackdrop(backdrop), 0.0f);
  const double oneBackdrop = measure(seconds, krv::drawFrame);

  float scroll = 0.0f;
  auto* flat = new krv::BrushFlat();
  flat->channels[2].addKey(0.0f, 1.0f);
  flat->channels[3].addKey(0.0f, 1.0f);
  flat->channels[7].addKey(0.0f, 0.5f);
  auto* sample = new krv::SampleBrush(alpha);
  sample->channels[2].addKey(0.0f, 0.2f);
  sample->channels[3].addKey(0.0f, 2.0f);
  auto* value = new krv::BrushEnvelopeValue(&scroll);
  value->envelope.addKey(0.0f, 0.0f);
  value->envelope.addKey(1.0f, 1.0f);
  krv::activeBrushes().activate(new krv::BitmapBrush(picture), 0.0f);
  krv::activeBrushes().activate(new krv::BrushFrontdrop(backdrop), 0.0f);
  krv::activeBrushes().activate(new krv::BrushAlphaToStencil(alpha), 0.0f);
  krv::activeBrushes().activate(flat, 0.0f);
  krv::activeBrushes().activate(sample, 0.0f);
  krv::activeBrushes().activate(value, 0.0f);
  const double allSeven = measure(seconds, krv::drawFrame);

  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("%-34s %10s %12s\n", "case (800x600, headless)", "frames/s", "vs bare");
  const struct {
    const char* name;
    double fps;
  } rows[] = {{"bare clear and swap", bare},
              {"frame loop, no brush", empty},
              {"frame loop, one backdrop", oneBackdrop},
              {"frame loop, seven image brushes", allSeven}};
  for (const auto& row : rows) std::printf("%-34s %10.1f %11.2fx\n", row.name, row.fps, row.fps / bare);

  krv::activeBrushes().clear();
  stock.clear();
  renderDevice = nullptr;
  device->release();
  return 0;
}
