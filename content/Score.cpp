/*
 * Turns a Song description into an XM module. arrange walks each section bar by bar, parses the
 * bar's chord, and lets playPart write every active part into a PatternBuilder; two extra channels
 * carry the speed and tempo effects. One ChannelState vector is shared by all patterns, so
 * key-offs and pad voice leading carry across bar and section boundaries. fitSection picks a tempo
 * and an optional one-row filler so that a section lasts a set time, using tickSeconds, which
 * rounds each tick to whole samples at kRenderRate. Identical bars are stored once and reused
 * through the order list.
 */
#include "content/Score.h"

#include "content/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

namespace content {

namespace {

// arrange puts these right after the music channels, speed first and then tempo, and rounds the
// channel total up to an even number.
constexpr int kControlChannels = 2;  // speed and tempo changes, side by side
constexpr int kMinBpm = 32;
constexpr int kMaxBpm = 255;
constexpr int kMaxSpeed = 31;
// For example, at 125 bpm a tick lasts 2.5 / 125 = 0.02 s, before tickSeconds rounds it to whole
// samples.
constexpr double kSecondsPerTickAtOneBpm = 2.5;  // a tick lasts 2.5 / bpm seconds
constexpr double kFillerThreshold = 0.001;       // seconds not worth a filler row
// fitSection stops trying faster tempos as soon as one ends within this much of the target.
constexpr double kFitTolerance = 0.0005;         // seconds a fitted section may be off

// Takes natural note letters in either case, with C = 0, and returns -1 for anything else, which
// callers treat as "no note name".
int pitchClassOf(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
  }
}

// Reads a pitch class with its accidental from the start of 'text'; returns
// the characters used, 0 when there is no note name.
size_t readPitchClass(std::string_view text, int& pitchClass) {
  if (text.empty()) return 0;
  const int pc = pitchClassOf(text[0]);
  if (pc < 0) return 0;
  size_t used = 1;
  int shift = 0;
  if (text.size() > 1 && text[1] == '#') {
    shift = 1;
    used = 2;
  } else if (text.size() > 1 && text[1] == 'b') {
    shift = -1;
    used = 2;
  }
  // Adding 12 before the modulo keeps flattened Cs in range: "Cb" gives (0 - 1 + 12) % 12 = 11.
  pitchClass = (pc + shift + 12) % 12;
  return used;
}

// Lets one-character bar texts be grouped for reading; the compacted text must then be exactly 16
// characters.
std::string compact(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '|') out += c;
  return out;
}

// Keeps computed notes at 1 or above, because 0 in a cell means "no note" (keyOff relies on this).
uint8_t clampNote(int note) { return static_cast<uint8_t>(std::clamp(note, 1, static_cast<int>(kXmMaxNote))); }

struct ChannelState {
  bool sounding = false;
  int pitch = 0;  // last note played, for pad voice leading
};

class PatternBuilder {
 public:
  // Writes the cells of one pattern and records, in the state shared with arrange, what each
  // channel is playing, so later bars can see it.
  PatternBuilder(int rows, int channels, std::vector<ChannelState>& state)
      : pattern_(rows, channels), state_(state) {}

  // The volume column holds kXmVolumeSet plus 0..kXmMaxVolume. A negative pan leaves the effect
  // column alone. The unclamped note is kept as the channel's pitch for voice leading.
  void note(int row, int channel, int note, int instrument, int volume, int pan) {
    XmCell& c = pattern_.at(row, channel);
    c.note = clampNote(note);
    c.instrument = static_cast<uint8_t>(instrument);
    c.volume = static_cast<uint8_t>(kXmVolumeSet + std::clamp(volume, 0, static_cast<int>(kXmMaxVolume)));
    if (pan >= 0) {
      c.effect = kXmEffectPanning;
      c.param = static_cast<uint8_t>(std::clamp(pan, 0, 255));
    }
    state_[static_cast<size_t>(channel)].sounding = true;
    state_[static_cast<size_t>(channel)].pitch = note;
  }
  // Writes the key-off only into an empty cell, so a note already in that cell stays. The channel
  // counts as silent either way.
  void keyOff(int row, int channel) {
    XmCell& c = pattern_.at(row, channel);
    if (c.note == 0) c.note = kXmKeyOff;
    state_[static_cast<size_t>(channel)].sounding = false;
  }
  // Overwrites any panning effect that note() put in the same cell.
  void effect(int row, int channel, uint8_t effect, uint8_t param) {
    XmCell& c = pattern_.at(row, channel);
    c.effect = effect;
    c.param = param;
  }
  XmPattern& pattern() { return pattern_; }

