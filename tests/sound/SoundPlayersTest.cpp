// The pieces under the sound library's entry points: error texts, file
// names, the module player and the MP3 stream player, without an audio
// device.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound/ModulePlayer.h"
#include "sound/SoundErrors.h"
#include "sound/StreamPlayer.h"
#include "tests/sound/SoundTestFiles.h"

namespace krv::sound {
namespace {

using test::ScratchDir;

// The output rate of every render and stream open, so one second of output is 44100 frames.
constexpr int kRate = 44100;  // Hz

// Codes outside the table, negative or huge, all fall back to "Unknown error".
TEST(SoundErrorText, GivesTheTextOfEachCodeAndUnknownErrorOutsideTheTable) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
      {2, "This command failed because FSOUND_Init was not called"},
      {3, "Error initializing output device."},
      {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo "
          "output)"},
      {9, "File not found"},
      {12, "Not enough memory "},
      {14, "An invalid parameter was passed to this function"},
      {19, "Required Mediaplayer codec is not installed"},
      {20, "Unknown error"},
      {21, "Unknown error"},
      {-1, "Unknown error"},
      {1 << 30, "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(soundErrorText(c.code), c.text) << "code " << c.code;
  // Every code from kNoError to kCodecMissing, the ones absent from the table too, must have a
  // text of its own.
  for (int code = kNoError; code <= kCodecMissing; ++code) {
    EXPECT_STRNE(soundErrorText(code), "Unknown error") << "code " << code;
  }
}

// Root mean square of one side (0 left, 1 right) of interleaved stereo.
double rms(const std::vector<float>& stereo, int side) {
  // Dividing by 2 ignores a trailing odd sample, and no frames gives 0 rather than a division by
  // zero; for {0.5, 0, -0.5, 0} the left side gives 0.5 and the right 0.
  double sum = 0.0;
  const size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) sum += double(stereo[i * 2 + side]) * stereo[i * 2 + side];
  return frames == 0 ? 0.0 : std::sqrt(sum / frames);
}

class ModulePlayerTest : public ::testing::Test {
 protected:
  // Each call rewrites song.xm and loads a fresh player; on failure the error text is reported and
  // nullptr goes back for the caller's ASSERT.
  std::unique_ptr<ModulePlayer> load(const test::TestXm& options = {}) {
    const std::string path = dir.file("song.xm");
    test::writeFile(path, test::makeTestXm(options));
    SoundError error = kNoError;
    auto module = ModulePlayer::load(path, error);
    EXPECT_NE(module, nullptr) << soundErrorText(error);
    return module;
  }

  // The module's next `frames` frames, mixed into silence.
  static std::vector<float> render(ModulePlayer& module, int frames) {
    // Two floats a frame, left then right, zeroed so that a player adding nothing leaves exact
    // silence.
    std::vector<float> mix(static_cast<size_t>(frames) * 2, 0.0f);
    std::vector<float> scratch(mix.size());
    module.mixInto(mix.data(), scratch.data(), frames, kRate);
    return mix;
  }

