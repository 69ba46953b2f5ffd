// The mixer on its own: channels, pan, module settings and the end callback,
// driven by calling render() the way the audio thread does.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sound/Mixer.h"
#include "tests/sound/SoundTestFiles.h"

namespace krv::sound {
namespace {

constexpr int kRate = 44100;  // Hz
// A block is 1024 stereo frames, so a render fills 2048 interleaved floats.
constexpr int kBlock = 1024;  // frames, what the device asks for at a time

// The latest end-callback call, kept in a global because the callback gets only userData, not a
// pointer to the test. SetUp resets it.
struct EndLog {
  int calls = 0;
  SoundStreamHandle lastStream{};
  bool nameGiven = false;
  int userData = 0;
};
EndLog endLog;

bool countEnd(SoundStreamHandle stream, void* buffer, int /*length*/, int userData) {
  ++endLog.calls;
  endLog.lastStream = stream;
  // Stream endings pass no buffer, so nameGiven records whether one came.
  endLog.nameGiven = buffer != nullptr;
  endLog.userData = userData;
  return true;
}

// The callback signature carries no mixer, so the test sets this pointer before the stream can
// end.
Mixer* closingMixer = nullptr;
bool closeOwnStream(SoundStreamHandle stream, void*, int, int) {
  ++endLog.calls;
  EXPECT_EQ(closingMixer->closeStream(stream), kNoError);
  return true;
}

class MixerTest : public ::testing::Test {
 protected:
  // Four channels at 44100 Hz, plus a 0.2-second test tone and a test module written into a
  // scratch directory for each test.
  void SetUp() override {
    endLog = {};
    mixer.start(kRate, 4);
    test::TestMp3 tone;
    tone.seconds = 0.2f;
    test::writeFile(dir.file("tone.mp3"), test::makeTestMp3(tone));
    test::writeFile(dir.file("song.xm"), test::makeTestXm());
  }

  SoundStreamHandle openStream() {
    SoundError error = kNoError;
    auto player = StreamPlayer::open(dir.file("tone.mp3"), kRate, error);
    EXPECT_NE(player, nullptr) << soundErrorText(error);
    return mixer.addStream(std::move(player));
  }

  SoundModuleHandle loadModule() {
    SoundError error = kNoError;
    auto player = ModulePlayer::load(dir.file("song.xm"), error);
    EXPECT_NE(player, nullptr) << soundErrorText(error);
    return mixer.addModule(std::move(player));
  }

  // Renders `seconds` of output in device-sized blocks.
  std::vector<float> run(float seconds) {
    std::vector<float> all;
    std::vector<float> block(kBlock * 2);
    for (int done = 0; done < seconds * kRate; done += kBlock) {
      mixer.render(block.data(), kBlock);
      all.insert(all.end(), block.begin(), block.end());
    }
    return all;
  }

