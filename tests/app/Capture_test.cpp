// The capture: its command line, its scaling, and (on the content the
// content build made) repeatable frames that match the show's own, an MP4
// with the right length and a soundtrack, and the offline soundtrack mix.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Capture.h"
#include "app/FrameLoop.h"
#include "app/FrameScaler.h"
#include "app/ShowDevice.h"
#include "app/ShowScript.h"
#include "app/SoundtrackMix.h"
#include "app/VideoEncoder.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/RenderStateCache.h"
#include "show/TimeLine.h"
#include "tests/app/ShowFrames.h"

namespace {

namespace fs = std::filesystem;

struct OptionCase {
  std::vector<const char*> args;
  int result;
  const char* expected;  // what the options then say, or the start of the error
};

std::string describe(const krv::CaptureOptions& o) {
  char text[256];
  std::snprintf(text, sizeof text, "fps=%g from=%g to=%g size=%dx%d out=%s frames=%s bg=%d stats=%d", o.fps, o.from,
                o.to, o.width, o.height, o.output.c_str(), o.framesFolder.c_str(), o.backgroundLoading ? 1 : 0,
                o.stats ? 1 : 0);
  return text;
}

TEST(CaptureOptionsTest, CommandLines) {
  const OptionCase cases[] = {
      {{}, krv::kCaptureOk, "fps=30 from=0 to=250 size=800x600 out=windrose.mp4 frames= bg=0 stats=0"},
      {{"--frames", "f", "--fps", "24", "--from", "10", "--to", "12.5"}, krv::kCaptureOk,
       "fps=24 from=10 to=12.5 size=800x600 out= frames=f bg=0 stats=0"},
      {{"-o", "a.mp4", "--frames", "f", "--size", "1920x1080", "--background", "--stats"}, krv::kCaptureOk,
       "fps=30 from=0 to=250 size=1920x1080 out=a.mp4 frames=f bg=1 stats=1"},
      {{"--background", "--foreground"}, krv::kCaptureOk,
       "fps=30 from=0 to=250 size=800x600 out=windrose.mp4 frames= bg=0 stats=0"},
      {{"--fps", "0"}, krv::kCaptureUsage, "--fps takes"},
      {{"--fps", "nan"}, krv::kCaptureUsage, "--fps takes"},
      {{"--fps"}, krv::kCaptureUsage, "--fps needs a value"},
      {{"--from", "-1"}, krv::kCaptureUsage, "--from takes"},
      {{"--from", "5", "--to", "5"}, krv::kCaptureUsage, "--to must come after --from"},
      {{"--size", "800"}, krv::kCaptureUsage, "--size takes"},
      {{"--size", "0x600"}, krv::kCaptureUsage, "--size takes"},
      {{"--size", "99999x600"}, krv::kCaptureUsage, "--size takes"},
      {{"--size", "640.5x480"}, krv::kCaptureUsage, "--size takes"},
      {{"-o", ""}, krv::kCaptureUsage, "-o needs a file name"},
      {{"--loud"}, krv::kCaptureUsage, "unknown argument '--loud'"},
  };
  for (const OptionCase& c : cases) {
    std::vector<const char*> argv = {"windrose-capture"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    krv::CaptureOptions options;
    bool help = false;
    std::string error;
    const int result = krv::parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options, help, error);
    EXPECT_EQ(result, c.result) << c.expected;
    if (result == krv::kCaptureOk)
      EXPECT_EQ(describe(options), c.expected);
    else
      EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
  }
  const char* helpArgs[] = {"windrose-capture", "--fps", "0", "--help"};
  krv::CaptureOptions options;
  bool help = false;
  std::string error;
  // A bad value before --help is still reported.
  EXPECT_EQ(krv::parseCaptureOptions(4, helpArgs, options, help, error), krv::kCaptureUsage);
  const char* onlyHelp[] = {"windrose-capture", "--help"};
  EXPECT_EQ(krv::parseCaptureOptions(2, onlyHelp, options, help, error), krv::kCaptureOk);
  EXPECT_TRUE(help);
}

TEST(CaptureOptionsTest, EncoderNeverTakesAFileNameForAnOption) {
  krv::VideoEncoder::Settings settings;
  settings.output = "-y.mp4";
  settings.audioFile = "-i.wav";
  const std::vector<std::string> args = krv::VideoEncoder::arguments(settings);
  EXPECT_EQ(args.back(), "file:-y.mp4");
  EXPECT_NE(std::find(args.begin(), args.end(), "file:-i.wav"), args.end());
}

// An RGB frame filled by `colour(x, y)`.
template <typename F>
std::vector<uint8_t> makeFrame(int width, int height, F colour) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<uint8_t, 3> c = colour(x, y);
      std::copy(c.begin(), c.end(), frame.begin() + (static_cast<size_t>(y) * width + x) * 3);
    }
  return frame;
}