  ScratchDir dir;
};

// A folder counts as not found, while readable files without a module header count as an unknown
// format.
TEST_F(ModulePlayerTest, ReportsWhyAFileCannotBeLoaded) {
  test::writeFile(dir.file("text.xm"), std::string("this is no module, only some text\n"));
  test::writeFile(dir.file("empty.xm"), std::string());
  const struct {
    std::string path;
    SoundError error;
  } cases[] = {
      {dir.file("missing.xm"), kFileNotFound},
      {dir.path().string(), kFileNotFound},  // a folder
      {dir.file("text.xm"), kUnknownFileFormat},
      {dir.file("empty.xm"), kUnknownFileFormat},
  };
  for (const auto& c : cases) {
    SoundError error = kNoError;
    EXPECT_EQ(ModulePlayer::load(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// Every prefix from 0 bytes to one short of the whole: loading either fails with one of the two
// errors or gives a player that must mix 512 frames without harm.
TEST_F(ModulePlayerTest, SurvivesEveryTruncationOfAModule) {
  const std::vector<unsigned char> whole = test::makeTestXm();
  const std::string path = dir.file("cut.xm");
  for (size_t size = 0; size < whole.size(); ++size) {
    test::writeFile(path, std::vector<unsigned char>(whole.begin(), whole.begin() + size));
    SoundError error = kNoError;
    auto module = ModulePlayer::load(path, error);
    if (module == nullptr) {
      EXPECT_TRUE(error == kUnknownFileFormat || error == kFileLoadFailed) << size << " " << error;
    } else {
      module->play();
      render(*module, 512);
    }
  }
}

TEST_F(ModulePlayerTest, AnXmModuleIsOfTypeXmAndSilentUntilPlayed) {
  auto module = load();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->type(), kModuleTypeXm);
  EXPECT_EQ(module->masterVolume(), ModulePlayer::kMaxVolume);
  EXPECT_FALSE(module->playing());
  // Exactly 0.0: a player that is not playing must leave the zeroed buffer untouched.
  EXPECT_EQ(rms(render(*module, 4096), 0), 0.0);
  module->play();
  EXPECT_GT(rms(render(*module, 4096), 0), 0.01);
  module->stop();
  EXPECT_EQ(rms(render(*module, 4096), 0), 0.0);
}

TEST_F(ModulePlayerTest, MasterVolumeScalesTheOutputLinearly) {
  // 255 comes first so the reference exists before the others are compared; each gets a fresh
  // module, and at 128 the level must be 128 / 255, about 0.502, of it within 0.01.
  const int volumes[] = {255, 128, 64, 0};
  double reference = 0.0;
  for (const int volume : volumes) {
    auto module = load();
    ASSERT_NE(module, nullptr);
    module->setMasterVolume(volume);
    module->play();
    const double level = rms(render(*module, 8192), 0);
    if (volume == 255) {
      reference = level;
      ASSERT_GT(reference, 0.01);
    }
    EXPECT_NEAR(level / reference, volume / 255.0, 0.01) << "volume " << volume;
  }
}

// Sample panning 0 puts the note hard left; the right-to-left level ratio shows how far separation
// pulls it to the middle, from under 0.05 at 1 to equal sides at 0.
TEST_F(ModulePlayerTest, PanSeparationNarrowsTheStereoPicture) {
  test::TestXm hardLeft;
  hardLeft.samplePanning = 0;
  const struct {
    float separation;
    double minRightToLeft;
    double maxRightToLeft;
  } cases[] = {
      {1.0f, 0.0, 0.05},    // the module's own hard-left panning
      {0.85f, 0.02, 0.5},   // a little of it reaches the right
      {0.0f, 0.99, 1.01},   // mono
  };
  for (const auto& c : cases) {
    auto module = load(hardLeft);
    ASSERT_NE(module, nullptr);
    module->setPanSeparation(c.separation);
    EXPECT_FLOAT_EQ(module->panSeparation(), c.separation);
    module->play();
    const std::vector<float> out = render(*module, 8192);
    ASSERT_GT(rms(out, 0), 0.01);
    const double ratio = rms(out, 1) / rms(out, 0);
    EXPECT_GE(ratio, c.minRightToLeft) << "separation " << c.separation;
    EXPECT_LE(ratio, c.maxRightToLeft) << "separation " << c.separation;
  }
}

// Four rows at 120 ms make 480 ms, so three seconds of rendering pass the song's end several
// times; it must still play and be audible.
TEST_F(ModulePlayerTest, LoopsPastTheEndOfTheSong) {
  test::TestXm shortSong;
  shortSong.rows = 4;  // about half a second
  auto module = load(shortSong);
  ASSERT_NE(module, nullptr);
  module->play();
  for (int second = 0; second < 3; ++second) render(*module, kRate);
  EXPECT_TRUE(module->playing());
  EXPECT_GT(rms(render(*module, 4096), 0), 0.01);
}

// Every frame of a stream, read in blocks of `block` frames.
std::vector<float> readAll(StreamPlayer& stream, int block = 1000) {
  // The loop stops at the first short read, so a stream whose length is an exact multiple of
  // `block` ends with a read of 0; `got * 2` floats are kept since each frame is a left and right
  // pair.
  std::vector<float> all;
  std::vector<float> buffer(static_cast<size_t>(block) * 2);
  for (;;) {
    const int got = stream.read(buffer.data(), block);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got * 2);
    if (got < block) break;
  }
  return all;
}

// song.mp3 holds XM bytes, so the player judges the content, not the name, and rejects it as an
// unknown format.
TEST(StreamPlayer, ReportsWhyAFileCannotBeOpened) {
  ScratchDir dir;
  test::writeFile(dir.file("text.mp3"), std::string("no MP3 here, just a line of text\n"));
  test::writeFile(dir.file("empty.mp3"), std::string());
  test::writeFile(dir.file("song.mp3"), test::makeTestXm());
  const struct {
    std::string path;
    SoundError error;
  } cases[] = {
      {dir.file("missing.mp3"), kFileNotFound},
      {dir.path().string(), kFileNotFound},
      {dir.file("text.mp3"), kUnknownFileFormat},
      {dir.file("empty.mp3"), kUnknownFileFormat},
      {dir.file("song.mp3"), kUnknownFileFormat},
  };
  for (const auto& c : cases) {
    SoundError error = kNoError;
    EXPECT_EQ(StreamPlayer::open(c.path, kRate, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// Whatever the source rate or channel count, the output is stereo at 44100 Hz and within 0.03 s of
// 0.5 s, so a 22050 Hz file gives about 22050 frames; the sine of amplitude 8000 of 32768 has an
// RMS near 0.17, above the 0.1 floor.
TEST(StreamPlayer, DecodesEveryFormatToStereoAtTheOutputRate) {
  ScratchDir dir;
  const struct {
    int sampleRate;
    int channels;
  } cases[] = {{44100, 2}, {44100, 1}, {22050, 1}, {48000, 2}, {32000, 2}};
  constexpr float kSeconds = 0.5f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.channels << " channels");
    const std::string path = dir.file("tone.mp3");
    test::TestMp3 options;
    options.seconds = kSeconds;
    options.sampleRate = c.sampleRate;
    options.channels = c.channels;
    test::writeFile(path, test::makeTestMp3(options));
    SoundError error = kNoError;
    auto stream = StreamPlayer::open(path, kRate, error);
    ASSERT_NE(stream, nullptr) << soundErrorText(error);
    const std::vector<float> all = readAll(*stream);
    EXPECT_TRUE(stream->finished());
    const double frames = all.size() / 2.0;
    EXPECT_NEAR(frames / kRate, kSeconds, 0.03);
    EXPECT_GT(rms(all, 0), 0.1);
    // makeTestMp3 gives both channels the same samples, and mono must reach both sides, so the
    // levels match.
    EXPECT_NEAR(rms(all, 1), rms(all, 0), 0.01);
  }
}

// Reads in 777-frame and then 4096-frame blocks must give the same total, and after the end a read
// returns 0 until rewind clears finished.
TEST(StreamPlayer, EndsOnceAndPlaysAgainAfterARewind) {
  ScratchDir dir;
  const std::string path = dir.file("tone.mp3");
  test::writeFile(path, test::makeTestMp3());
  SoundError error = kNoError;
  auto stream = StreamPlayer::open(path, kRate, error);
  ASSERT_NE(stream, nullptr);
  const size_t first = readAll(*stream, 777).size();
  ASSERT_GT(first, 0u);
  std::vector<float> buffer(200);
  EXPECT_EQ(stream->read(buffer.data(), 100), 0);  // still at its end
  stream->rewind();
  EXPECT_FALSE(stream->finished());
  EXPECT_EQ(readAll(*stream, 4096).size(), first);
}

TEST(StreamPlayer, ATruncatedFileEndsEarlyWithoutHarm) {
  ScratchDir dir;
  const std::vector<unsigned char> whole = test::makeTestMp3();
  const std::string path = dir.file("cut.mp3");
  // Prefixes every 97 bytes: open may fail, but when it succeeds reading must still come to an
  // end.
  for (size_t size = 0; size < whole.size(); size += 97) {
    test::writeFile(path, std::vector<unsigned char>(whole.begin(), whole.begin() + size));
    SoundError error = kNoError;
    auto stream = StreamPlayer::open(path, kRate, error);
    if (stream != nullptr) readAll(*stream);
  }
}

}  // namespace
}  // namespace krv::sound
