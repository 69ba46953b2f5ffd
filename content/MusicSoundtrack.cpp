// The soundtrack: one section per part of the show, each fitted to the part's
// length. Intro (calm, sky), shadows (driving), mosque (a Hijaz mode on D,
// reed and hand drums), title and cubes (a stinger that stabs with the
// blinking, then a hook), metaballs and greetings (a groove), fireworks (the
// big tune), and a short coda that rings on after the stream is switched.

#include "content/Music.h"

namespace content {

namespace {

// Channels: the band, then the mosque's hand drums and the sub bass.
using namespace band;
// Channels 13–15 follow band::kWind (12), which gives kChannels = 16.
constexpr int kDoum = 13;
constexpr int kTek = 14;
constexpr int kSub = 15;
constexpr int kChannels = 16;

// 80 and 176 lie 48 either side of 128, the pan given to the high pads.
constexpr int kLeftish = 80;    // panning
constexpr int kRightish = 176;  // panning

// Step patterns shared by several sections, sixteen steps to a bar.
const char* const kFourOnFloor = "x...x...x...x...";
const char* const kBackbeat = "....x.......x...";
const char* const kEighthHats = "x.x.x.x.x.x.x.x.";
const char* const kSixteenthHats = "xgxgxgxgxgxgxgxg";
const char* const kOffbeatOpen = "..x...x...x...x.";
const char* const kDrivingBass = "R.RR.RR.R.RR.R5.";
const char* const kRollingArp = "0242135302421353";

// Three held pads on tones 0, 1 and 2 over bars first..last. The high pad reuses WarmPadA and is
// the only one panned (128).
void warmPads(Section& s, int volume, int first = 0, int last = kLastBar) {
  s.parts.push_back(pad(kPadLow, Voice::WarmPadA, 0, 4, "h...............", first, last, volume));
  s.parts.push_back(pad(kPadMid, Voice::WarmPadB, 1, 4, "h...............", first, last, volume));
  s.parts.push_back(pad(kPadHigh, Voice::WarmPadA, 2, 4, "h...............", first, last, volume, 128));
}

// Same channels and tones as warmPads, but with AirPad spread left, right and centre. Each section
// calls only one of the two helpers, since both write kPadLow, kPadMid and kPadHigh.
void airPads(Section& s, int volume, int first = 0, int last = kLastBar) {
  s.parts.push_back(pad(kPadLow, Voice::AirPad, 0, 4, "h...............", first, last, volume, kLeftish));
  s.parts.push_back(pad(kPadMid, Voice::AirPad, 1, 4, "h...............", first, last, volume, kRightish));
  s.parts.push_back(pad(kPadHigh, Voice::AirPad, 2, 4, "h...............", first, last, volume, 128));
}

Section intro() {
  Section s;
  s.name = "intro";
  s.bars = 6;
  // 15.5 s over 6 bars is about 2.58 s a bar.
  s.seconds = kSoundtrackSectionStarts[1] - kSoundtrackSectionStarts[0];
  s.chords = {"Am", "Fmaj7", "C", "G", "Dm7", "E"};
  s.parts.push_back(drum(kWind, Voice::Wind, once("x...............", 6), 0, kLastBar, 40));
  airPads(s, 40);
  s.parts.push_back(bass(kSub, Voice::SubBass, {"R..............."}, 2, 2, kLastBar, 48));
  // Five bell bars from bar 1 end at bar 5, the intro's last. The arp joins at bar 4, and the
  // snare roll on bar 5 leads into the shadows.
  s.parts.push_back(melody(kBell, Voice::Bell,
                           {
                               ". . . . E5 . . . C5 . . . A4 . . .",
                               ". . . . G5 . . . E5 . . . C5 . . .",
                               ". . . . D5 . . . B4 . . . G4 . . .",
                               ". . . . F5 . . . A5 . . . C6 . . .",
                               "B5 . . . G#5 . . . E5 . . . B4 . . .",
                           },
                           1, 44));
  s.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0.1.2.3.0.1.2.3.", "0121012101210121"}, 4, 4, kLastBar, 34, kLeftish));
  s.parts.push_back(drum(kSnare, Voice::Snare, {"..g.g.g.o.o.xxXX"}, 5, 5, 48));
  return s;
}

Section shadows() {
  Section s;
  s.name = "shadows";
  s.bars = 14;
  // 27 s over 14 bars is about 1.93 s a bar.
  s.seconds = kSoundtrackSectionStarts[2] - kSoundtrackSectionStarts[1];
  s.chords = {"Am", "F", "C", "G", "Am", "F", "C", "G", "Dm", "F", "Am", "G", "Dm", "E"};
  s.parts.push_back(drum(kCrash, Voice::Crash, atBars({0, 8}, "X...............", 14)));
  // Parts that share a channel get bar ranges that do not overlap. Here the kick plays
  // four-on-the-floor in bars 0–12 and a fill in bar 13; the snare is split the same way.
  s.parts.push_back(drum(kKick, Voice::Kick, {kFourOnFloor}, 0, 12));
  s.parts.push_back(drum(kKick, Voice::Kick, {"x...x...x.x.x.x."}, 13, 13));
  s.parts.push_back(drum(kSnare, Voice::Snare, {kBackbeat}, 0, 12, 56));
  s.parts.push_back(drum(kSnare, Voice::Snare, {"....x...x.xxXXXX"}, 13, 13, 56));
  // Hats move from eighths in bars 0–3 to sixteenths, with offbeat open hats added from bar 4.
  s.parts.push_back(drum(kHat, Voice::ClosedHat, {kEighthHats}, 0, 3));
  s.parts.push_back(drum(kHat, Voice::ClosedHat, {kSixteenthHats}, 4, 13));
  s.parts.push_back(drum(kOpenHat, Voice::OpenHat, {kOffbeatOpen}, 4, 13));
  s.parts.push_back(bass(kBass, Voice::Bass, {kDrivingBass}, 2));
  warmPads(s, 34);
  s.parts.push_back(arpeggio(kArp, Voice::Pluck, {kRollingArp}, 4, 2, kLastBar, 36, kLeftish));
  // Eight lead bars from bar 6 end at bar 13, the section's last.
  s.parts.push_back(melody(kLead, Voice::Lead,
                           {
                               "E5 . . . G5 . E5 . C5 . . . D5 . E5 .",
                               "D5 . . . . . B4 . G4 . . . A4 . B4 .",
                               "A4 . . . D5 . . . F5 . . . E5 . D5 .",
                               "C5 . . . . . A4 . C5 . . . F5 . . .",
                               "E5 . . . . . A5 . G5 . E5 . . . C5 .",
                               "D5 . . . B4 . . . G4 . . . B4 . D5 .",
                               "F5 . . . E5 . . . D5 . . . C5 . . .",
                               "B4 . . . . . . . G#4 . . . E5 . ^ .",
                           },
                           6, 44, kRightish));
  return s;
}

Section mosque() {
  Section s;
  s.name = "mosque";
  s.bars = 12;
  // 32.6 s over 12 bars is about 2.72 s a bar.
  s.seconds = kSoundtrackSectionStarts[3] - kSoundtrackSectionStarts[2];
  // A drone on D under the Hijaz mode D Eb F# G A Bb C.
  s.chords = {"D", "Eb/D", "D", "Cm/D", "D", "Eb/D", "Gm/D", "D", "Cm/D", "Eb/D", "D", "D"};
  s.parts.push_back(drum(kWind, Voice::Wind, once("x...............", 12), 0, kLastBar, 28));
  s.parts.push_back(bass(kSub, Voice::SubBass, {"R...............", kRest}, 2, 0, kLastBar, 52));
  airPads(s, 30);
  // The doum keeps two hits a bar through bar 10 and adds hits in bar 11. The tek moves through
  // three patterns (bars 0–1, 2–10 and 11), so the hand drums build toward the title.
  s.parts.push_back(drum(kDoum, Voice::Doum, {"x.......x......."}, 0, 10, 56));
  s.parts.push_back(drum(kDoum, Voice::Doum, {"x.......x...x.x."}, 11, 11, 56));
  s.parts.push_back(drum(kTek, Voice::Tek, {"..x...x.....x..."}, 0, 1));
  s.parts.push_back(drum(kTek, Voice::Tek, {"..x.g.x.g.g.x.g."}, 2, 10));
  s.parts.push_back(drum(kTek, Voice::Tek, {"..x.x.x.x.x.xxxx"}, 11, 11));
  // The shaker uses the hat channel, which this section leaves free of hats.
  s.parts.push_back(drum(kHat, Voice::Shaker, {"g.o.g.o.g.o.g.o."}, 4, 11, 48));
  // Two bell bars in bars 0–1 come before the reed enters at bar 2; the reed's ten bars then run
  // to bar 11, the last.
  s.parts.push_back(melody(kBell, Voice::Bell,
                           {". . . . . . . . D6 . . . A5 . . .", ". . . . . . . . G5 . . . F#5 . . ."}, 0, 28));
  s.parts.push_back(melody(kLead, Voice::Reed,
                           {
                               "A4 . . . . . Bb4 . A4 . G4 . F#4 . . .",
                               "G4 . . . . . . . Eb4 . . . D4 . . .",
                               "D4 . Eb4 . F#4 . G4 . A4 . . . . . . .",
                               "Bb4 . . . A4 . . . G4 . A4 . Bb4 . C5 .",
                               "D5 . . . . . C5 . Bb4 . . . A4 . . .",
                               "A4 . . . G4 . F#4 . . . . . . . ^ .",
                               "C5 . . . Bb4 . . . A4 . G4 . F#4 . G4 .",
                               "Bb4 . . . . . A4 . G4 . . . F#4 . Eb4 .",
                               "D4 . . . . . . . . . . . . . . .",
                               ". . . . . . . . ^ . . . . . . .",
                           },
                           2, 56));
  return s;
}

Section titleAndCubes() {
  Section s;
  s.name = "title";
  s.bars = 10;
  // 18.5 s over 10 bars is 1.85 s a bar, so each of the sixteen steps lasts about 0.116 s.
  s.seconds = kSoundtrackSectionStarts[4] - kSoundtrackSectionStarts[3];
  s.chords = {"Dm", "Dm", "Bb", "F", "C", "Dm", "Bb", "F", "C", "A"};
  // The first bar stabs where the title and the cubes blink (0.35 s to 1.8 s in).
  const char* const stabs = "X..x.x.x..x.xxxx";
  s.parts.push_back(drum(kCrash, Voice::Crash, atBars({0, 2, 6}, "X...............", 10)));
  // In the stabs, step 3 falls at 3 × 0.116 ≈ 0.35 s and step 15 at about 1.73 s, inside the blink
  // window. The clap uses the same rhythm without step 0, and all the stab parts play bar 0 only.
  s.parts.push_back(drum(kKick, Voice::Kick, {stabs}, 0, 0));
  s.parts.push_back(drum(kKick, Voice::Kick, {kFourOnFloor}, 1, 8));
  s.parts.push_back(drum(kKick, Voice::Kick, {"x...x...x.x.x.xx"}, 9, 9));
  s.parts.push_back(drum(kSnare, Voice::Clap, {"...x.x.x..x.xxxx"}, 0, 0));
  s.parts.push_back(drum(kSnare, Voice::Clap, {kBackbeat}, 1, 8));
  s.parts.push_back(drum(kSnare, Voice::Snare, {"....x.......xxXX"}, 9, 9, 56));
  s.parts.push_back(drum(kHat, Voice::ClosedHat, {kSixteenthHats}, 1));
  s.parts.push_back(drum(kOpenHat, Voice::OpenHat, {kOffbeatOpen}, 1));
  // Three parts play chord digits 0, 1 and 2 in the stab rhythm on bar 0. kArp is reused from bar
  // 1 and kLead from bar 2, so each channel's ranges stay apart.
  s.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0..0.0.0..0.0000"}, 4, 0, 0, 56));
  s.parts.push_back(arpeggio(kBell, Voice::Pluck, {"1..1.1.1..1.1111"}, 4, 0, 0, 50, kRightish));
  s.parts.push_back(arpeggio(kLead, Voice::Lead, {"2..2.2.2..2.2222"}, 4, 0, 0, 40));
  // From bar 1 the hook's groove starts: bass, pads, arp, hats and the steady kick and clap all
  // begin there.
  s.parts.push_back(bass(kBass, Voice::Bass, {"RORORORORORORORO"}, 2, 1));
  warmPads(s, 36, 1);
  s.parts.push_back(arpeggio(kArp, Voice::Pluck, {"0242024202420242"}, 4, 1, kLastBar, 34, kLeftish));
  s.parts.push_back(melody(kLead, Voice::Lead,
                           {
                               "D5 . . D5 . . F5 . . . E5 . D5 . C5 .",
                               "C5 . . . A4 . . . . . . . ^ . . .",
                               "E5 . . E5 . . G5 . . . F5 . E5 . D5 .",
                               "D5 . . . . . . . A4 . . . D5 . E5 .",
                               "F5 . . F5 . . A5 . . . G5 . F5 . E5 .",
                               "F5 . . . C5 . . . . . A4 . C5 . . .",
                               "G5 . . . E5 . . . C5 . . . E5 . G5 .",
                               "A5 . . . . . . . C#5 . . . E5 . ^ .",
                           },
                           2, 46, kRightish));
  return s;
}

Section metaballs() {
  Section s;
  s.name = "metaballs";
  s.bars = 16;
  // 33 s over 16 bars is about 2.06 s a bar.
  s.seconds = kSoundtrackSectionStarts[5] - kSoundtrackSectionStarts[4];
  s.chords = {"Am7", "D7", "Fmaj7", "E7"};
  s.parts.push_back(drum(kKick, Voice::Kick, {"x.....x...x....."}, 0, kLastBar, 60));
  s.parts.push_back(drum(kSnare, Voice::Clap, {kBackbeat}));
  s.parts.push_back(drum(kHat, Voice::Shaker, {"gogxgogxgogxgogx"}));
  s.parts.push_back(drum(kOpenHat, Voice::OpenHat, {"......x.......x."}, 4));
  s.parts.push_back(bass(kBass, Voice::Bass, {"R..R..5.O..R.37."}, 2));
  airPads(s, 30);
  // A pad on the arp channel plays tone 3 at octave 4 in a syncopated rhythm, in place of an
  // arpeggio.
  s.parts.push_back(pad(kArp, Voice::Pluck, 3, 4, "..x...x...x..x..", 0, kLastBar, 34, kLeftish));
  // Bell accents only in bars 0–5.
  s.parts.push_back(arpeggio(kBell, Voice::Bell, {"0.......2.......", "1.......3......."}, 5, 0, 5, 30));
  // Ten lead bars from bar 6 end at bar 15, the last.
  s.parts.push_back(melody(kLead, Voice::Lead,
                           {
                               "A5 . . . G5 . E5 . . . C5 . . . E5 .",
                               "D5 . . . . . B4 . G#4 . . . B4 . D5 .",
                               "C5 . . . E5 . . . G5 . . . A5 . . .",
                               "F#5 . . . E5 . D5 . . . C5 . A4 . . .",
                               "A4 . C5 . E5 . . . F5 . E5 . C5 . . .",
                               "B4 . . . . . . . G#4 . B4 . D5 . E5 .",
                               "E5 . . . . . A5 . . . G5 . E5 . . .",
                               "F#5 . . . A5 . . . F#5 . E5 . D5 . . .",
                               "C5 . . . A4 . . . F4 . . . A4 . C5 .",
                               "B4 . . . . . . . . . . . ^ . . .",
                           },
                           6, 44, kRightish));
  // kDoum is otherwise unused in this section, so it carries the bar-15 snare fill into the
  // fireworks.
  s.parts.push_back(drum(kDoum, Voice::Snare, {"........o.o.xxXX"}, 15, 15, 52));
  return s;
}

Section fireworks() {
  Section s;
  s.name = "fireworks";
  s.bars = 20;
  // 39.5 s over 20 bars is 1.975 s a bar.
  s.seconds = kSoundtrackSectionStarts[6] - kSoundtrackSectionStarts[5];
  s.chords = {"F", "G", "Em", "Am", "F", "G", "Em", "Am", "F", "G",
              "Em", "Am", "F", "G", "Em", "Am", "Dm7", "G", "Am", "Am"};
  // A crash every four bars, at each return of the F G Em Am run in the chord list.
  s.parts.push_back(drum(kCrash, Voice::Crash, atBars({0, 4, 8, 12, 16}, "X...............", 20)));
  // Beat and driving bass stop after bar 17; bars 18–19 keep only a downbeat kick and a held bass,
  // thinning out before the coda.
  s.parts.push_back(drum(kKick, Voice::Kick, {kFourOnFloor}, 0, 17));
  s.parts.push_back(drum(kKick, Voice::Kick, {"x..............."}, 18, 19));
  s.parts.push_back(drum(kSnare, Voice::Snare, {kBackbeat}, 0, 17, 56));
  s.parts.push_back(drum(kHat, Voice::ClosedHat, {kSixteenthHats}, 0, 17));
  s.parts.push_back(drum(kOpenHat, Voice::OpenHat, {kOffbeatOpen}, 0, 17));
  s.parts.push_back(bass(kBass, Voice::Bass, {kDrivingBass}, 2, 0, 17));
  s.parts.push_back(bass(kBass, Voice::Bass, {"R..............."}, 2, 18, 19));
  warmPads(s, 38);
  s.parts.push_back(arpeggio(kArp, Voice::Pluck, {kRollingArp}, 4, 0, kLastBar, 36, kLeftish));
  // A second bell from bar 8 to the end, an octave above the other bells.
  s.parts.push_back(arpeggio(kBell, Voice::Bell, {"..4..2..5..3..6."}, 6, 8, kLastBar, 26, kRightish));
  // Fifteen lead bars from bar 4 end at bar 18, so bar 19 has no lead.
  s.parts.push_back(melody(kLead, Voice::Lead,
                           {
                               "A5 . . . G5 . . . F5 . . . E5 . F5 .",
                               "G5 . . . . . D5 . . . B4 . D5 . . .",
                               "E5 . . . G5 . . . B5 . . . A5 . G5 .",
                               "A5 . . . . . . . E5 . . . . . . .",
                               "C6 . . . A5 . . . F5 . . . A5 . C6 .",
                               "B5 . . . . . G5 . D5 . . . G5 . B5 .",
                               "G5 . . . E5 . . . B4 . . . E5 . G5 .",
                               "A5 . . . . . . . . . . . ^ . . .",
                               "F5 . A5 . C6 . . . A5 . F5 . . . C5 .",
                               "D5 . G5 . B5 . . . G5 . D5 . . . B4 .",
                               "E5 . G5 . B5 . . . A5 . G5 . E5 . . .",
                               "A5 . . . . . . . . . . . . . ^ .",
                               "D5 . . . F5 . . . A5 . . . C6 . . .",
                               "B5 . . . . . . . G5 . . . D5 . . .",
                               "^ . . . . . . . . . . . . . . .",
                           },
                           4, 46));
  return s;
}

Section coda() {
  Section s;
  s.name = "coda";
  s.bars = 3;
  // The coda is given a tempo rather than a length. At four beats a bar, 122 bpm gives about 1.97
  // s a bar, so 3 bars add about 5.9 s after 166.1 s. That ends near 172 s, past
  // kSoundtrackMinimumSeconds.
  s.bpm = 122;
  s.chords = {"Am"};
  s.parts.push_back(drum(kWind, Voice::Wind, once("x...............", 3), 0, kLastBar, 34));
  warmPads(s, 32);
  s.parts.push_back(arpeggio(kBell, Voice::Bell, {"0.......2.......", "4.......3.......", "5..............."}, 5, 0,
                             kLastBar, 30));
  s.parts.push_back(bass(kSub, Voice::SubBass, {"R..............."}, 2, 0, kLastBar, 44));
  return s;
}

}  // namespace

Song soundtrackSong() {
  Song song;
  song.name = "Windrose";
  song.channels = kChannels;
  song.voices = {Voice::Kick,   Voice::Snare,    Voice::ClosedHat, Voice::OpenHat, Voice::Clap,  Voice::Crash,
                 Voice::Doum,   Voice::Tek,      Voice::Shaker,    Voice::Bass,    Voice::SubBass, Voice::WarmPadA,
                 Voice::WarmPadB, Voice::AirPad, Voice::Pluck,     Voice::Bell,    Voice::Lead,  Voice::Reed,
                 Voice::Wind};
  // The order must match kSoundtrackSectionStarts, whose gaps give each section its seconds.
  // Reordering the sections would move the music off the picture changes.
  song.sections = {intro(), shadows(), mosque(), titleAndCubes(), metaballs(), fireworks(), coda()};
  song.tailRows = kRowsPerBar;
  return song;
}

}  // namespace content
