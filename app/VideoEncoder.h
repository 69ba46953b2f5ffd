#pragma once
// An MP4 file (H.264, yuv420p, with an optional 16-bit PCM WAV soundtrack
// encoded as AAC) written by the ffmpeg program, which is started directly
// (no shell) and fed raw RGB frames through a pipe.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krv {

class VideoEncoder {
 public:
  struct Settings {
    std::string output;     // the MP4 file to write (replaced)
    std::string audioFile;  // a WAV file to mux in; empty for none
    int width = 800;        // pixels
    int height = 600;       // pixels
    double fps = 30.0;      // frames per second
  };

  VideoEncoder() = default;
  // Ends the program if it still runs (the file is then incomplete).
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Starts ffmpeg. False with the reason when it cannot be started.
  bool start(const Settings& settings, std::string& error);
  // One frame: width x height RGB pixels, rows from the top. False with the
  // reason when ffmpeg no longer takes frames.
  bool write(const std::vector<uint8_t>& rgb, std::string& error);
  // Closes the pipe and waits for ffmpeg. False with the reason when it
  // failed.
  bool finish(std::string& error);

  // The argument list ffmpeg is started with (tests).
  static std::vector<std::string> arguments(const Settings& settings);

 private:
  pid_t child_ = -1;
  int pipe_ = -1;  // the write end of ffmpeg's standard input
  size_t frameBytes_ = 0;
};

}  // namespace krv
