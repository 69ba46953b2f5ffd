// windrose-capture: the show rendered headless to an MP4 file or to PNG
// pictures. See captureUsage() in app/Capture.cpp.

#include <cstdio>
#include <string>

#include "app/Capture.h"
#include "platform/ContentFolder.h"
#include "platform/Version.h"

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
  if (options.version) {
    std::printf("windrose-capture %s\n", platform::versionNumber());
    return krv::kCaptureOk;
  }

  // The files named on the command line belong to the folder the capture
  // was started from, not to the content folder it reads from.
  options.output = platform::absoluteArgument(options.output);
  options.framesFolder = platform::absoluteArgument(options.framesFolder);
  options.logFile = platform::absoluteArgument(options.logFile);
  if (!platform::enterShowContent(options.contentFolder, error)) {
    std::fprintf(stderr, "windrose-capture: %s\n", error.c_str());
    return krv::kCaptureFailed;
  }
  return krv::runCapture(options);
}