 private:
  XmPattern pattern_;
  std::vector<ChannelState>& state_;
};

// For example, a drum volume of 50 in a part at volume 32 gives 50 * 32 / 64 = 25.
int scaled(int volume, int partVolume) { return volume * partVolume / kXmMaxVolume; }

// Returns -1 for unknown marks, which playPart rejects.
int drumVolume(char c) {
  switch (c) {
    case 'X': return 64;
    case 'x': return 50;
    case 'o': return 34;
    case 'g': return 18;
    default: return -1;
  }
}

// Writes one bar of one part. Bar texts cycle, so bar 5 of a part with two texts uses text 1.
void playPart(const Part& part, int barInPart, const Chord& chord, int instrument, PatternBuilder& pb,
              std::vector<ChannelState>& state) {
  const std::string& text = part.bars[static_cast<size_t>(barInPart) % part.bars.size()];
  const int rootNote = xmNote(chord.root, part.octave);
  const size_t toneCount = chord.intervals.size();

  if (part.kind == PartKind::Melody) {
    std::istringstream in(text);
    std::string token;
    int row = 0;
    while (in >> token) {
      if (row >= kRowsPerBar) throw std::invalid_argument("melody bar longer than 16 rows: " + text);
      if (token == "^") {
        pb.keyOff(row, part.channel);
      } else if (token != ".") {
        int pc = 0;
        const size_t used = readPitchClass(token, pc);
        // A token must start with a pitch class followed by an octave digit. For example, "F#4:40"
        // gives pitch class 6, octave 4 and volume 40. A non-numeric volume makes std::stoi throw.
        if (used == 0 || used >= token.size() || !std::isdigit(static_cast<unsigned char>(token[used])))
          throw std::invalid_argument("bad melody token: " + token);
        const int octave = token[used] - '0';
        int volume = kXmMaxVolume;
        const size_t colon = token.find(':');
        if (colon != std::string::npos) volume = std::stoi(token.substr(colon + 1));
        pb.note(row, part.channel, xmNote(pc, octave), instrument, scaled(volume, part.volume), part.pan);
      }
      ++row;
    }
    if (row != kRowsPerBar) throw std::invalid_argument("melody bar must have 16 rows: " + text);
    return;
  }

  // Every kind other than melody uses one character per row.
  const std::string rows = compact(text);
  if (rows.size() != kRowsPerBar) throw std::invalid_argument("part bar must have 16 rows: " + text);
  for (int row = 0; row < kRowsPerBar; ++row) {
    const char c = rows[static_cast<size_t>(row)];
    if (c == '.') continue;
    if (c == '^') {
      pb.keyOff(row, part.channel);
      continue;
    }
    switch (part.kind) {
      case PartKind::Drum: {
        const int v = drumVolume(c);
        if (v < 0) throw std::invalid_argument(std::string("bad drum mark: ") + c);
        // Drums play on C-4, at the rate they were recorded at.
        pb.note(row, part.channel, kXmMiddleC, instrument, scaled(v, part.volume), part.pan);
        break;
      }
      case PartKind::Bass: {
        // The bass counts from the slash bass, but with the intervals of the root. A mark picks
        // the interval by its position in the list, so for "G5" ({0, 7}) '3' plays the fifth, '5'
        // falls back to 7, and '7' falls back to the octave.
        const int bass = xmNote(chord.bass, part.octave);
        const auto interval = [&](size_t i, int fallback) {
          return i < toneCount ? chord.intervals[i] : fallback;
        };
        int n = bass;
        switch (c) {
          case 'R': break;
          case '3': n = bass + interval(1, 4); break;
          case '5': n = bass + interval(2, 7); break;
          case '7': n = bass + interval(3, 12); break;
          case 'O': n = bass + 12; break;
          case 'L': n = bass - 12; break;
          default: throw std::invalid_argument(std::string("bad bass mark: ") + c);
        }
        pb.note(row, part.channel, n, instrument, part.volume, part.pan);
        break;
      }
      case PartKind::Arpeggio: {
        if (!std::isdigit(static_cast<unsigned char>(c))) throw std::invalid_argument(std::string("bad arpeggio mark: ") + c);
        const auto d = static_cast<size_t>(c - '0');
        // Digits step through the chord tones and wrap into higher octaves. For Am ({0, 3, 7}),
        // '4' gives 4 % 3 = 1, so rootNote + 3 + 12.
        const int n = rootNote + chord.intervals[d % toneCount] + 12 * static_cast<int>(d / toneCount);
        pb.note(row, part.channel, n, instrument, part.volume, part.pan);
        break;
      }
      case PartKind::Pad: {
        if (c != 'h' && c != 'x') throw std::invalid_argument(std::string("bad pad mark: ") + c);
        const auto t = static_cast<size_t>(part.tone);
        // The pad's fixed tone uses the same wrapping as an arpeggio digit.
        int n = rootNote + chord.intervals[t % toneCount] + 12 * static_cast<int>(t / toneCount);
        ChannelState& st = state[static_cast<size_t>(part.channel)];
        // Voice leading applies only after the channel has played a note. A shift of one octave
        // down or up is taken if it stays between C of octave - 1 and C of octave + 2 and lands
        // strictly closer to the last pitch. For example, a tone 10 semitones above the last pitch
        // moves down to 2 below it.
        if (st.pitch > 0) {
          // Voice leading: the octave of the new tone nearest the last one, within range.
          const int low = xmNote(0, part.octave - 1);
          const int high = xmNote(0, part.octave + 2);
          int best = n;
          for (int shift : {-12, 12})
            if (n + shift >= low && n + shift <= high && std::abs(n + shift - st.pitch) < std::abs(best - st.pitch))
              best = n + shift;
          n = best;
        }
        // 'h' sounds again only when the channel is silent or the pitch has changed, so a held
        // tone is not re-struck across bars with the same chord.
        if (c == 'x' || !st.sounding || n != st.pitch) pb.note(row, part.channel, n, instrument, part.volume, part.pan);
        break;
      }
      // Melody bars are handled above; this case only completes the switch.
      case PartKind::Melody:
        break;
    }
  }
}

}  // namespace

