#pragma once
// The show captured to a video file or to numbered pictures, headless: frame
// k shows show time from + k / fps, so two captures give the same frames,
// and background scene loads are awaited rather than raced. The MP4 carries
// the show's soundtrack mixed offline for the same stretch of show time.

#include <string>

namespace krv {

struct CaptureOptions {
  double fps = 30.0;           // frames per second of show time
  double from = 0.0;           // seconds of show time
  double to = 250.0;           // seconds of show time; the end picture shows from 241.1
  int width = 800;             // output pixels
  int height = 600;            // output pixels
  std::string output;          // the MP4 file; empty when only pictures are written
  std::string framesFolder;    // PNG pictures go here when not empty
  bool backgroundLoading = false;  // the disclaimer's No: three scenes load during the show
  bool stats = false;          // print where the time went and the peak memory
  bool quiet = false;          // no progress bar
  std::string logFile;         // the engine's log is written here ("-": standard error); empty: no log
  std::string contentFolder;   // the folder holding demo/ (--content); empty: looked up
  bool version = false;        // print the version and stop
};

// Exit codes of the capture program.
inline constexpr int kCaptureOk = 0;
inline constexpr int kCaptureFailed = 1;
inline constexpr int kCaptureUsage = 2;

// Reads the command line into `options`. Returns kCaptureOk, or kCaptureUsage
// with the reason in `error`; `help` is set for --help.
int parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, bool& help, std::string& error);

// The usage text.
const char* captureUsage();

// Runs the capture in the current folder (the show's content under demo/).
// Every failure prints its reason on standard error. Returns an exit code.
int runCapture(const CaptureOptions& options);

}  // namespace krv
