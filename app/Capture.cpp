/*
 * Renders the show headlessly into an MP4, a folder of PNG pictures, or both, driven by the
 * command line. parseCaptureOptions fills a CaptureOptions and checks its ranges. runCapture then
 * checks for the demo folder, opens the log redirect and the HeadlessShow, mixes the soundtrack
 * into a temporary WAV and starts the encoder before any frame is drawn. Each frame is drawn at a
 * show time derived from its index, read back, scaled when sizes differ, and handed to the PNG
 * writer and the encoder, with the time of each phase summed for --stats. Every failure goes
 * through fail, which prints the reason and yields the exit code.
 */
#include "app/Capture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <FreeImage.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/FrameScaler.h"
#include "app/HeadlessShow.h"
#include "app/MusicEvents.h"
#include "app/ShowScript.h"
#include "app/SoundtrackMix.h"
#include "app/VideoEncoder.h"
#include "core/Log.h"
#include "show/TimeLine.h"

namespace krv {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAudioRate = 44100;  // Hz
constexpr int kMaxSide = 8192;     // pixels of output
constexpr double kMaxFps = 1000.0;
// These bounds cap the frame count runCapture derives: at most 100000 s of show time at 1000
// frames per second is 1e8 frames, which fits a long.
constexpr double kMaxShowTime = 100000.0;  // seconds

const char* kUsage =
    "usage: windrose-capture [OPTIONS]\n"
    "\n"
    "Renders the show without a display, from the show's content (demo/), to an\n"
    "MP4 file with its soundtrack or to PNG pictures.\n"
    "Frame k shows show time FROM + k / FPS, so two captures are identical.\n"
    "\n"
    "Options:\n"
    "  -o FILE         write an MP4 (H.264, yuv420p, AAC sound) through the ffmpeg\n"
    "                  program (default windrose.mp4 when --frames is not given)\n"
    "  --frames DIR    write each frame as DIR/frame_NNNNNN.png\n"
    "  --fps N         frames per second (default 30)\n"
    "  --from S        first show second (default 0)\n"
    "  --to S          last show second, excluded (default 250; the end picture\n"
    "                  shows from 241.1)\n"
    "  --size WxH      output size, the show scaled with its aspect kept (default\n"
    "                  800x600)\n"
    "  --foreground    read every scene before the show starts (the disclaimer's\n"
    "                  Yes; the default)\n"
    "  --background    read three scenes during the show (the disclaimer's No)\n"
    "  --stats         print where the time went and the peak memory\n"
    "  --quiet         no progress bar\n"
    "  --log FILE      write the engine's log to FILE (- for standard error)\n"
    "  --content DIR   the folder holding the show (demo/ and data/); otherwise\n"
    "                  the current folder, the build folder beside the program,\n"
    "                  then the installation's share/windrose/\n"
    "  --version       the version\n"
    "  --help          this text\n"
    "\n"
    "Exit status: 0 on success, 1 on a failure, 2 on a bad command line.\n";

// Succeeds only when strtod consumed the whole text, at least one character, and the result is
// finite, so "30fps", "" and "inf" are refused; strtod itself skips leading whitespace.
bool parseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

bool parseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  double w = 0, h = 0;
  if (!parseNumber(text.substr(0, x).c_str(), w) || !parseNumber(text.substr(x + 1).c_str(), h)) return false;
  // Accepts whole numbers from 2 to kMaxSide in any form strtod reads, so "800x600" gives 800 and
  // 600, "1e3x600" gives 1000 and 600, and "800.5x600" fails; width and height are written only on
  // success.
  if (w != std::floor(w) || h != std::floor(h) || w < 2 || h < 2 || w > kMaxSide || h > kMaxSide) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The progress bar on standard error: redrawn in place on a terminal, a line
// every tenth otherwise.
class ProgressBar {
 public:
  // Whether standard error is a terminal is decided once, and it chooses between in-place redraws
  // and one line per tenth.
  ProgressBar(long total, bool quiet) : total_(total), quiet_(quiet), terminal_(::isatty(STDERR_FILENO) != 0) {}