// The text before '/' is a pitch class followed by a quality looked up in the table. Any text
// after '/' must be exactly one pitch class: "C/E" gives bass 4, and "C/Ex" throws. Without a
// slash, the bass is the root.
Chord parseChord(std::string_view symbol) {
  Chord chord;
  const size_t slash = symbol.find('/');
  std::string_view main = symbol.substr(0, slash);
  const size_t used = readPitchClass(main, chord.root);
  if (used == 0) throw std::invalid_argument("bad chord: " + std::string(symbol));
  chord.bass = chord.root;
  if (slash != std::string_view::npos) {
    const std::string_view bass = symbol.substr(slash + 1);
    if (readPitchClass(bass, chord.bass) != bass.size()) throw std::invalid_argument("bad chord bass: " + std::string(symbol));
  }
  // std::less<> lets find() take the string_view suffix without building a std::string.
  static const std::map<std::string, std::vector<int>, std::less<>> kQualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},    {"5", {0, 7}},
      {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}}, {"dim", {0, 3, 6}},     {"m9", {0, 3, 7, 10, 14}},
      {"9", {0, 4, 7, 10, 14}}, {"6", {0, 4, 7, 9}},     {"m6", {0, 3, 7, 9}},
  };
  const auto it = kQualities.find(main.substr(used));
  if (it == kQualities.end()) throw std::invalid_argument("unknown chord quality: " + std::string(symbol));
  chord.intervals = it->second;
  return chord;
}

// For example, at 125 bpm there are 44100 * 2.5 / 125 = 882 samples, exactly 0.02 s. At 130 bpm,
// 848.08 samples round down to 848, about 0.019229 s.
double tickSeconds(int bpm) {
  // Whole samples per tick, the fraction dropped, as the player counts them.
  return std::floor(kRenderRate * kSecondsPerTickAtOneBpm / bpm) / kRenderRate;
}

