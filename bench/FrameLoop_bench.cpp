// Frame cost of the show's shell, headless at 800x600: frames per second of
// the frame loop with no brush, with one backdrop, and with all seven image
// brushes active, beside a bare clear-and-swap loop measured in the same run.
//
//   frame_loop_bench [seconds per case]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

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
#include "render/TextureImage.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapStock.h"

namespace {

constexpr int kWidth = 800;    // pixels
constexpr int kHeight = 600;   // pixels
constexpr int kWarmUpFrames = 5;

// A picture with a gradient, so that texturing has real work.
std::unique_ptr<Image24> gradient(int width, int height) {
  auto image = std::make_unique<Image24>(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image->pixels.get() + 3 * (y * width + x);
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
    }
  return image;
}

std::unique_ptr<Image8> disc(int side) {
  auto image = std::make_unique<Image8>(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int dx = x - side / 2, dy = y - side / 2;
      image->pixels[y * side + x] = (dx * dx + dy * dy < side * side / 4) ? 255 : 0;
    }
  return image;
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
  std::string error;
  std::unique_ptr<platform::HeadlessSurface> surface = platform::HeadlessSurface::open(kWidth, kHeight, &error);
  if (!surface) {
    std::fprintf(stderr, "no headless surface: %s\n", error.c_str());
    return 1;
  }
  try {
    renderDevice = new KV_3Ddevice(surface->deviceContext());
  } catch (KV_3Ddevice::EError e) {
    std::fprintf(stderr, "no device (error %d)\n", static_cast<int>(e));
    return 1;
  }

  krv::BitmapStock& stock = krv::bitmapStock();
  stock.add("backdrop", new TextureImage(gradient(1024, 1024), TEX_NO_MIPMAPS));
  stock.add("picture", new TextureImage(gradient(256, 128), TEX_NO_MIPMAPS));
  stock.add("alpha", new TextureImage(disc(256), TEX_NO_MIPMAPS | TEX_ALPHA));

  const double bare = measure(seconds, [](float) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    renderDevice->swapBuffers();
  });
  const double empty = measure(seconds, krv::drawFrame);

  krv::activeBrushes().activate(new krv::BrushBackdrop("backdrop"), 0.0f);
  const double oneBackdrop = measure(seconds, krv::drawFrame);

  float scroll = 0.0f;
  auto* flat = new krv::BrushFlat();
  flat->channels[2].addKey(0.0f, 1.0f);
  flat->channels[3].addKey(0.0f, 1.0f);
  flat->channels[7].addKey(0.0f, 0.5f);
  auto* sample = new krv::SampleBrush("alpha");
  sample->channels[2].addKey(0.0f, 0.2f);
  sample->channels[3].addKey(0.0f, 2.0f);
  auto* value = new krv::BrushEnvelopeValue(&scroll);
  value->envelope.addKey(0.0f, 0.0f);
  value->envelope.addKey(1.0f, 1.0f);
  krv::activeBrushes().activate(new krv::BitmapBrush("picture"), 0.0f);
  krv::activeBrushes().activate(new krv::BrushFrontdrop("backdrop"), 0.0f);
  krv::activeBrushes().activate(new krv::BrushAlphaToStencil("alpha"), 0.0f);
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
  renderDevice->release();
  delete renderDevice;
  renderDevice = nullptr;
  return 0;
}
