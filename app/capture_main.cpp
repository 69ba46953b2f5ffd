// windrose-capture: the show rendered headless to an MP4 file or to PNG
// pictures. See captureUsage() in app/Capture.cpp.

#include <cstdio>
#include <string>

#include "app/Capture.h"

int main(int argc, char** argv) {
  krv::CaptureOptions options;
  bool help = false;
  std::string error;
  if (krv::parseCaptureOptions(argc, argv, options, help, error) != krv::kCaptureOk) {
    std::fprintf(stderr, "windrose-capture: %s\n\n%s", error.c_str(), krv::captureUsage());
    return krv::kCaptureUsage;
  }
  if (help) {
    std::fputs(krv::captureUsage(), stdout);
    return krv::kCaptureOk;
  }
  return krv::runCapture(options);
}