SectionTiming fitSection(int rows, int speed, double seconds) {
  const double ticks = static_cast<double>(rows) * speed;
  // This is the lowest tempo whose unrounded ticks fit the bars into the seconds given. For
  // example, 4 bars at speed 6 is 384 ticks; in 7.5 s that gives 384 * 2.5 / 7.5 = 128. The
  // epsilon stops an exact quotient from rounding up.
  const int slowest = static_cast<int>(std::ceil(ticks * kSecondsPerTickAtOneBpm / seconds - 1e-9));
  if (slowest < kMinBpm || slowest > kMaxBpm) throw std::invalid_argument("section cannot be fitted to its length");
  // A filler row lasts at least one tick at the fastest tempo, so a rest
  // shorter than that is better met by a slightly faster tempo for the bars:
  // try the tempos from the slowest that fits upwards and keep the first that
  // ends close enough, or else the closest.
  constexpr int kTemposTried = 8;
  SectionTiming best{0, 0, 0, 0.0};
  double bestError = 1e9;
  for (int bpm = slowest; bpm <= std::min(kMaxBpm, slowest + kTemposTried); ++bpm) {
    const double played = ticks * tickSeconds(bpm);
    const double rest = seconds - played;
    if (rest < 0.0) continue;
    SectionTiming timing{bpm, 0, 0, played};
    double error = rest;
    // Every speed and tempo is searched for a one-row filler closest to the rest. If no filler
    // beats leaving the rest unfilled, fillerSpeed stays 0. At 128 bpm in the example, the rest is
    // about 0.0029 s, but the shortest filler (one tick at 255 bpm, about 0.0098 s) is further
    // off, so the loop moves on to 129 bpm.
    for (int s = 1; s <= kMaxSpeed && rest >= kFillerThreshold; ++s)
      for (int b = kMinBpm; b <= kMaxBpm; ++b) {
        const double e = std::abs(s * tickSeconds(b) - rest);
        if (e < error) {
          error = e;
          timing.fillerSpeed = s;
          timing.fillerBpm = b;
          timing.seconds = played + s * tickSeconds(b);
        }
      }
    if (error < bestError) {
      bestError = error;
      best = timing;
    }
    // The slowest tempo that ends close enough keeps the filler row shortest.
    if (bestError <= kFitTolerance) break;
  }
  // bpm stays 0 only when every tempo tried overran the target.
  if (best.bpm == 0) throw std::invalid_argument("section cannot be fitted to its length");
  return best;
}

