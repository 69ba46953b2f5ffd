/*
 * Serialises an XmModule to little-endian XM bytes in the format's fixed order. The module header
 * with its 256-entry order table comes first. Each pattern follows as a nine-byte header and its
 * packed cells, then each instrument as a padded header, all its sample headers and then all its
 * delta-coded sample data. writeXm checks counts and cross-references and throws
 * std::invalid_argument on any violation, so a caller gets a complete file or an exception.
 * XmPattern stores cells row-major and bounds-checks each access.
 */
#include "content/XmWriter.h"

#include <stdexcept>

namespace content {

namespace {

constexpr const char* kSignature = "Extended Module: ";
constexpr size_t kNameLength = 20;        // bytes
constexpr size_t kTrackerNameLength = 20; // bytes
constexpr uint8_t kNameEnd = 0x1A;
constexpr uint16_t kVersion = 0x0104;
// 4 bytes of the size field, eight 16-bit fields and the 256-byte order table: 4 + 16 + 256 = 276.
constexpr uint32_t kHeaderSize = 276;         // bytes, counted from the size field
constexpr size_t kOrderTableLength = 256;     // entries
constexpr uint16_t kLinearFrequencies = 1;    // header flag
constexpr uint32_t kPatternHeaderSize = 9;    // bytes
constexpr uint32_t kInstrumentHeaderSize = 263;  // bytes, with the reserved tail
constexpr size_t kInstrumentFixedPart = 241;  // bytes up to and including the fadeout field
constexpr uint32_t kSampleHeaderSize = 40;    // bytes
constexpr size_t kInstrumentNameLength = 22;  // bytes
constexpr size_t kSampleNameLength = 22;      // bytes
constexpr size_t kEnvelopePoints = 12;
constexpr uint8_t kEnvelopeOn = 1;
constexpr uint8_t kEnvelopeSustain = 2;
constexpr uint8_t kEnvelopeLoop = 4;
constexpr uint8_t kSample16Bit = 0x10;
// With this bit set, the remaining bits say which fields follow. An empty cell costs one byte and
// a full one six.
constexpr uint8_t kPackedCell = 0x80;  // the first byte of a cell is a mask of the fields that follow
constexpr uint8_t kHasNote = 0x01;
constexpr uint8_t kHasInstrument = 0x02;
constexpr uint8_t kHasVolume = 0x04;
constexpr uint8_t kHasEffect = 0x08;
constexpr uint8_t kHasParam = 0x10;

// Always writes 12 points of two 16-bit values, 48 bytes, padding unused points with zeros.
void writeEnvelope(ByteWriter& w, const XmEnvelope& e) {
  if (e.points.size() > kEnvelopePoints) throw std::invalid_argument("an envelope has at most 12 points");
  for (size_t i = 0; i < kEnvelopePoints; ++i) {
    w.u16(i < e.points.size() ? e.points[i].tick : 0);
    w.u16(i < e.points.size() ? e.points[i].value : 0);
  }
}

// An envelope counts as on whenever it has points. The sustain and loop bits come from
// non-negative indices.
uint8_t envelopeFlags(const XmEnvelope& e) {
  if (e.points.empty()) return 0;
  uint8_t f = kEnvelopeOn;
  if (e.sustainPoint >= 0) f |= kEnvelopeSustain;
  if (e.loopStart >= 0) f |= kEnvelopeLoop;
  return f;
}

// Walks rows, then channels, writing the mask and then only the non-zero fields in the order note,
// instrument, volume, effect, param. Zero means none, so it can be left out.
Bytes packPattern(const XmPattern& p) {
  ByteWriter w(ByteOrder::Little);
  for (int row = 0; row < p.rows(); ++row)
    for (int ch = 0; ch < p.channels(); ++ch) {
      const XmCell& c = p.at(row, ch);
      uint8_t mask = kPackedCell;
      if (c.note) mask |= kHasNote;
      if (c.instrument) mask |= kHasInstrument;
      if (c.volume) mask |= kHasVolume;
      if (c.effect) mask |= kHasEffect;
      if (c.param) mask |= kHasParam;
      w.u8(mask);
      if (c.note) w.u8(c.note);
      if (c.instrument) w.u8(c.instrument);
      if (c.volume) w.u8(c.volume);
      if (c.effect) w.u8(c.effect);
      if (c.param) w.u8(c.param);
    }
  return w.take();
}

}  // namespace

XmPattern::XmPattern(int rows, int channels)
    : rows_(rows), channels_(channels), cells_(static_cast<size_t>(rows) * static_cast<size_t>(channels)) {
  if (rows < 1 || rows > kXmMaxRows) throw std::invalid_argument("a pattern has 1 to 256 rows");
  if (channels < 1 || channels > kXmMaxChannels) throw std::invalid_argument("a pattern has 1 to 32 channels");
}

// Row-major: row 2, channel 3 of an 8-channel pattern is cell 2 x 8 + 3 = 19.
XmCell& XmPattern::at(int row, int channel) {
  if (row < 0 || row >= rows_ || channel < 0 || channel >= channels_) throw std::out_of_range("pattern cell");
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
}

const XmCell& XmPattern::at(int row, int channel) const {
  // Reuses the checked non-const lookup and only reads through it.
  return const_cast<XmPattern*>(this)->at(row, channel);
}

Bytes writeXm(const XmModule& m) {
  if (m.channels < 2 || m.channels > kXmMaxChannels || m.channels % 2 != 0)
    throw std::invalid_argument("an even number of channels, 2 to 32");
  if (m.order.empty() || m.order.size() > kOrderTableLength) throw std::invalid_argument("1 to 256 orders");
  if (m.restart < 0 || static_cast<size_t>(m.restart) >= m.order.size())
    throw std::invalid_argument("restart outside the order list");
  if (m.patterns.empty() || m.patterns.size() > kOrderTableLength) throw std::invalid_argument("1 to 256 patterns");
  // Every order entry must index an existing pattern.
  for (uint8_t o : m.order)
    if (o >= m.patterns.size()) throw std::invalid_argument("order names a missing pattern");
  if (m.instruments.size() > 128) throw std::invalid_argument("at most 128 instruments");

  ByteWriter w(ByteOrder::Little);
  w.fixedText(kSignature, 17);
  w.fixedText(m.name, kNameLength, ' ');
  w.u8(kNameEnd);
  w.fixedText("makecontent", kTrackerNameLength, ' ');
  w.u16(kVersion);
  w.u32(kHeaderSize);
  w.u16(static_cast<uint16_t>(m.order.size()));
  w.u16(static_cast<uint16_t>(m.restart));
  w.u16(static_cast<uint16_t>(m.channels));
  w.u16(static_cast<uint16_t>(m.patterns.size()));
  w.u16(static_cast<uint16_t>(m.instruments.size()));
  w.u16(kLinearFrequencies);
  w.u16(static_cast<uint16_t>(m.speed));
  w.u16(static_cast<uint16_t>(m.bpm));
  // The table is always 256 bytes; entries past the order length are 0.
  for (size_t i = 0; i < kOrderTableLength; ++i) w.u8(i < m.order.size() ? m.order[i] : 0);

  for (const XmPattern& p : m.patterns) {
    // Packed cells carry no channel number, so each pattern must have exactly the module's channel
    // count.
    if (p.channels() != m.channels) throw std::invalid_argument("pattern channel count differs from the module's");
    const Bytes packed = packPattern(p);
    w.u32(kPatternHeaderSize);
    w.u8(0);  // packing type
    w.u16(static_cast<uint16_t>(p.rows()));
    w.u16(static_cast<uint16_t>(packed.size()));
    w.bytes(packed);
  }

  for (const XmInstrument& ins : m.instruments) {
    if (ins.samples.empty() || ins.samples.size() > 16) throw std::invalid_argument("1 to 16 samples per instrument");
    const size_t start = w.size();
    w.u32(kInstrumentHeaderSize);
    w.fixedText(ins.name, kInstrumentNameLength);
    w.u8(0);  // type
    w.u16(static_cast<uint16_t>(ins.samples.size()));
    w.u32(kSampleHeaderSize);
    for (uint8_t s : ins.sampleForNote) {
      if (s >= ins.samples.size()) throw std::invalid_argument("note map names a missing sample");
      w.u8(s);
    }
    writeEnvelope(w, ins.volume);
    writeEnvelope(w, ins.panning);
    // Counts and indices follow the envelopes. An index of -1 is written as 0, and its flag bit
    // stays off.
    w.u8(static_cast<uint8_t>(ins.volume.points.size()));
    w.u8(static_cast<uint8_t>(ins.panning.points.size()));
    w.u8(static_cast<uint8_t>(std::max(ins.volume.sustainPoint, 0)));
    w.u8(static_cast<uint8_t>(std::max(ins.volume.loopStart, 0)));
    w.u8(static_cast<uint8_t>(std::max(ins.volume.loopEnd, 0)));
    w.u8(static_cast<uint8_t>(std::max(ins.panning.sustainPoint, 0)));
    w.u8(static_cast<uint8_t>(std::max(ins.panning.loopStart, 0)));
    w.u8(static_cast<uint8_t>(std::max(ins.panning.loopEnd, 0)));
    w.u8(envelopeFlags(ins.volume));
    w.u8(envelopeFlags(ins.panning));
    w.u8(ins.vibratoType);
    w.u8(ins.vibratoSweep);
    w.u8(ins.vibratoDepth);
    w.u8(ins.vibratoRate);
    w.u16(ins.fadeout);
    // Size 4, name 22, type 1, count 2, sample header size 4, note map 96, envelopes 96, counts 2,
    // indices 6, flags 2, vibrato 4 and fadeout 2 add up to 241. Zeros then pad the header to 263.
    if (w.size() - start != kInstrumentFixedPart) throw std::logic_error("instrument header layout");
    while (w.size() - start < kInstrumentHeaderSize) w.u8(0);

    // All sample headers of an instrument come before any of its sample data.
    for (const XmSample& s : ins.samples) {
      if (s.loop != XmLoop::None && (s.loopLength == 0 || s.loopStart + s.loopLength > s.data.size()))
        throw std::invalid_argument("sample loop outside the sample");
      constexpr uint32_t kBytesPerSample = 2;
      // Lengths and loop points are in bytes, two per 16-bit value.
      w.u32(static_cast<uint32_t>(s.data.size()) * kBytesPerSample);
      w.u32(s.loop == XmLoop::None ? 0 : s.loopStart * kBytesPerSample);
      w.u32(s.loop == XmLoop::None ? 0 : s.loopLength * kBytesPerSample);
      w.u8(std::min(s.volume, kXmMaxVolume));
      w.s8(s.finetune);
      // The loop mode sits in the low bits beside the 16-bit flag, so Forward gives 0x11.
      w.u8(static_cast<uint8_t>(static_cast<uint8_t>(s.loop) | kSample16Bit));
      w.u8(s.panning);
      w.s8(s.relativeNote);
      w.u8(0);  // reserved
      w.fixedText(s.name, kSampleNameLength);
    }
    for (const XmSample& s : ins.samples) {
      // Delta coding: each value is stored as its difference from the one before.
      int16_t previous = 0;
      for (int16_t v : s.data) {
        // Example: values 100, 120, 90 are stored as 100, 20 and -30, that is 65506. Wrapping
        // 16-bit arithmetic keeps large jumps decodable by wrapping addition.
        w.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(previous)));
        previous = v;
      }
    }
  }
  return w.take();
}

}  // namespace content
