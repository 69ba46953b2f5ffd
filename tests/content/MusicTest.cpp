// The modules and the soundtrack: our XM files load in libopenmpt with the
// intended length and loop where they should; the soundtrack's sections
// start at the show's part changes; tuning plays notes in tune; a short MP3
// decodes with mpg123 to the length that was encoded.

#include <gtest/gtest.h>

#include <mpg123.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "content/ModulePlayer.h"
#include "content/Mp3Encoder.h"
#include "content/Music.h"
#include "content/Score.h"
#include "content/Synth.h"
#include "content/XmWriter.h"

namespace {

using namespace content;

// Each module's length is measured twice, by libopenmpt on the written bytes and by the
// arrangement, and the order reported by orderAfterEnd must be the first order of the section the
// loop restarts at.
TEST(Music, LoopingModulesHaveTheirLengthAndLoop) {
  struct Case {
    const char* name;
    Song (*compose)();
    double seconds;      // one pass
    int restartSection;  // where the loop goes on
  };
  const Case cases[] = {
      {"loading", loadingSong, 30.0, 0},
      {"finale", finaleSong, kFinaleSeconds, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Arrangement a = arrange(c.compose());
    const Bytes bytes = writeXm(a.module);
    EXPECT_NEAR(moduleSeconds(bytes), c.seconds, 0.1);
    EXPECT_NEAR(a.length, c.seconds, 0.1);
    // at() throws if restartSection is past the sections, instead of reading out of range.
    EXPECT_EQ(orderAfterEnd(bytes, 1.0), a.sectionOrders.at(static_cast<size_t>(c.restartSection)));
  }
}

TEST(Music, SoundtrackSectionsStartWhereTheShowChangesParts) {
  const Arrangement a = arrange(soundtrackSong());
  // The arrangement may have more sections than there are listed starts; only the first ones are
  // compared.
  ASSERT_GE(a.sectionStarts.size(), kSoundtrackSectionStarts.size());
  for (size_t i = 0; i < kSoundtrackSectionStarts.size(); ++i)
    EXPECT_NEAR(a.sectionStarts[i], kSoundtrackSectionStarts[i], 0.002) << "section " << i;
  EXPECT_GE(a.length, kSoundtrackMinimumSeconds);
  // libopenmpt reckons positions at its own rate, so only roughly the same.
  const Bytes bytes = writeXm(a.module);
  EXPECT_GE(moduleSeconds(bytes), kSoundtrackMinimumSeconds);
  for (size_t i = 0; i < kSoundtrackSectionStarts.size(); ++i)
    EXPECT_NEAR(orderStartSeconds(bytes, a.sectionOrders[i]), kSoundtrackSectionStarts[i], 0.1) << "section " << i;
}

// fitSection chooses a tempo so that rows × speed ticks never overshoot the time; a filler of
// fillerSpeed ticks at fillerBpm, when present, makes up the rest exactly.
TEST(Music, FittedSectionsLastExactlyTheirLength) {
  struct Case {
    int rows;
    int speed;
    double seconds;
  };
  const Case cases[] = {{96, 6, 15.5}, {224, 6, 27.0}, {192, 6, 32.6}, {160, 6, 18.5}, {320, 6, 39.5}, {64, 3, 4.0}};
  for (const Case& c : cases) {
    const SectionTiming t = fitSection(c.rows, c.speed, c.seconds);
    EXPECT_NEAR(t.seconds, c.seconds, 0.001) << c.seconds;
    // A tick lasts 2.5/bpm s, so 96 rows of 6 ticks are 576 ticks; at 93 bpm they would take 576 ×
    // 2.5/93 ≈ 15.48 s, under 15.5.
    const double bars = c.rows * c.speed * tickSeconds(t.bpm);
    EXPECT_LE(bars, c.seconds) << c.seconds;
    if (t.fillerSpeed > 0) {
      EXPECT_NEAR(bars + t.fillerSpeed * tickSeconds(t.fillerBpm), c.seconds, 0.001);
    }
  }
  // Even at 255 bpm, the top of the XM tempo range, 16 × 6 ticks take 96 × 2.5/255 ≈ 0.94 s, so
  // 0.01 s cannot be met.
  EXPECT_THROW(fitSection(16, 6, 0.01), std::invalid_argument);
}

TEST(Music, ChordSymbols) {
  struct Case {
    const char* symbol;
    int root;
    int bass;
    std::vector<int> intervals;
  };
  // Roots and basses are pitch classes with C as 0, and intervals are semitones above the root; in
  // "Eb/D" the root stays E-flat (3) and only the bass becomes D (2).
  const Case cases[] = {
      {"C", 0, 0, {0, 4, 7}},         {"Am", 9, 9, {0, 3, 7}},         {"F#m7", 6, 6, {0, 3, 7, 10}},
      {"Bbmaj7", 10, 10, {0, 4, 7, 11}}, {"Eb/D", 3, 2, {0, 4, 7}},   {"Dsus4", 2, 2, {0, 5, 7}},
      {"G5", 7, 7, {0, 7}},           {"E7", 4, 4, {0, 4, 7, 10}},
  };
  for (const Case& c : cases) {
    const Chord chord = parseChord(c.symbol);
    EXPECT_EQ(chord.root, c.root) << c.symbol;
    EXPECT_EQ(chord.bass, c.bass) << c.symbol;
    EXPECT_EQ(chord.intervals, c.intervals) << c.symbol;
  }
  // Refused: an empty symbol, the letter H, an extension the parser does not take, and a slash
  // followed by something that is not a note.
  for (const char* bad : {"", "H", "Cmaj13", "C/X"}) EXPECT_THROW(parseChord(bad), std::invalid_argument) << bad;
}

TEST(Music, BadPartTextsAreRefused) {
  // Builds a song of one bar and one section on a C chord, with two channels and only the pluck
  // voice, so each call below tests a single part text.
  const auto songWith = [](Part p) {
    Section s;
    s.name = "test";
    s.bars = 1;
    s.chords = {"C"};
    s.parts = {std::move(p)};
    Song song;
    song.channels = 2;
    song.voices = {Voice::Pluck};
    song.sections = {s};
    return song;
  };
  EXPECT_THROW(arrange(songWith(melody(0, Voice::Pluck, {"C4 . ."}))), std::invalid_argument);
  EXPECT_THROW(arrange(songWith(melody(0, Voice::Pluck, {"Q4 . . . . . . . . . . . . . . ."}))), std::invalid_argument);
  EXPECT_THROW(arrange(songWith(drum(0, Voice::Pluck, {"x..."}))), std::invalid_argument);
  // Kick is not among song.voices.
  EXPECT_THROW(arrange(songWith(drum(0, Voice::Kick, {kRest}))), std::invalid_argument);  // not in the song
}

TEST(Music, TuningTable) {
  struct Case {
    float rate;
    int homeNote;
    int relativeNote;
    int finetune;
  };
  // XM tunes samples against 8363 Hz at middle C, with relativeNote in whole semitones and
  // finetune in 1/128 of a semitone: 44100/8363 is about 28.78 semitones up, so 29 less 0.216 ×
  // 128 ≈ 27.6, rounded to -28; twice 8363 Hz is an octave, 12 up, and a home note an octave
  // higher needs -12.
  const Case cases[] = {
      {8363.0f, kXmMiddleC, 0, 0},
      {16726.0f, kXmMiddleC, 12, 0},
      {8363.0f, kXmMiddleC + 12, -12, 0},
      {44100.0f, kXmMiddleC, 29, -28},
  };
  for (const Case& c : cases) {
    const Tuning t = tuningFor(c.rate, c.homeNote);
    EXPECT_EQ(t.relativeNote, c.relativeNote) << c.rate;
    EXPECT_EQ(t.finetune, c.finetune) << c.rate;
  }
}

// Counts upward zero crossings of the left channel to measure a pitch.
double measuredFrequency(const std::vector<float>& stereo, int rate, double from, double to) {
  // These are frame indices; the left channel sits at the even positions of the interleaved
  // buffer.
  const auto a = static_cast<size_t>(from * rate);
  const auto b = static_cast<size_t>(to * rate);
  size_t first = 0;
  size_t last = 0;
  int crossings = 0;
  // An upward crossing is a negative sample followed by one that is zero or more.
  for (size_t i = a + 1; i < b; ++i)
    if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  // crossings - 1 whole periods span last - first frames: 5 crossings 50 frames apart at 44100 Hz
  // give 4 × 44100 / 200 = 882 Hz; fewer than two crossings give 0.
  return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first) : 0.0;
}

TEST(Music, SamplesPlayInTuneAnOctaveUp) {
  // A 440 Hz sine recorded at 22050 Hz as A-4, played as A-5.
  constexpr float kRate = 22050.0f;
  constexpr float kA4 = 440.0f;
  // One second of sine at the sample's own rate.
  Signal sine(static_cast<size_t>(kRate));
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = std::sin(2.0f * std::numbers::pi_v<float> * kA4 * static_cast<float>(i) / kRate);
  const int a4 = xmNote(9, 4);
  XmModule m;
  m.channels = 2;
  // The sample keeps its 22050 Hz rate and a4 as its home note, so on a4 it plays at 440 Hz and
  // the cell below, twelve notes higher, doubles that.
  m.instruments = {singleSampleInstrument("sine", toXmSample(sine, {"sine", kRate, a4, 0, 0, 64, 128}))};
  XmPattern p(16, 2);
  // Instrument 1 is the first instrument, since XM counts instruments from 1.
  p.at(0, 0) = XmCell{static_cast<uint8_t>(a4 + 12), 1, 0, 0, 0};
  m.patterns = {p};
  m.order = {0};
  const auto rendered = renderModule(writeXm(m), kRenderRate);
  // Measured between 0.05 s and 0.45 s, within the one-second sample, to within 2 Hz of 880.
  EXPECT_NEAR(measuredFrequency(rendered.samples, kRenderRate, 0.05, 0.45), 2.0 * kA4, 2.0);
}

// Decodes an MP3 held in memory with mpg123; returns the frames (per channel).
size_t decodedFrames(const Bytes& mp3, long& rate, int& channels) {
  // mpg123_init is called on every decode.
  mpg123_init();
  int err = MPG123_OK;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) throw std::runtime_error("mpg123_new failed");
  // GAPLESS makes the decoder use the encoder's delay and padding, and QUIET keeps it from
  // printing messages.
  mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  // Feed mode: the whole MP3 is given at once, and reads go on until the decoder asks for more
  // input.
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  size_t bytes = 0;
  int encoding = 0;
  std::vector<unsigned char> out(1 << 16);
  for (;;) {
    size_t got = 0;
    const int r = mpg123_read(h, out.data(), out.size(), &got);
    bytes += got;
    // The rate and channel count become known only when NEW_FORMAT is reported; encoding is needed
    // for the bytes per sample below.
    if (r == MPG123_NEW_FORMAT) mpg123_getformat(h, &rate, &channels, &encoding);
    // Stops on NEED_MORE (input used up), DONE or any error; only OK and NEW_FORMAT keep reading.
    if (r == MPG123_NEED_MORE || r == MPG123_DONE || (r != MPG123_OK && r != MPG123_NEW_FORMAT)) break;
  }
  const int sampleBytes = mpg123_encsize(encoding);
  mpg123_delete(h);
  // Decoded bytes become frames by dividing by channels × bytes per sample; if no format was ever
  // reported, the result is 0.
  return channels > 0 && sampleBytes > 0 ? bytes / (static_cast<size_t>(channels) * static_cast<size_t>(sampleBytes)) : 0;
}