Arrangement arrange(const Song& song) {
  if (song.sections.empty()) throw std::invalid_argument("a song needs a section");
  Arrangement out;
  XmModule& m = out.module;
  m.name = song.name;
  const int musicChannels = song.channels;
  m.channels = musicChannels + kControlChannels;
  // For example, 7 music channels plus 2 control channels give 9, which is raised to 10.
  if (m.channels % 2 != 0) ++m.channels;
  const int speedChannel = musicChannels;
  const int tempoChannel = musicChannels + 1;

  for (Voice v : song.voices) {
    XmInstrument ins = makeInstrument(v);
    // The song's gain scales each sample's volume, rounded and clamped to 0..kXmMaxVolume.
    for (XmSample& s : ins.samples)
      s.volume = static_cast<uint8_t>(std::clamp(std::lround(s.volume * song.gain), 0L, static_cast<long>(kXmMaxVolume)));
    m.instruments.push_back(std::move(ins));
  }
  // Instrument numbers are the 1-based positions of the voices in song.voices.
  const auto instrumentOf = [&](Voice v) {
    const auto it = std::find(song.voices.begin(), song.voices.end(), v);
    if (it == song.voices.end()) throw std::invalid_argument("a part plays an instrument the song does not have");
    return static_cast<int>(it - song.voices.begin()) + 1;
  };

  std::vector<ChannelState> state(static_cast<size_t>(m.channels));
  // Equal patterns share one index, so a section's bars may point to patterns made earlier; order
  // entries hold the index in a byte.
  const auto addPattern = [&](XmPattern&& p) {
    // Identical bars share one pattern.
    for (size_t i = 0; i < m.patterns.size(); ++i)
      if (m.patterns[i] == p) {
        m.order.push_back(static_cast<uint8_t>(i));
        return;
      }
    if (m.patterns.size() >= kXmMaxRows) throw std::invalid_argument("too many patterns");
    m.patterns.push_back(std::move(p));
    m.order.push_back(static_cast<uint8_t>(m.patterns.size() - 1));
  };

  double clock = 0.0;
  for (size_t si = 0; si < song.sections.size(); ++si) {
    const Section& sec = song.sections[si];
    for (const Part& p : sec.parts)
      if (p.channel < 0 || p.channel >= musicChannels || p.bars.empty())
        throw std::invalid_argument("part of " + sec.name + " has no channel or no bars");
    // Unfitted length: for example, 4 bars at speed 6 and 125 bpm is 384 ticks * 0.02 s = 7.68 s.
    SectionTiming timing{sec.bpm, 0, 0, static_cast<double>(sec.bars) * kRowsPerBar * sec.speed * tickSeconds(sec.bpm)};
    if (sec.seconds > 0.0) timing = fitSection(sec.bars * kRowsPerBar, sec.speed, sec.seconds);
    // The first section's speed and tempo become the module's starting values.
    if (si == 0) {
      m.speed = sec.speed;
      m.bpm = timing.bpm;
    }
    // Recorded before the section's bars are added, so the value indexes the section's first bar
    // in the order list.
    out.sectionOrders.push_back(static_cast<int>(m.order.size()));
    out.sectionStarts.push_back(clock);
    clock += timing.seconds;

    for (int bar = 0; bar < sec.bars; ++bar) {
      // The filler becomes a 17th row in the section's last bar only.
      const bool filler = bar == sec.bars - 1 && timing.fillerSpeed > 0;
      PatternBuilder pb(kRowsPerBar + (filler ? 1 : 0), m.channels, state);
      const Chord chord = parseChord(sec.chords.at(static_cast<size_t>(bar) % sec.chords.size()));
      std::vector<bool> covered(static_cast<size_t>(m.channels), false);
      for (const Part& p : sec.parts) {
        if (bar < p.firstBar || bar > p.lastBar) continue;
        covered[static_cast<size_t>(p.channel)] = true;
        playPart(p, bar - p.firstBar, chord, instrumentOf(p.voice), pb, state);
      }
      // A channel no part plays in this bar falls silent.
      for (int ch = 0; ch < musicChannels; ++ch)
        if (!covered[static_cast<size_t>(ch)] && state[static_cast<size_t>(ch)].sounding) pb.keyOff(0, ch);
      // Both control channels use the same effect. In XM, values below 32 set the speed and larger
      // ones the tempo. Setting both at every section's start undoes a previous filler row.
      if (bar == 0) {
        pb.effect(0, speedChannel, kXmEffectSpeed, static_cast<uint8_t>(sec.speed));
        pb.effect(0, tempoChannel, kXmEffectSpeed, static_cast<uint8_t>(timing.bpm));
      }
      if (filler) {
        pb.effect(kRowsPerBar, speedChannel, kXmEffectSpeed, static_cast<uint8_t>(timing.fillerSpeed));
        pb.effect(kRowsPerBar, tempoChannel, kXmEffectSpeed, static_cast<uint8_t>(timing.fillerBpm));
      }
      addPattern(std::move(pb.pattern()));
    }
  }
  if (song.tailRows > 0) {
    PatternBuilder pb(song.tailRows, m.channels, state);
    for (int ch = 0; ch < musicChannels; ++ch)
      if (state[static_cast<size_t>(ch)].sounding) pb.keyOff(0, ch);
    // The tail runs at the pace of the last section, not of a filler row.
    const Section& last = song.sections.back();
    // The fitted tempo is worked out again so the tail matches the last section's bars rather than
    // its filler.
    const int bpm = last.seconds > 0.0 ? fitSection(last.bars * kRowsPerBar, last.speed, last.seconds).bpm : last.bpm;
    pb.effect(0, speedChannel, kXmEffectSpeed, static_cast<uint8_t>(last.speed));
    pb.effect(0, tempoChannel, kXmEffectSpeed, static_cast<uint8_t>(bpm));
    clock += static_cast<double>(song.tailRows) * last.speed * tickSeconds(bpm);
    addPattern(std::move(pb.pattern()));
  }
  // Restart points to the order index of the chosen section's first bar; at() throws if
  // restartSection is out of range.
  m.restart = out.sectionOrders.at(static_cast<size_t>(song.restartSection));
  out.length = clock;
  return out;
}

}  // namespace content
