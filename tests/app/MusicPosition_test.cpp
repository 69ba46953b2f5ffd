// After the show starts at a show time, the music is there within one frame:
// the soundtrack stream before the finale, the finale's module, counted from
// its switch, after it. Measured through the sound library's own position,
// on SDL's dummy audio driver, with the show's own music files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/Music.h"
#include "app/MusicEvents.h"
#include "app/ShowScript.h"
#include "app/ShowSeek.h"
#include "show/TimeLine.h"
#include "sound/Sound.h"
#include "tests/sound/SoundTestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One frame at 60 Hz.
constexpr double kFrameMs = 1000.0 / 60.0;  // milliseconds
// The module the show switches to at the finale, as the script names it.
constexpr const char* kFinaleModule = "demo\\_WIND22.xm";
// The audio thread may take one device buffer of the music between the seek
// and the reading, which moves the position on by that buffer at once (the
// device asks for 1024 frames at a time, 23.2 ms at 44100 Hz). A reading may
// be late by that much; an offset of the seek itself is not forgiven beyond
// it, and most tries read the position before the thread moves it.
constexpr double kDeviceBufferMs = 1024.0 * 1000.0 / 44100.0;  // milliseconds
constexpr int kTries = 5;

struct Position {
  bool module = false;    // the module plays, not the stream
  double expected = 0.0;  // milliseconds
  double got = -1.0;      // milliseconds
  double slack = 0.0;     // milliseconds of wall time the reading came after the start
};

class MusicPosition : public ::testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    test::useDummyAudio();
    const fs::path content = KRV_SHOW_CONTENT_DIR;
    ASSERT_TRUE(fs::exists(content / "demo" / "Windrose.mp3"))
        << "the show's content is not built in " << content << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content);
  }
  void TearDown() override {
    timeLine().clear();
    closeSound();
    if (!previous_.empty()) fs::current_path(previous_);
  }

  // The music as the show starts it, with the finale's switch on the
  // timeline, started at `showTime`.
  static Position startAt(float showTime) {
    Position p;
    timeLine().clear();
    new EvtStartMusic(kSectionFinale, kFinaleModule);
    timeLine().rewind();
    EXPECT_TRUE(initSound());
    EXPECT_TRUE(startStream(kShowStream));
    startShowAt(showTime);
    const Clock::time_point started = Clock::now();
    p.module = musicStream() == SoundStreamHandle{};
    p.got = p.module ? FMUSIC_GetTime(musicModule()) : FSOUND_Stream_GetTime(musicStream());
    p.slack = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    p.expected = (p.module ? showTime - kSectionFinale : showTime) * 1000.0;
    stopModule();
    closeSound();
    return p;
  }

  fs::path previous_;
};

TEST_P(MusicPosition, IsWithinOneFrameOfTheStart) {
  const float showTime = GetParam();
  Position p;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    p = startAt(showTime);
    if (p.got >= p.expected - kFrameMs && p.got <= p.expected + kFrameMs + p.slack) break;
  }
  EXPECT_EQ(p.module, showTime >= kSectionFinale) << "the music the show plays at " << showTime << " s";
  EXPECT_GE(p.got, p.expected - kFrameMs) << "at " << showTime << " s";
  EXPECT_LE(p.got, p.expected + kFrameMs + p.slack + kDeviceBufferMs) << "at " << showTime << " s";
}

INSTANTIATE_TEST_SUITE_P(ShowTimes, MusicPosition,
                         ::testing::Values(0.5f, kSectionShadows, 60.0f, kSectionFireworks, kSectionFinale - 0.05f,
                                           kSectionFinale, kSectionFinale + 0.05f, 200.0f, 245.0f),
                         [](const auto& info) { return "At" + std::to_string(int(info.param * 100.0f)); });

}  // namespace
}  // namespace krv