  test::ScratchDir dir;
  Mixer mixer;
};

// side 0 is left and 1 is right. The sum is divided by the frame count (half the floats), and
// empty input gives 0 instead of dividing by zero.
double rms(const std::vector<float>& stereo, int side) {
  double sum = 0.0;
  for (size_t i = side; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
  return stereo.empty() ? 0.0 : std::sqrt(sum / (stereo.size() / 2));
}

// The 0.2 s tone ends within a 1 s run, so the callback fires once with userData 7. The freed
// channel then refuses setPan, and replaying the same stream takes channel 0 again and ends again.
TEST_F(MixerTest, EndCallbackFiresOnceEachTimeAStreamPlaysToItsEnd) {
  const SoundStreamHandle stream = openStream();
  ASSERT_EQ(mixer.setEndCallback(stream, countEnd, 7), kNoError);
  SoundError error = kNoError;
  const int channel = mixer.playStream(kAnyFreeChannel, stream, error);
  ASSERT_EQ(channel, 0);
  EXPECT_TRUE(mixer.streamPlaying(stream));
  const std::vector<float> out = run(1.0f);
  EXPECT_GT(rms(out, 0), 0.05);
  EXPECT_EQ(endLog.calls, 1);
  EXPECT_EQ(endLog.lastStream, stream);
  EXPECT_FALSE(endLog.nameGiven);
  EXPECT_EQ(endLog.userData, 7);
  EXPECT_FALSE(mixer.streamPlaying(stream));
  // Its channel is free again, and playing it again ends again.
  EXPECT_EQ(mixer.setPan(channel, kStereoPan), kInvalidParameter);
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, stream, error), 0);
  run(1.0f);
  EXPECT_EQ(endLog.calls, 2);
}

TEST_F(MixerTest, AStreamClosedBeforeItsEndGetsNoEndCallback) {
  const SoundStreamHandle stream = openStream();
  mixer.setEndCallback(stream, countEnd, 0);
  SoundError error = kNoError;
  mixer.playStream(kAnyFreeChannel, stream, error);
  run(0.05f);
  // Closed at about 0.05 s, before the tone's 0.2 s end, so no callback follows and the handle is
  // stale afterwards.
  EXPECT_EQ(mixer.closeStream(stream), kNoError);
  run(1.0f);
  EXPECT_EQ(endLog.calls, 0);
  EXPECT_EQ(mixer.closeStream(stream), kInvalidParameter);
}

// The callback closes its own stream from inside render; the handle is stale afterwards, so
// setEndCallback on it is refused.
TEST_F(MixerTest, AnEndCallbackMayCloseItsOwnStream) {
  closingMixer = &mixer;
  const SoundStreamHandle stream = openStream();
  mixer.setEndCallback(stream, closeOwnStream, 0);
  SoundError error = kNoError;
  mixer.playStream(kAnyFreeChannel, stream, error);
  run(1.0f);
  EXPECT_EQ(endLog.calls, 1);
  EXPECT_EQ(mixer.setEndCallback(stream, countEnd, 0), kInvalidParameter);
}

TEST_F(MixerTest, ChannelsAreHandedOutUntilNoneIsFree) {
  // Restarting with two channels leaves a third stream no free channel: it gets -1 with
  // kChannelAllocFailed, while naming channel 1 takes it over from b.
  mixer.start(kRate, 2);
  const SoundStreamHandle a = openStream();
  const SoundStreamHandle b = openStream();
  const SoundStreamHandle c = openStream();
  SoundError error = kNoError;
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, a, error), 0);
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, b, error), 1);
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, c, error), -1);
  EXPECT_EQ(error, kChannelAllocFailed);
  // Asking for a channel by number takes it from the stream on it.
  EXPECT_EQ(mixer.playStream(1, c, error), 1);
  EXPECT_FALSE(mixer.streamPlaying(b));
  EXPECT_TRUE(mixer.streamPlaying(c));
  // Closing a stream frees its channel.
  EXPECT_EQ(mixer.closeStream(a), kNoError);
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, b, error), 0);
}

TEST_F(MixerTest, RefusesBadArguments) {
  const SoundStreamHandle stream = openStream();
  const SoundModuleHandle module = loadModule();
  SoundError error = kNoError;
  const int channel = mixer.playStream(kAnyFreeChannel, stream, error);
  const SoundStreamHandle noStream{};
  const SoundModuleHandle noModule{};
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // With four channels, -2 and 4 are outside the channel numbers, and a default-made handle is
  // refused.
  EXPECT_EQ(mixer.playStream(-2, stream, error), -1);
  EXPECT_EQ(mixer.playStream(4, stream, error), -1);
  EXPECT_EQ(mixer.playStream(kAnyFreeChannel, noStream, error), -1);
  EXPECT_EQ(error, kInvalidParameter);
  EXPECT_EQ(mixer.setPan(channel, -2), kInvalidParameter);
  EXPECT_EQ(mixer.setPan(channel, 256), kInvalidParameter);
  EXPECT_EQ(mixer.setPan(-1, 128), kInvalidParameter);
  EXPECT_EQ(mixer.setPan(99, 128), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleVolume(module, -1), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleVolume(module, 256), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleVolume(noModule, 100), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleSeparation(module, -0.1f), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleSeparation(module, 1.5f), kInvalidParameter);
  EXPECT_EQ(mixer.setModuleSeparation(module, nan), kInvalidParameter);
  EXPECT_EQ(mixer.moduleType(noModule), kModuleTypeNone);
  EXPECT_EQ(mixer.moduleVolume(noModule), -1);
  // Nothing above changed what was set before.
  EXPECT_EQ(mixer.moduleVolume(module), 255);
  EXPECT_FLOAT_EQ(mixer.moduleSeparation(module), 1.0f);
}

