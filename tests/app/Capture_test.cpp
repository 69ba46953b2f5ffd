// The capture: its command line, its scaling, and (on the content the
// content build made) repeatable frames that match the show's own, an MP4
// with the right length and a soundtrack, and the offline soundtrack mix.

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Capture.h"
#include "app/FrameScaler.h"
#include "app/HeadlessShow.h"
#include "app/ShowScript.h"
#include "app/SoundtrackMix.h"
#include "app/VideoEncoder.h"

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

// The show's content, made by the content build; tests below skip without it.
class CaptureContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = KRV_SHOW_CONTENT_DIR;
    if (!fs::exists(content_ / "demo" / "mosquee.krv"))
      GTEST_SKIP() << "the show's content is not built in " << content_ << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content_);
    folder_ = fs::path(::testing::TempDir()) / ("capture_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }

  void TearDown() override {
    if (!previous_.empty()) fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The RGB pixels of a PNG, rows from the top.
  static std::vector<uint8_t> readPng(const fs::path& file, int& width, int& height) {
    FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, file.c_str());
    if (!bitmap) return {};
    width = static_cast<int>(FreeImage_GetWidth(bitmap));
    height = static_cast<int>(FreeImage_GetHeight(bitmap));
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        rgb[(static_cast<size_t>(y) * width + x) * 3] = row[x * 3 + FI_RGBA_RED];
        rgb[(static_cast<size_t>(y) * width + x) * 3 + 1] = row[x * 3 + FI_RGBA_GREEN];
        rgb[(static_cast<size_t>(y) * width + x) * 3 + 2] = row[x * 3 + FI_RGBA_BLUE];
      }
    }
    FreeImage_Unload(bitmap);
    return rgb;
  }

  // The output of a command, or empty.
  static std::string run(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      ::pclose(pipe);
    }
    return output;
  }

  fs::path content_, previous_, folder_;
};

TEST_F(CaptureContentTest, TwoCapturesGiveTheSameFramesAsTheShowDraws) {
  // Across the cubes scene's background load at 43.1 s, which is awaited.
  krv::CaptureOptions options;
  options.from = 42.9;
  options.to = 43.4;
  options.fps = 8.0;
  options.backgroundLoading = true;
  options.quiet = true;
  options.framesFolder = (folder_ / "a").string();
  ASSERT_EQ(krv::runCapture(options), krv::kCaptureOk);
  options.framesFolder = (folder_ / "b").string();
  ASSERT_EQ(krv::runCapture(options), krv::kCaptureOk);
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    const std::string a = readAll(folder_ / "a" / name);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, readAll(folder_ / "b" / name)) << name;
  }

  // Frame 2 shows 43.15 s: the same frame as the show draws there directly.
  int width = 0, height = 0;
  const std::vector<uint8_t> captured = readPng(folder_ / "a" / "frame_000002.png", width, height);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  std::string error;
  std::unique_ptr<krv::HeadlessShow> show = krv::HeadlessShow::open(true, &error);
  ASSERT_TRUE(show) << error;
  show->drawFrame(static_cast<float>(42.9 + 2.0 / 8.0));
  EXPECT_TRUE(show->readFrame() == captured);
}

TEST_F(CaptureContentTest, Mp4HasTheLengthFramesAndSoundtrack) {
  if (run("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed (package ffmpeg)";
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

TEST_F(CaptureContentTest, SoundtrackSwitchesFromTheStreamToTheModule) {
  std::vector<std::string> problems;
  krv::SoundtrackPlan plan{krv::kShowStream, "demo\\_WIND22.xm", 2.0f};
  constexpr int kRate = 44100;
  const std::vector<int16_t> mix = krv::mixSoundtrack(plan, 1.0, 3.0, kRate, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(mix.size(), static_cast<size_t>(2 * kRate) * 2);
  // Sound on both sides of the switch.
  const auto loudness = [](const std::vector<int16_t>& samples, size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += std::abs(samples[i]);
    return sum / static_cast<double>(count);
  };
  EXPECT_GT(loudness(mix, 0, kRate * 2), 50.0);
  EXPECT_GT(loudness(mix, kRate * 2, kRate * 2), 50.0);

  // Missing files leave silence and say so.
  problems.clear();
  const std::vector<int16_t> silent =
      krv::mixSoundtrack({"demo\\missing.mp3", "demo\\missing.xm", 0.5f}, 0.0, 1.0, kRate, problems);
  EXPECT_EQ(problems.size(), 2u);
  ASSERT_EQ(silent.size(), static_cast<size_t>(kRate) * 2);
  EXPECT_EQ(loudness(silent, 0, silent.size()), 0.0);
}

}  // namespace