  void update(long done, double showTime) {
    // Nothing is drawn with --quiet or when there is no frame to count, which also keeps the
    // divisions below away from zero.
    if (quiet_ || total_ <= 0) return;
    const double elapsed = secondsSince(start_);
    const bool last = done == total_;
    if (terminal_) {
      // lastDraw_ starts at -1, so the first call always draws; after that, redraws wait at least
      // 0.2 s, except the final one.
      if (!last && elapsed - lastDraw_ < 0.2) return;
    } else {
      // With 300 frames, done 30 gives tenth 1, so a line is printed at 30, 60 and so on, plus the
      // one for the last frame.
      const long tenth = done * 10 / total_;
      if (!last && tenth == lastTenth_) return;
      lastTenth_ = tenth;
    }
    lastDraw_ = elapsed;
    const double fps = elapsed > 0 ? done / elapsed : 0.0;
    // The remaining time assumes the average rate so far holds: 100 frames in 4 s is 25 f/s, so
    // 200 frames left take 8 s.
    const double left = fps > 0 ? (total_ - done) / fps : 0.0;
    constexpr int kWidth = 30;
    // For 150 of 300 frames, %.*s takes 15 of the 30 hash marks and %*s pads the other 15 with
    // spaces; 125 s left prints as 2:05.
    const int filled = static_cast<int>(kWidth * done / total_);
    // On a terminal "\r" returns to the start of the line and only the last draw ends with a
    // newline; elsewhere every line ends with one.
    std::fprintf(stderr, "%s[%.*s%*s] %ld/%ld frames  show %.1f s  %.1f f/s  %d:%02d left%s",
                 terminal_ ? "\r" : "", filled, "##############################", kWidth - filled, "", done,
                 total_, showTime, fps, static_cast<int>(left) / 60, static_cast<int>(left) % 60,
                 terminal_ && !last ? "" : "\n");
    std::fflush(stderr);
  }

 private:
  long total_;
  bool quiet_;
  bool terminal_;
  Clock::time_point start_ = Clock::now();
  double lastDraw_ = -1.0;
  long lastTenth_ = -1;
};

// rgb must hold width*height*3 bytes, rows top-down in red, green, blue order; the result is false
// when allocation or saving fails, and the bitmap is unloaded either way.
bool savePng(const std::vector<uint8_t>& rgb, int width, int height, const fs::path& file) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  if (!bitmap) return false;
  for (int y = 0; y < height; ++y) {
    // FreeImage's rows run from the bottom, its pixels blue first.
    BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
    const uint8_t* in = &rgb[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      // The FI_RGBA_* offsets put each channel where FreeImage keeps it on this platform, instead
      // of fixing blue at offset 0.
      row[x * 3 + FI_RGBA_RED] = in[x * 3];
      row[x * 3 + FI_RGBA_GREEN] = in[x * 3 + 1];
      row[x * 3 + FI_RGBA_BLUE] = in[x * 3 + 2];
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, file.c_str(), PNG_Z_BEST_SPEED) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

// Where the module replaces the stream: the show's music event.
SoundtrackPlan soundtrackPlan() {
  SoundtrackPlan plan;
  plan.streamFile = kShowStream;
  // Only the first pending EvtStartMusic counts; when the timeline holds none, the plan carries
  // only the stream file.
  for (const TimeLineEvent* event : timeLine().pendingEvents())
    if (auto* music = dynamic_cast<const EvtStartMusic*>(event)) {
      plan.moduleFile = music->fileName();
      plan.moduleStart = music->time();
      break;
    }
  return plan;
}

// Returns kCaptureFailed so that callers can write return fail(...) and leave at once.
int fail(const std::string& reason) {
  std::fprintf(stderr, "windrose-capture: %s\n", reason.c_str());
  return kCaptureFailed;
}

}  // namespace

const char* captureUsage() { return kUsage; }

// Options not given keep the values already in options; a repeated option overwrites, so "--fps 25
// --fps 50" ends at 50.
int parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, bool& help, std::string& error) {
  help = false;
  bool outputGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next word as the value whatever it looks like, so "--log --quiet" logs to a file
    // named --quiet; a missing value fills error instead.
    const auto value = [&](const char*& text) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      text = argv[++i];
      return true;
    };
    const char* text = nullptr;
    // The value of an option naming a file or a folder, which may not be empty.
    const auto named = [&](const char* what, std::string& into) {
      if (!value(text)) return false;
      if (!*text) {
        error = arg + " needs " + what;
        return false;
      }
      into = text;
      return true;
    };
    double number = 0.0;
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "-o") {
      if (!named("a file name", options.output)) return kCaptureUsage;
      outputGiven = true;
    } else if (arg == "--frames") {
      if (!named("a folder", options.framesFolder)) return kCaptureUsage;
    } else if (arg == "--fps") {
      if (!value(text)) return kCaptureUsage;
      if (!parseNumber(text, number) || number <= 0.0 || number > kMaxFps) {
        error = std::string("--fps takes a number of frames per second above 0, not '") + text + "'";
        return kCaptureUsage;
      }
      options.fps = number;
    } else if (arg == "--from" || arg == "--to") {
      if (!value(text)) return kCaptureUsage;
      // Each time is only range-checked here; their order is checked after the loop, so "--to 5
      // --from 2" is accepted.
      if (!parseNumber(text, number) || number < 0.0 || number > kMaxShowTime) {
        error = arg + " takes a show time in seconds, not '" + text + "'";
        return kCaptureUsage;
      }
      (arg == "--from" ? options.from : options.to) = number;
    } else if (arg == "--size") {
      if (!value(text)) return kCaptureUsage;
      if (!parseSize(text, options.width, options.height)) {
        error = std::string("--size takes WIDTHxHEIGHT in pixels (2 to 8192), not '") + text + "'";
        return kCaptureUsage;
      }
    } else if (arg == "--foreground") {
      options.backgroundLoading = false;
    } else if (arg == "--background") {
      options.backgroundLoading = true;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--log") {
      if (!named("a file name", options.logFile)) return kCaptureUsage;
    } else if (arg == "--content") {
      if (!named("a folder", options.contentFolder)) return kCaptureUsage;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      error = "unknown argument '" + arg + "'";
      return kCaptureUsage;
    }
  }
  // --help and --version skip the order check and the default output, since nothing is captured.
  if (help || options.version) return kCaptureOk;
  // Equal times fail too: --from 5 --to 5 would span no show time.
  if (!(options.to > options.from)) {
    error = "--to must come after --from";
    return kCaptureUsage;
  }
  // With neither -o nor --frames the MP4 goes to windrose.mp4; with both given, both are written.
  if (!outputGiven && options.framesFolder.empty()) options.output = "windrose.mp4";
  return kCaptureOk;
}