TEST(Music, ShortMp3DecodesToTheEncodedLength) {
  // The soundtrack's road (module, libopenmpt, LAME) on two bars, not the whole song.
  Section s;
  s.name = "short";
  s.bars = 2;
  s.bpm = 125;
  s.chords = {"Am", "F"};
  s.parts = {drum(0, Voice::Kick, {"x...x...x...x..."}), arpeggio(1, Voice::Pluck, {"0120012001200120"}, 4)};
  Song song;
  song.channels = 2;
  song.voices = {Voice::Kick, Voice::Pluck};
  song.sections = {s};
  const auto rendered = renderModule(writeXm(arrange(song).module), kRenderRate);
  const size_t frames = rendered.samples.size() / 2;
  // Two bars of kRowsPerBar rows at 6 ticks a row, each tick 2.5/125 = 0.02 s.
  ASSERT_NEAR(static_cast<double>(frames) / kRenderRate, 2 * kRowsPerBar * 6 * 2.5 / 125, 0.01);
  const Bytes mp3 = encodeMp3(rendered.samples, kRenderRate);
  const double seconds = static_cast<double>(frames) / kRenderRate;
  // bytes × 8 / seconds / 1000 is the average bit rate in kbit/s, compared with kMp3BitRate within
  // 10.
  EXPECT_NEAR(static_cast<double>(mp3.size()) * 8.0 / seconds / 1000.0, kMp3BitRate, 10.0);
  long rate = 0;
  int channels = 0;
  const size_t decoded = decodedFrames(mp3, rate, channels);
  EXPECT_EQ(rate, kRenderRate);
  EXPECT_EQ(channels, 2);
  // The info frame tells the decoder the encoder's delay and padding, so the
  // decoded stream is as long as what went in.
  EXPECT_EQ(decoded, frames);
}

