// Capture speed of the whole show, headless, on the content of the build
// folder: frames per second rendered and encoded into an MP4 at 800x600 and at
// 1920x1080 output, with the share of the time spent drawing, reading pixels
// back, scaling and encoding, and the peak memory.
//
//   capture_bench [--to SECONDS] [--fps N] [--content FOLDER]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Capture.h"

int main(int argc, char** argv) {
  krv::CaptureOptions options;
  std::string content = KRV_SHOW_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) {
      options.to = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
      options.fps = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      content = argv[++i];
    } else {
      std::fprintf(stderr, "usage: capture_bench [--to SECONDS] [--fps N] [--content FOLDER]\n");
      return 2;
    }
  }
  if (!(options.to > 0.0) || !(options.fps > 0.0)) {
    std::fprintf(stderr, "capture_bench: --to and --fps must be positive\n");
    return 2;
  }
  std::error_code failure;
  std::filesystem::current_path(content, failure);
  if (failure || !std::filesystem::exists("demo")) {
    std::fprintf(stderr, "capture_bench: no show content in %s (build it with 'ninja content')\n", content.c_str());
    return 1;
  }
  const std::string output = (std::filesystem::temp_directory_path() / "capture_bench.mp4").string();
  options.output = output;
  options.quiet = true;
  options.stats = true;
  const int sizes[2][2] = {{800, 600}, {1920, 1080}};
  for (const auto& size : sizes) {
    options.width = size[0];
    options.height = size[1];
    std::printf("== whole show to %.0f s at %.0f frames/s, output %dx%d\n", options.to, options.fps, size[0], size[1]);
    std::fflush(stdout);
    if (krv::runCapture(options) != krv::kCaptureOk) return 1;
  }
  std::remove(output.c_str());
  return 0;
}
