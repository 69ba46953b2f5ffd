#pragma once
// Music written as data: a song is a list of sections; a section is a number
// of 16-row bars over a chord progression, played by parts. A part plays one
// channel with one instrument from a short text per bar:
//
//   Drum      one character per row: 'X' accent, 'x' normal, 'o' soft,
//             'g' ghost, '^' key off, '.' nothing.
//   Bass      'R' the chord's bass note, '3', '5', '7' its third, fifth and
//             seventh above it, 'O' the octave above, 'L' the octave below.
//   Arpeggio  a digit n plays chord tone n counted upwards from the root
//             (wrapping into the octaves above).
//   Pad       plays chord tone 'voice': 'h' holds (sounds again only when the
//             chord changes), 'x' strikes again; voices move to the nearest
//             octave of their new tone.
//   Melody    sixteen blank-separated tokens: a note ("C5", "F#4", "Bb3",
//             middle C is C4), optionally with ":volume" (0..64), '.' for
//             nothing, '^' for key off.
//
// Spaces and '|' in the one-character texts are ignored. Bars beyond a
// part's texts repeat them. A section either runs at its given tempo or is
// fitted to last exactly 'seconds': the tempo is chosen so its bars fit, and
// one extra row of the right speed and tempo takes up what is left.

#include <string>
#include <string_view>
#include <vector>

#include "content/Instruments.h"
#include "content/XmWriter.h"

namespace content {

constexpr int kRowsPerBar = 16;
// The player rounds every tick to whole samples of its output rate, so tick
// lengths, section lengths and fitting are reckoned at the rate the music is
// rendered at.
constexpr int kRenderRate = 44100;  // Hz
constexpr int kLastBar = 1 << 20;  // "until the end of the section"

struct Chord {
  int root = 0;                // pitch class, 0 = C
  int bass = 0;                // pitch class of the bass note (a slash chord's bass)
  std::vector<int> intervals;  // semitones above the root, ascending, starting with 0
};

// Reads "C", "Am", "F#m7", "Bbmaj7", "Dsus4", "E7", "G5", "Cadd9", "Bdim",
// "C/E". Throws std::invalid_argument on anything else.
Chord parseChord(std::string_view symbol);

enum class PartKind { Drum, Bass, Arpeggio, Pad, Melody };

struct Part {
  PartKind kind;
  int channel;
  Voice voice;
  std::vector<std::string> bars;
  int firstBar = 0;
  int lastBar = kLastBar;  // inclusive
  int octave = 4;          // octave of the root for bass, arpeggio and pad parts
  int volume = 64;         // 0..64, scales every note
  int pan = -1;            // 0..255, or -1 for the instrument's own
  int tone = 0;            // the chord tone a pad part plays
};

struct Section {
  std::string name;
  int bars = 4;
  double seconds = 0.0;  // exact length to fit, or 0 to play at 'bpm'
  int bpm = 125;         // used when 'seconds' is 0
  int speed = 6;         // ticks per row
  std::vector<std::string> chords;  // one per bar, repeating
  std::vector<Part> parts;
};

struct Song {
  std::string name;
  int channels = 8;           // music channels; two control channels are added
  std::vector<Voice> voices;  // the instruments, in instrument number order
  std::vector<Section> sections;
  int restartSection = 0;     // where the song continues after its end
  int tailRows = 0;           // silent rows after the last section, for releases
  float gain = 1.0f;          // scales every sample's volume
};

struct Arrangement {
  XmModule module;
  std::vector<int> sectionOrders;   // order index of each section's first bar
  std::vector<double> sectionStarts;  // seconds, as the tempo settings give them
  double length = 0.0;              // seconds, the whole song once
};

// Builds the module, synthesising its instruments.
Arrangement arrange(const Song& song);

// The tempo for a section of 'rows' rows at 'speed' that must last at most
// 'seconds', and the one-row filler (speed, tempo) that makes up the rest;
// filler speed 0 when no filler is needed.
struct SectionTiming {
  int bpm;
  int fillerSpeed;
  int fillerBpm;
  double seconds;  // what the bars and the filler last
};
SectionTiming fitSection(int rows, int speed, double seconds);

// Seconds a tick lasts at the given tempo when played at kRenderRate.
double tickSeconds(int bpm);

}  // namespace content