std::array<uint8_t, 3> pixel(const std::vector<uint8_t>& frame, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {frame[at], frame[at + 1], frame[at + 2]};
}

TEST(FrameScalerTest, KeepsAspectOnBlackBarsAndFlatColoursFlat) {
  struct Case {
    int width, height;
    int left, top, right, bottom;  // the picture inside, pixels (right and bottom excluded)
  };
  const Case cases[] = {
      {1920, 1080, 240, 0, 1680, 1080},  // wider: bars left and right
      {400, 400, 0, 50, 400, 350},       // taller: bars above and below
      {400, 300, 0, 0, 400, 300},        // the same aspect, half the size
  };
  const auto orange = [](int, int) { return std::array<uint8_t, 3>{255, 128, 0}; };
  const std::vector<uint8_t> source = makeFrame(800, 600, orange);
  for (const Case& c : cases) {
    krv::FrameScaler scaler(800, 600, c.width, c.height);
    std::vector<uint8_t> out;
    scaler.scale(source, out);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.width) * c.height * 3);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        const std::array<uint8_t, 3> expected = inside ? std::array<uint8_t, 3>{255, 128, 0}
                                                       : std::array<uint8_t, 3>{0, 0, 0};
        if (pixel(out, c.width, x, y) != expected) {
          ADD_FAILURE() << c.width << "x" << c.height << " at " << x << "," << y;
          return;
        }
      }
  }
}

TEST(FrameScalerTest, HalvingAveragesAndTheSameSizeCopies) {
  // Columns alternate black and white: halving gives mid grey everywhere.
  const std::vector<uint8_t> stripes =
      makeFrame(800, 600, [](int x, int) { return x % 2 ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{0, 0, 0}; });
  krv::FrameScaler half(800, 600, 400, 300);
  std::vector<uint8_t> out;
  half.scale(stripes, out);
  for (int x : {0, 1, 199, 399}) {
    const auto p = pixel(out, 400, x, 150);
    EXPECT_NEAR(p[0], 128, 1) << x;
  }
  krv::FrameScaler same(800, 600, 800, 600);
  EXPECT_TRUE(same.identity());
  same.scale(stripes, out);
  EXPECT_EQ(out, stripes);
}

// Linear weights when enlarging, coverage when reducing, in doubles.
std::vector<std::vector<std::pair<int, double>>> referenceTaps(int source, int target) {
  std::vector<std::vector<std::pair<int, double>>> taps(static_cast<size_t>(target));
  const double ratio = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    auto& t = taps[static_cast<size_t>(i)];
    if (ratio <= 1.0) {
      const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
      const int first = static_cast<int>(centre);
      t.push_back({first, 1.0 - (centre - first)});
      if (first + 1 < source) t.push_back({first + 1, centre - first});
    } else {
      for (int s = static_cast<int>(i * ratio); s < source && s < (i + 1) * ratio; ++s)
        t.push_back({s, (std::min<double>(s + 1, (i + 1) * ratio) - std::max<double>(s, i * ratio)) / ratio});
    }
  }
  return taps;
}

