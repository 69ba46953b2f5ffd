// The loading music: thirty seconds of calm that loop while the show is
// prepared. Sung pads over a low drone, a slow bell, then a soft pulse and a
// reed tune that leads back to the start.

#include "content/Music.h"

namespace content {

namespace {

constexpr int kKick = 0;
constexpr int kShaker = 1;
constexpr int kSub = 2;
constexpr int kPadLow = 3;
constexpr int kPadMid = 4;
constexpr int kPadHigh = 5;
constexpr int kPluck = 6;
constexpr int kBell = 7;
constexpr int kReed = 8;
constexpr int kWind = 9;
constexpr int kChannels = 10;
constexpr int kBars = 12;
constexpr int kBpm = 96;  // 2.5 s a bar, 30 s a loop

}  // namespace

Song loadingSong() {
  Section s;
  s.name = "loading";
  s.bars = kBars;
  s.bpm = kBpm;
  s.chords = {"Am", "F", "C", "G", "Am", "F", "Dm", "E", "Am", "F", "G", "E"};
  s.parts.push_back(drum(kWind, Voice::Wind, once("x...............", kBars), 0, kLastBar, 30));
  s.parts.push_back(pad(kPadLow, Voice::AirPad, 0, 4, "h...............", 0, kLastBar, 40, 80));
  s.parts.push_back(pad(kPadMid, Voice::AirPad, 1, 4, "h...............", 0, kLastBar, 40, 176));
  s.parts.push_back(pad(kPadHigh, Voice::AirPad, 2, 4, "h...............", 0, kLastBar, 36, 128));
  s.parts.push_back(bass(kSub, Voice::SubBass, {"R..............."}, 2, 2, kLastBar, 46));
  s.parts.push_back(arpeggio(kBell, Voice::Bell, {"0...1...2...4..."}, 5, 0, kLastBar, 28, 150));
  s.parts.push_back(arpeggio(kPluck, Voice::Pluck, {"0.2.4.2.0.2.4.2."}, 4, 4, kLastBar, 30, 96));
  s.parts.push_back(drum(kKick, Voice::Kick, {"x.......x......."}, 4, kLastBar, 40));
  s.parts.push_back(drum(kShaker, Voice::Shaker, {"..g...o...g...o."}, 6, kLastBar, 56));
  s.parts.push_back(melody(kReed, Voice::Reed,
                           {
                               "E5 . . . . . . . C5 . . . D5 . E5 .",
                               "F5 . . . E5 . . . C5 . . . A4 . . .",
                               "B4 . . . . . D5 . . . G5 . . . F5 .",
                               "E5 . . . . . . . . . . . ^ . . .",
                           },
                           8, 44));
  Song song;
  song.name = "Windrose - loading";
  song.channels = kChannels;
  song.voices = {Voice::Kick, Voice::Shaker, Voice::SubBass, Voice::AirPad, Voice::Pluck,
                 Voice::Bell, Voice::Reed,   Voice::Wind};
  song.sections = {s};
  song.restartSection = 0;
  return song;
}

}  // namespace content