TEST(XmWriter, ModuleReadsBackInLibopenmpt) {
  XmModule m;
  m.channels = 4;
  m.speed = 3;
  m.bpm = 150;
  Signal s(1000, 0.5f);
  m.instruments = {singleSampleInstrument("one", toXmSample(s, {"one", 8363.0f, kXmMiddleC, 0, 0, 64, 128}))};
  XmPattern p(32, 4);
  p.at(0, 0) = XmCell{kXmMiddleC, 1, kXmVolumeSet + 40, 0, 0};
  p.at(8, 1) = XmCell{kXmKeyOff, 0, 0, 0, 0};
  m.patterns = {p, XmPattern(8, 4)};
  // The order plays patterns 0, 1 and 0: 32 + 8 + 32 = 72 rows, and at 3 ticks of 2.5/150 s a row
  // lasts 0.05 s, 3.6 s in all.
  m.order = {0, 1, 0};
  // 72 rows at 3 ticks of 2.5 / 150 s.
  EXPECT_NEAR(moduleSeconds(writeXm(m)), 72 * 3 * 2.5 / 150, 0.01);

  XmModule odd = m;
  // A module of three channels must be refused.
  odd.channels = 3;
  EXPECT_THROW(writeXm(odd), std::invalid_argument);
  XmModule missing = m;
  // The order names pattern 2, but only patterns 0 and 1 exist.
  missing.order = {2};
  EXPECT_THROW(writeXm(missing), std::invalid_argument);
}

}  // namespace