TEST(FrameScalerTest, NoisyFramesMatchAScalerInDoubles) {
  // Noise in every channel, up to full white: the fixed-point sums must
  // neither overflow nor pick the wrong samples, enlarging or reducing.
  uint32_t seed = 12345;
  const std::vector<uint8_t> noise = makeFrame(800, 600, [&seed](int, int) {
    std::array<uint8_t, 3> p;
    for (uint8_t& c : p) {
      seed = seed * 1664525u + 1013904223u;
      c = (seed >> 24) > 200 ? 255 : static_cast<uint8_t>(seed >> 24);
    }
    return p;
  });
  const struct {
    int width, height, left, top, pictureWidth, pictureHeight;
  } cases[] = {{1920, 1080, 240, 0, 1440, 1080}, {480, 360, 0, 0, 480, 360}, {333, 250, 0, 0, 333, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    krv::FrameScaler scaler(800, 600, c.width, c.height);
    std::vector<uint8_t> out;
    scaler.scale(noise, out);
    scaler.scale(noise, out);  // a second frame through the same working rows
    const auto columns = referenceTaps(800, c.pictureWidth);
    const auto rows = referenceTaps(600, c.pictureHeight);
    int worst = 0;
    for (int y = 0; y < c.pictureHeight; y += 7)
      for (int x = 0; x < c.pictureWidth; x += 5)
        for (int ch = 0; ch < 3; ++ch) {
          double value = 0.0;
          for (const auto& [sy, wy] : rows[static_cast<size_t>(y)])
            for (const auto& [sx, wx] : columns[static_cast<size_t>(x)])
              value += wy * wx * noise[(static_cast<size_t>(sy) * 800 + sx) * 3 + ch];
          const int got = pixel(out, c.width, c.left + x, c.top + y)[static_cast<size_t>(ch)];
          worst = std::max(worst, std::abs(got - static_cast<int>(std::lround(value))));
        }
    EXPECT_LE(worst, 1);
  }
}

// The standard output of a command, or empty.
std::string run(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// The show's content, made by the content build; the tests below fail
// without it.
class CaptureContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = KRV_SHOW_CONTENT_DIR;
    if (!fs::exists(content_ / "demo" / "mosquee.krv"))
      GTEST_FAIL() << "the show's content is not built in " << content_ << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content_);
    folder_ = fs::path(::testing::TempDir()) / ("capture_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }

  void TearDown() override {
    if (!previous_.empty()) fs::current_path(previous_);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  static std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path content_, previous_, folder_;
};

// The frames the show's own frame loop draws at `times`, one after the
// other, with every scene read before the show: read back here with
// glReadPixels and turned to rows from the top. Empty, with the reason,
// when no headless device can be had.
std::vector<showframes::Frame> framesOfTheFrameLoop(const std::vector<float>& times, std::string& error) {
  constexpr int kWidth = showframes::kWidth, kHeight = showframes::kHeight;
  std::unique_ptr<platform::HeadlessSurface> surface = platform::HeadlessSurface::open(kWidth, kHeight, &error);
  if (!surface) return {};
  if (!krv::createShowDevice(surface->deviceContext(), kWidth, kHeight, error)) return {};
  krv::buildShow(false);
  krv::timeLine().rewind();
  std::vector<showframes::Frame> frames;
  showframes::Frame bottomUp(static_cast<size_t>(kWidth) * kHeight * 3);
  const size_t row = static_cast<size_t>(kWidth) * 3;
  for (float time : times) {
    krv::drawFrame(time);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    showframes::Frame& frame = frames.emplace_back(bottomUp.size());
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>((kHeight - 1 - y) * row), row,
                  frame.begin() + static_cast<ptrdiff_t>(y * row));
  }
  krv::releaseShow();
  krv::destroyShowDevice();
  surface.reset();
  resetGLBinding();
  resetRenderStateCache();
  return frames;
}

TEST_F(CaptureContentTest, TwoCapturesGiveTheSameFramesAsTheShowDraws) {
  // The fireworks coming in: the wide view and the inset slide into place
  // while the metaballs' view shrinks, so every frame differs from the one
  // before; the finale's scene starts loading in the background at 127.1 s,
  // and the capture awaits it.
  krv::CaptureOptions options;
  options.from = 127.0;
  options.to = 127.5;
  options.fps = 8.0;
  options.backgroundLoading = true;
  options.quiet = true;
  options.framesFolder = (folder_ / "a").string();
  ASSERT_EQ(krv::runCapture(options), krv::kCaptureOk);
  options.framesFolder = (folder_ / "b").string();
  ASSERT_EQ(krv::runCapture(options), krv::kCaptureOk);
  constexpr int kFrames = 4;
  std::vector<float> times;
  std::vector<showframes::Frame> captured;
  for (int k = 0; k < kFrames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    const std::string a = readAll(folder_ / "a" / name);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, readAll(folder_ / "b" / name)) << name;
    const showframes::Picture picture = showframes::decodePicture(folder_ / "a" / name);
    ASSERT_EQ(picture.width, 800) << name;
    ASSERT_EQ(picture.height, 600) << name;
    captured.push_back(picture.rgb);
    times.push_back(static_cast<float>(options.from + k / options.fps));
  }
  EXPECT_FALSE(fs::exists(folder_ / "a" / "frame_000004.png"));

  // Frame k is what the show's frame loop draws at from + k / fps.
  std::string error;
  const std::vector<showframes::Frame> drawn = framesOfTheFrameLoop(times, error);
  ASSERT_EQ(drawn.size(), size_t(kFrames)) << error;
  for (int k = 0; k < kFrames; ++k) {
    EXPECT_TRUE(captured[k] == drawn[k]) << "frame " << k << " differs from the show's at " << times[k] << " s";
    // A stretch in which a frame of another time, a flipped frame or an
    // empty one cannot pass: the frames move, and the night sky fills the
    // top of the wide view as it comes down.
    if (k > 0) {
      EXPECT_GT(showframes::difference(drawn[k], showframes::kWholeFrame, drawn[k - 1], showframes::kWholeFrame), 2.0)
          << k;
    }
  }
  const auto nightSky = [](const showframes::Rgb& p) { return p.b < 64 && p.b >= p.r + 8 && p.b >= p.g + 8; };
  EXPECT_GT(showframes::share(drawn[kFrames - 1], {0, 0, 800, 100}, nightSky), 0.5);
  EXPECT_LT(showframes::share(drawn[kFrames - 1], {0, 500, 800, 100}, nightSky), 0.5);
}