// Gains are relative to the left RMS with the default pan. 128 and kStereoPan keep both sides
// full, 0 and 255 silence one side, and 64 keeps the left full and halves the right rather than
// splitting the power.
TEST_F(MixerTest, PanBalancesAStreamBetweenTheSides) {
  const struct {
    int pan;
    double leftGain;
    double rightGain;
  } cases[] = {
      {kStereoPan, 1.0, 1.0}, {128, 1.0, 1.0}, {0, 1.0, 0.0}, {255, 0.0, 1.0}, {64, 1.0, 0.5},
  };
  const SoundStreamHandle stream = openStream();
  SoundError error = kNoError;
  const int channel = mixer.playStream(kAnyFreeChannel, stream, error);
  const double reference = rms(run(0.1f), 0);
  ASSERT_GT(reference, 0.05);
  for (const auto& c : cases) {
    // Replaying on the same channel restarts from the beginning, so each 0.1 s case hears the same
    // part of the 0.2 s tone as the reference.
    mixer.playStream(channel, stream, error);  // from the start again
    ASSERT_EQ(mixer.setPan(channel, c.pan), kNoError);
    const std::vector<float> out = run(0.1f);
    EXPECT_NEAR(rms(out, 0) / reference, c.leftGain, 0.02) << "pan " << c.pan;
    EXPECT_NEAR(rms(out, 1) / reference, c.rightGain, 0.02) << "pan " << c.pan;
  }
}

TEST_F(MixerTest, MixesModulesAndStreamsTogetherWithinFullScale) {
  const SoundModuleHandle module = loadModule();
  EXPECT_EQ(mixer.moduleType(module), kModuleTypeXm);
  EXPECT_EQ(mixer.playModule(module), kNoError);
  const double moduleAlone = rms(run(0.1f), 0);
  EXPECT_GT(moduleAlone, 0.01);
  const SoundStreamHandle stream = openStream();
  SoundError error = kNoError;
  mixer.playStream(kAnyFreeChannel, stream, error);
  const std::vector<float> both = run(0.1f);
  EXPECT_GT(rms(both, 0), moduleAlone);
  // Stream plus module must be louder than the module alone, yet no sample may pass full scale
  // 1.0.
  for (const float sample : both) ASSERT_LE(std::fabs(sample), 1.0f);
  // A freed module is gone; the stream plays on.
  EXPECT_EQ(mixer.freeModule(module), kNoError);
  EXPECT_EQ(mixer.playModule(module), kInvalidParameter);
  EXPECT_TRUE(mixer.streamPlaying(stream));
}

TEST_F(MixerTest, ClearLeavesEveryHandleStaleForGood) {
  const SoundModuleHandle module = loadModule();
  const SoundStreamHandle stream = openStream();
  mixer.clear();
  mixer.start(kRate, 4);
  const SoundModuleHandle newModule = loadModule();
  const SoundStreamHandle newStream = openStream();
  // After clear and a restart, new handles differ from the old ones, so an old handle never refers
  // to a new object.
  EXPECT_NE(static_cast<unsigned>(newModule), static_cast<unsigned>(module));
  EXPECT_NE(static_cast<unsigned>(newStream), static_cast<unsigned>(stream));
  EXPECT_EQ(mixer.stopModule(module), kInvalidParameter);
  EXPECT_EQ(mixer.closeStream(stream), kInvalidParameter);
  EXPECT_EQ(mixer.playModule(newModule), kNoError);
}

}  // namespace
}  // namespace krv::sound
