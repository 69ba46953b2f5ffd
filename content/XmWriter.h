#pragma once
// Writes FastTracker 2 extended modules (XM, version 1.04): patterns packed
// cell by cell, instruments with envelopes and 16-bit delta-coded samples,
// linear frequency table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/Bytes.h"

namespace content {

constexpr uint8_t kXmKeyOff = 97;       // the note value that releases a note
constexpr uint8_t kXmMaxNote = 96;      // B-7
constexpr uint8_t kXmVolumeSet = 0x10;  // volume column: 0x10 + 0..64 sets the volume
constexpr uint8_t kXmMaxVolume = 64;
constexpr uint8_t kXmEffectPanning = 0x08;  // 8xx: panning 0..255
constexpr uint8_t kXmEffectSpeed = 0x0F;    // Fxx: ticks per row below 0x20, tempo (BPM) from 0x20
constexpr int kXmMaxRows = 256;
constexpr int kXmMaxChannels = 32;

struct XmCell {
  uint8_t note = 0;        // 1..96 (C-0..B-7), kXmKeyOff, 0 for none
  uint8_t instrument = 0;  // 1-based, 0 for none
  uint8_t volume = 0;      // volume column byte, 0 for none
  uint8_t effect = 0;
  uint8_t param = 0;
  bool empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0; }
  bool operator==(const XmCell&) const = default;
};

class XmPattern {
 public:
  XmPattern(int rows, int channels);
  int rows() const { return rows_; }
  int channels() const { return channels_; }
  XmCell& at(int row, int channel);
  const XmCell& at(int row, int channel) const;
  bool operator==(const XmPattern&) const = default;

 private:
  int rows_;
  int channels_;
  std::vector<XmCell> cells_;
};

enum class XmLoop : uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
  std::string name;
  std::vector<int16_t> data;
  uint32_t loopStart = 0;   // samples
  uint32_t loopLength = 0;  // samples
  XmLoop loop = XmLoop::None;
  uint8_t volume = kXmMaxVolume;  // 0..64
  int8_t finetune = 0;            // 1/128 semitone
  uint8_t panning = 128;          // 0 left .. 255 right
  int8_t relativeNote = 0;        // semitones
};

struct XmEnvelope {
  struct Point {
    uint16_t tick;
    uint8_t value;  // 0..64
  };
  std::vector<Point> points;  // up to 12; empty means off
  int sustainPoint = -1;      // index, or -1
  int loopStart = -1;         // index, or -1 for no loop
  int loopEnd = -1;
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;
  std::array<uint8_t, kXmMaxNote> sampleForNote{};  // sample index per note
  XmEnvelope volume;
  XmEnvelope panning;
  uint16_t fadeout = 0;  // volume lost per tick after key off, out of 65536
  uint8_t vibratoType = 0;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
};

struct XmModule {
  std::string name;
  int channels = 8;
  int speed = 6;    // ticks per row
  int bpm = 125;    // a tick lasts 2.5 / bpm seconds
  int restart = 0;  // order index the song continues at after its end
  std::vector<uint8_t> order;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

// The module's file bytes; throws std::invalid_argument on a module that
// does not fit the format.
Bytes writeXm(const XmModule& module);

}  // namespace content