int runCapture(const CaptureOptions& options) {
  // Rounded to whole frames and never below one: the defaults give 250 * 30 = 7500 frames, and
  // --from 10 --to 10.01 at 30 f/s rounds 0.3 to 0 yet still captures one frame.
  const long frames = std::max(1L, std::lround((options.to - options.from) * options.fps));
  // The demo folder is looked up relative to the current folder, so the caller must already have
  // entered the content folder.
  if (!fs::exists("demo")) return fail("no show content here: there is no demo folder in " + fs::current_path().string());
  if (!options.framesFolder.empty()) {
    std::error_code made;
    // The error_code form reports failure instead of throwing; the is_directory test also catches
    // a path that exists as a plain file.
    fs::create_directories(options.framesFolder, made);
    if (made || !fs::is_directory(options.framesFolder))
      return fail("the folder " + options.framesFolder + " cannot be made");
  }

  // The engine's log, for as long as the show lives; the previous sink
  // comes back afterwards.
  std::string why;
  // Held in a unique_ptr until runCapture returns, so the redirect lasts through every frame and
  // through the show's destruction.
  const std::unique_ptr<LogRedirect> logRedirect = LogRedirect::open(options.logFile, why);
  if (!logRedirect) return fail("the log file " + options.logFile + " cannot be opened: " + why);

  std::string error;
  std::unique_ptr<HeadlessShow> show = HeadlessShow::open(options.backgroundLoading, &error);
  if (!show) return fail(error);

  // The soundtrack first: ffmpeg reads it alongside the frames.
  VideoEncoder encoder;
  std::string audioFile;
  // Deletes the temporary WAV when runCapture returns by any path once its name is set, including
  // each failure below.
  struct AudioFileRemover {
    std::string path;
    ~AudioFileRemover() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } audioRemover;
  if (!options.output.empty()) {
    std::vector<std::string> problems;
    // The audio covers exactly the span of the frames rather than --to: from 0 with 7500 frames at
    // 30 f/s, it ends at 250 s.
    const double end = options.from + static_cast<double>(frames) / options.fps;
    const std::vector<int16_t> samples = mixSoundtrack(soundtrackPlan(), options.from, end, kAudioRate, problems);
    for (const std::string& problem : problems)
      std::fprintf(stderr, "windrose-capture: soundtrack: %s\n", problem.c_str());
    // For -o windrose.mp4 the soundtrack is written beside it as windrose.mp4.soundtrack.wav.
    audioFile = options.output + ".soundtrack.wav";
    audioRemover.path = audioFile;
    if (!writeWav(audioFile, samples, kAudioRate, error)) return fail(error);
    VideoEncoder::Settings settings;
    settings.output = options.output;
    settings.audioFile = audioFile;
    settings.width = options.width;
    settings.height = options.height;
    settings.fps = options.fps;
    if (!encoder.start(settings, error)) return fail(error);
  }

  // Maps the show's native frame to the requested size; when the two sizes match, identity() lets
  // the read-back frame go out unscaled.
  FrameScaler scaler(HeadlessShow::kWidth, HeadlessShow::kHeight, options.width, options.height);
  ProgressBar progress(frames, options.quiet);
  double drawSeconds = 0, readSeconds = 0, scaleSeconds = 0, writeSeconds = 0;
  const Clock::time_point start = Clock::now();
  // Declared outside the loop so both buffers persist from frame to frame.
  std::vector<uint8_t> frame, scaled;
  for (long k = 0; k < frames; ++k) {
    // Derived from k instead of accumulated, so no rounding drift builds up: at 30 f/s from 2,
    // frame 90 shows 5.0 s.
    const double showTime = options.from + static_cast<double>(k) / options.fps;
    Clock::time_point phase = Clock::now();
    show->drawFrame(static_cast<float>(showTime));
    show->finishFrame();
    drawSeconds += secondsSince(phase);

    phase = Clock::now();
    show->readFrame(frame);
    readSeconds += secondsSince(phase);

    phase = Clock::now();
    const std::vector<uint8_t>* out = &frame;
    if (!scaler.identity()) {
      scaler.scale(frame, scaled);
      out = &scaled;
    }
    scaleSeconds += secondsSince(phase);

    phase = Clock::now();
    if (!options.framesFolder.empty()) {
      char name[32];
      // Six digits with leading zeros, so frame 42 becomes frame_000042.png and the names sort in
      // frame order.
      std::snprintf(name, sizeof name, "frame_%06ld.png", k);
      const fs::path file = fs::path(options.framesFolder) / name;
      // The PNG and the encoder both take width by height, which the frame must match, whether it
      // is scaled or native.
      if (!savePng(*out, options.width, options.height, file)) return fail("cannot write " + file.string());
    }
    if (!options.output.empty() && !encoder.write(*out, error)) return fail(error);
    writeSeconds += secondsSince(phase);
    // k + 1 frames are done; on the last call done equals total, which forces the final draw and
    // its newline.
    progress.update(k + 1, showTime);
  }
  if (!options.output.empty()) {
    // finish completes the MP4, and a failure here still fails the whole capture.
    if (!encoder.finish(error)) return fail(error);
  }
  const double total = secondsSince(start);
  // The show is destroyed before the closing messages, while the log redirect is still held.
  show.reset();

  if (!options.output.empty()) std::fprintf(stderr, "windrose-capture: wrote %s\n", options.output.c_str());
  if (!options.framesFolder.empty())
    std::fprintf(stderr, "windrose-capture: wrote %ld pictures in %s\n", frames, options.framesFolder.c_str());
  if (options.stats) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Gives each phase's share of the whole loop time as a percentage; a zero total gives 0
    // instead of dividing by zero.
    const auto share = [&](double seconds) { return total > 0 ? 100.0 * seconds / total : 0.0; };
    std::printf("frames: %ld in %.2f s, %.1f frames/s (%dx%d)\n", frames, total, frames / total, options.width,
                options.height);
    std::printf("drawing: %.1f%%  reading back: %.1f%%  scaling: %.1f%%  %s: %.1f%%\n", share(drawSeconds),
                share(readSeconds), share(scaleSeconds), options.output.empty() ? "writing pictures" : "encoding",
                share(writeSeconds));
    // ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives megabytes.
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  return kCaptureOk;
}

}  // namespace krv