TEST_F(CaptureContentTest, Mp4HasTheLengthFramesAndSoundtrack) {
  if (run("command -v ffprobe").empty()) GTEST_FAIL() << "ffprobe is not installed (package ffmpeg)";
  // Across the switch from the stream to the module at 166.1 s.
  krv::CaptureOptions options;
  options.from = 165.0;
  options.to = 167.0;
  options.fps = 10.0;
  options.width = 320;
  options.height = 240;
  options.quiet = true;
  options.output = (folder_ / "show.mp4").string();
  ASSERT_EQ(krv::runCapture(options), krv::kCaptureOk);
  EXPECT_FALSE(fs::exists(options.output + ".soundtrack.wav"));

  const std::string probe = "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,width,height,"
                            "pix_fmt,nb_read_frames -show_entries format=duration -of default=noprint_wrappers=1 '" +
                            options.output + "'";
  const std::string info = run(probe);
  EXPECT_NE(info.find("codec_name=h264"), std::string::npos) << info;
  EXPECT_NE(info.find("width=320"), std::string::npos) << info;
  EXPECT_NE(info.find("height=240"), std::string::npos) << info;
  EXPECT_NE(info.find("pix_fmt=yuv420p"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=20"), std::string::npos) << info;
  EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
  const size_t at = info.find("duration=");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_NEAR(std::atof(info.c_str() + at + 9), 2.0, 0.1) << info;
}

// Stereo sound decoded by ffmpeg (its own decoders, not the show's) from the
// start of `file` for `seconds`, at 44100 Hz, as floats; `input` holds
// ffmpeg's options for reading the file.
std::vector<float> decodeWithFfmpeg(const std::string& input, const fs::path& file, double seconds) {
  const std::string command = "ffmpeg -v error -nostdin " + input + " -i '" + file.string() + "' -t " +
                              std::to_string(seconds) + " -f f32le -ac 2 -ar 44100 - 2>/dev/null";
  const std::string bytes = run(command);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// How alike `count` samples of the mix and of a witness are, whatever the
// gain between them: 1 for the same sound, near 0 for unrelated ones.
double likeness(const std::vector<int16_t>& mix, size_t mixFirst, const std::vector<float>& witness,
                size_t witnessFirst, size_t count) {
  double both = 0, mixPower = 0, witnessPower = 0;
  for (size_t i = 0; i < count; ++i) {
    const double m = mix[mixFirst + i], w = witness[witnessFirst + i];
    both += m * w;
    mixPower += m * m;
    witnessPower += w * w;
  }
  return mixPower > 0 && witnessPower > 0 ? both / std::sqrt(mixPower * witnessPower) : 0.0;
}

TEST_F(CaptureContentTest, SoundtrackSwitchesFromTheStreamToTheModule) {
  if (run("command -v ffmpeg").empty()) GTEST_FAIL() << "ffmpeg is not installed (package ffmpeg)";
  constexpr int kRate = 44100;
  constexpr size_t kSecond = 2 * kRate;  // samples of one second of stereo
  // The stream and the module, each from its start, as ffmpeg hears them.
  const std::vector<float> stream = decodeWithFfmpeg("", content_ / "demo" / "Windrose.mp3", 3.0);
  const std::vector<float> module =
      decodeWithFfmpeg("-f libopenmpt -sample_rate 44100", content_ / "demo" / "_WIND22.xm", 1.0);
  ASSERT_GE(stream.size(), 3 * kSecond);
  ASSERT_GE(module.size(), kSecond);

  // Show time 1 to 3 s with the module taking over at 2 s.
  std::vector<std::string> problems;
  const std::vector<int16_t> mix =
      krv::mixSoundtrack({krv::kShowStream, "demo\\_WIND22.xm", 2.0f}, 1.0, 3.0, kRate, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(mix.size(), 2 * kSecond);
  // Before the switch the stream, from where the show is in it.
  EXPECT_GT(likeness(mix, 0, stream, kSecond, kSecond), 0.98);
  // After it the module from its own start, and nothing of the stream.
  EXPECT_GT(likeness(mix, kSecond, module, 0, kSecond), 0.98);
  EXPECT_LT(std::abs(likeness(mix, kSecond, stream, 2 * kSecond, kSecond)), 0.3);
  // The switch falls on its sample: the tenth of a second on each side.
  constexpr size_t kTenth = kSecond / 10;
  EXPECT_GT(likeness(mix, kSecond - kTenth, stream, 2 * kSecond - kTenth, kTenth), 0.98);
  EXPECT_GT(likeness(mix, kSecond, module, 0, kTenth), 0.98);

  // Missing files leave silence and say so.
  problems.clear();
  const std::vector<int16_t> silent =
      krv::mixSoundtrack({"demo\\missing.mp3", "demo\\missing.xm", 0.5f}, 0.0, 1.0, kRate, problems);
  EXPECT_EQ(problems.size(), 2u);
  ASSERT_EQ(silent.size(), kSecond);
  EXPECT_EQ(std::count(silent.begin(), silent.end(), int16_t(0)), static_cast<ptrdiff_t>(silent.size()));
}

}  // namespace
