// The finale music: seventy-five seconds in D major that play under the
// closing scene, from a quiet start to a full ending whose last stab falls
// with the white flash (74.75 s), then loop from the groove.

#include "content/Music.h"

namespace content {

namespace {

using namespace band;
constexpr int kChannels = 14;
// At four beats a bar, 60 / 128 × 4 = 1.875 s a bar.
constexpr int kBpm = 128;  // 1.875 s a bar: 40 bars make the 75 s of the finale

// Eight melody bars, each with sixteen space-separated steps. Placed at bar 0 of an 8-bar section,
// melody() derives last = 0 + 8 - 1 = 7, so the theme fills its section exactly.
const std::vector<std::string> kTheme = {
    "F#5 . . . A5 . . . D6 . . . A5 . F#5 .",
    "E5 . . . . . C#5 . E5 . . . A5 . . .",
    "D5 . . . F#5 . . . B5 . . . A5 . F#5 .",
    "G5 . . . . . . . B4 . . . D5 . E5 .",
    "F#5 . . . A5 . . . D6 . . . E6 . F#6 .",
    "E6 . . . . . C#6 . A5 . . . E5 . . .",
    "F#5 . . . D5 . . . B4 . . . D5 . F#5 .",
    "G5 . . . . . . . . . . . ^ . . .",
};

// Sets only the name, bar count, the shared kBpm and the chords; the caller adds parts afterwards.
Section section(const char* name, int bars, std::vector<std::string> chords) {
  Section s;
  s.name = name;
  s.bars = bars;
  s.bpm = kBpm;
  s.chords = std::move(chords);
  return s;
}

// Three held pads on tones 0, 1 and 2 at octave 4 over the whole section, all at one volume; only
// the high pad gets a pan, 128.
void pads(Section& s, int volume) {
  s.parts.push_back(pad(kPadLow, Voice::WarmPadA, 0, 4, "h...............", 0, kLastBar, volume));
  s.parts.push_back(pad(kPadMid, Voice::WarmPadB, 1, 4, "h...............", 0, kLastBar, volume));
  s.parts.push_back(pad(kPadHigh, Voice::AirPad, 2, 4, "h...............", 0, kLastBar, volume, 128));
}

// The drums and driving bass shared by the groove and both theme sections, each a one-bar pattern
// over the whole section at the default volume of 64.
void beat(Section& s) {
  s.parts.push_back(drum(kKick, Voice::Kick, {"x...x...x...x..."}));
  s.parts.push_back(drum(kSnare, Voice::Clap, {"....x.......x..."}));
  s.parts.push_back(drum(kHat, Voice::ClosedHat, {"xgxgxgxgxgxgxgxg"}));
  s.parts.push_back(drum(kOpenHat, Voice::OpenHat, {"..x...x...x...x."}));
  s.parts.push_back(bass(kBass, Voice::Bass, {"R.RR.RR.R.RR.R5."}, 2));
}

}  // namespace

Song finaleSong() {
  const std::vector<std::string> progression = {"D", "A", "Bm", "G"};

  Section intro = section("intro", 4, progression);
  // once() puts the wind hit in bar 0 and rests in bars 1–3, so the wind sounds once, at the
  // start.
  intro.parts.push_back(drum(kWind, Voice::Wind, once("x...............", 4), 0, kLastBar, 30));
  pads(intro, 34);
  intro.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0.2.4.2.0.2.4.2.", "0.2.4.2.0.2.4.2.", "0.2.4.2.0.2.4.2.",
                                                      "0242024202420242"},
                                 4, 0, kLastBar, 32, 90));
  // A snare roll on bar 3 only (first = last = 3), the intro's last bar, leading into the groove.
  intro.parts.push_back(drum(kSnare, Voice::Snare, {"..g.g.g.o.o.xxXX"}, 3, 3, 48));

  Section groove = section("groove", 8, progression);
  groove.parts.push_back(drum(kCrash, Voice::Crash, once("X...............", 8)));
  beat(groove);
  pads(groove, 34);
  groove.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0242135302421353"}, 4, 0, kLastBar, 34, 90));

  Section themeA = section("theme", 8, progression);
  themeA.parts.push_back(drum(kCrash, Voice::Crash, once("X...............", 8)));
  beat(themeA);
  pads(themeA, 36);
  themeA.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0242135302421353"}, 4, 0, kLastBar, 34, 90));
  // The lead enters only in the theme sections; the groove has the same beat and arp with no
  // melody.
  themeA.parts.push_back(melody(kLead, Voice::Lead, kTheme, 0, 46, 166));

  // The breakdown drops the beat and changes chords. Drums return in stages: shaker from bar 2,
  // kick in bars 4–6, and a snare build in bars 6–7 into the second theme's crash.
  Section breakdown = section("breakdown", 8, {"Em", "G", "D", "A"});
  pads(breakdown, 40);
  breakdown.parts.push_back(bass(kBass, Voice::SubBass, {"R..............."}, 2, 0, kLastBar, 50));
  breakdown.parts.push_back(arpeggio(kBell, Voice::Bell, {"0..2..4..2..5..4", "2..4..5..4..2..0"}, 5, 0, kLastBar, 30));
  breakdown.parts.push_back(drum(kHat, Voice::Shaker, {"g.o.g.o.g.o.g.o."}, 2, kLastBar, 56));
  breakdown.parts.push_back(drum(kKick, Voice::Kick, {"x.......x......."}, 4, 6, 44));
  breakdown.parts.push_back(drum(kSnare, Voice::Snare, {"g.g.g.g.o.o.o.o.", "o.o.x.x.xxxxXXXX"}, 6, 7, 52));

  Section themeB = section("theme again", 8, progression);
  // Crashes at bars 0 and 4, where the first theme had one only at bar 0.
  themeB.parts.push_back(drum(kCrash, Voice::Crash, atBars({0, 4}, "X...............", 8)));
  beat(themeB);
  pads(themeB, 38);
  themeB.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0242135302421353"}, 4, 0, kLastBar, 34, 90));
  themeB.parts.push_back(arpeggio(kBell, Voice::Bell, {"..4..2..5..3..6."}, 6, 0, kLastBar, 24, 170));
  themeB.parts.push_back(melody(kLead, Voice::Lead, kTheme, 0, 48, 166));

  Section ending = section("ending", 4, {"G", "A", "Bm", "D"});
  // The last crash sits on step 14 of the ending's bar 3. The ending starts at bar 36 (67.5 s) and
  // its bar 3 at 73.125 s; 14 steps of 1.875/16 s add about 1.64 s, giving about 74.77 s. Kick,
  // snare, bass, arp and lead all hit step 14 of that bar too.
  ending.parts.push_back(drum(kCrash, Voice::Crash, {"X...............", kRest, kRest, "..............X."}));
  ending.parts.push_back(drum(kKick, Voice::Kick, {"x...x...x...x...", "x...x...x...x...", "x...x...x...x.x.",
                                                   "x...x...x.....X."}));
  ending.parts.push_back(drum(kSnare, Voice::Snare, {"....x.......x...", "....x.......x...", "....x...x.x.xxxx",
                                                     "XXXXxxxxooooggX."},
                              0, kLastBar, 56));
  // Hats stop after bar 2, leaving the last bar to the fill.
  ending.parts.push_back(drum(kHat, Voice::ClosedHat, {"xgxgxgxgxgxgxgxg"}, 0, 2));
  ending.parts.push_back(bass(kBass, Voice::Bass, {"R.RR.RR.R.RR.R5.", "R.RR.RR.R.RR.R5.", "R.RR.RR.R.RR.R5.",
                                                   "R.............R."}, 2));
  pads(ending, 40);
  ending.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0242135302421353", "0242135302421353", "0242135302421353",
                                                       "..............0."},
                                  4, 0, kLastBar, 36, 90));
  ending.parts.push_back(melody(kLead, Voice::Lead,
                                {"B5 . . . A5 . . . G5 . . . D5 . G5 .", "A5 . . . . . E5 . C#5 . . . E5 . A5 .",
                                 "B5 . . . . . . . F#5 . . . A5 . C#6 .", "D6 . . . . . . . . . . . . . D6 ."},
                                0, 48, 166));

  Song song;
  song.name = "Windrose - finale";
  song.channels = kChannels;
  // Each voice played by a part in this file appears here once, sixteen in all.
  song.voices = {Voice::Kick,     Voice::Snare,    Voice::ClosedHat, Voice::OpenHat, Voice::Clap,
                 Voice::Crash,    Voice::Shaker,   Voice::Bass,      Voice::SubBass, Voice::WarmPadA,
                 Voice::WarmPadB, Voice::AirPad,   Voice::Pluck,     Voice::Bell,    Voice::Lead,
                 Voice::Wind};
  // The sections total 4 + 8 + 8 + 8 + 8 + 4 = 40 bars, the count the 75 s length rests on;
  // changing any section's bar count moves the finale off kFinaleSeconds.
  song.sections = {intro, groove, themeA, breakdown, themeB, ending};
  // With the 4-bar intro skipped, each later pass is 36 bars, 67.5 s.
  song.restartSection = 1;  // the loop goes on from the groove
  return song;
}

}  // namespace content
