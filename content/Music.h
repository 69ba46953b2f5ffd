#pragma once
// The show's music: the loading module, the finale module and the module the
// soundtrack is rendered from, with the small helpers they are written with.

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "content/Score.h"

namespace content {

// Show times (seconds) at which the soundtrack's sections start, so the music
// changes where the pictures change; the last is where the finale module
// takes over from the stream.
constexpr std::array<double, 7> kSoundtrackSectionStarts = {0.0, 15.5, 42.5, 75.1, 93.6, 126.6, 166.1};
constexpr double kSoundtrackMinimumSeconds = 170.0;
// Length of one pass of the finale module: the finale lasts 75 s before the
// end picture.
constexpr double kFinaleSeconds = 75.0;

Song loadingSong();
Song finaleSong();
Song soundtrackSong();

// Part helpers: a part on 'channel' playing 'voice' from 'bars' over bars
// first..last of its section.
Part drum(int channel, Voice voice, std::vector<std::string> bars, int first = 0, int last = kLastBar, int volume = 64);
Part bass(int channel, Voice voice, std::vector<std::string> bars, int octave, int first = 0, int last = kLastBar,
          int volume = 64);
Part arpeggio(int channel, Voice voice, std::vector<std::string> bars, int octave, int first = 0, int last = kLastBar,
              int volume = 64, int pan = -1);
Part pad(int channel, Voice voice, int tone, int octave, std::string rhythm, int first = 0, int last = kLastBar,
         int volume = 64, int pan = -1);
Part melody(int channel, Voice voice, std::vector<std::string> bars, int first = 0, int volume = 64, int pan = -1);

// 'count' bars that play 'text' at the listed bars and rest at the others.
std::vector<std::string> atBars(std::initializer_list<int> bars, const std::string& text, int count);
// 'count' bars: 'text' in the first, rests after (for one long held note).
std::vector<std::string> once(const std::string& text, int count);

// The channels of the band that the soundtrack and the finale share; each
// composition adds its own channels after kWind.
namespace band {
constexpr int kKick = 0;
constexpr int kSnare = 1;
constexpr int kHat = 2;
constexpr int kOpenHat = 3;
constexpr int kCrash = 4;
constexpr int kBass = 5;
constexpr int kPadLow = 6;
constexpr int kPadMid = 7;
constexpr int kPadHigh = 8;
constexpr int kArp = 9;
constexpr int kLead = 10;
constexpr int kBell = 11;
constexpr int kWind = 12;
}  // namespace band

// A bar of rests, for any part kind but melodies.
constexpr const char* kRest = "................";
// A melody bar of rests.
constexpr const char* kMelodyRest = ". . . . . . . . . . . . . . . .";

}  // namespace content
