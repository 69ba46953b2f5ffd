#include "tests/sound/SoundTestFiles.h"

#include <lame/lame.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace krv::test {
namespace {

// Little-endian writer of the XM layout.
class Bytes {
 public:
  void u8(int v) { data.push_back(static_cast<unsigned char>(v & 0xff)); }
  void u16(int v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(static_cast<int>(v & 0xffff));
    u16(static_cast<int>(v >> 16));
  }
  void zeros(int count) { data.insert(data.end(), static_cast<size_t>(count), 0); }
  // A text in a fixed-size field, padded with zeros.
  void text(const char* s, int size) {
    const int length = static_cast<int>(std::strlen(s));
    for (int i = 0; i < size; ++i) u8(i < length ? s[i] : 0);
  }

  std::vector<unsigned char> data;
};

constexpr int kXmChannels = 2;
constexpr int kXmHeaderSize = 276;          // bytes, from the size field to the order table's end
constexpr int kXmInstrumentSize = 263;      // bytes, with one sample
constexpr int kXmSampleHeaderSize = 40;     // bytes
constexpr int kXmNoteC4 = 49;
constexpr int kSquareLength = 64;           // samples, one period
constexpr int kSquareLevel = 100;           // of 127

}  // namespace

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("krv_sound_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const { return (path_ / name).string(); }

std::vector<unsigned char> makeTestXm(const TestXm& options) {
  Bytes b;
  b.text("Extended Module: ", 17);
  b.text("krv test", 20);
  b.u8(0x1a);
  b.text("krv tests", 20);
  b.u16(0x0104);
  b.u32(kXmHeaderSize);
  b.u16(1);  // song length in orders
  b.u16(0);  // restart position
  b.u16(kXmChannels);
  b.u16(1);  // patterns
  b.u16(1);  // instruments
  b.u16(options.linearFrequencies ? 1 : 0);
  b.u16(6);    // speed, ticks a row
  b.u16(125);  // BPM
  b.zeros(256);  // order table: pattern 0 first

  // The pattern, packed: a note with its instrument, then empty cells.
  Bytes cells;
  for (int row = 0; row < options.rows; ++row) {
    for (int channel = 0; channel < kXmChannels; ++channel) {
      if (row == 0 && channel == 0) {
        cells.u8(0x80 | 0x01 | 0x02);
        cells.u8(kXmNoteC4);
        cells.u8(1);
      } else {
        cells.u8(0x80);
      }
    }
  }
  b.u32(9);  // pattern header size
  b.u8(0);   // packing type
  b.u16(options.rows);
  b.u16(static_cast<int>(cells.data.size()));
  b.data.insert(b.data.end(), cells.data.begin(), cells.data.end());

  // The instrument with its one sample.
  b.u32(kXmInstrumentSize);
  b.text("square", 22);
  b.u8(0);  // type
  b.u16(1);  // samples
  b.u32(kXmSampleHeaderSize);
  b.zeros(96);       // every note plays sample 0
  b.zeros(48 + 48);  // volume and panning envelopes
  b.zeros(2 + 6 + 2);  // envelope point counts, sustain and loop points, envelope types
  b.zeros(4);        // vibrato
  b.u16(0);          // fade-out
  b.zeros(22);       // reserved

  b.u32(kSquareLength);  // sample length, bytes
  b.u32(0);              // loop start
  b.u32(kSquareLength);  // loop length
  b.u8(64);              // volume
  b.u8(0);               // finetune
  b.u8(1);               // forward loop, 8-bit
  b.u8(options.samplePanning);
  b.u8(0);  // relative note
  b.u8(0);  // reserved
  b.text("square", 22);
  // 8-bit samples stored as differences from the previous one.
  int previous = 0;
  for (int i = 0; i < kSquareLength; ++i) {
    const int value = i < kSquareLength / 2 ? kSquareLevel : -kSquareLevel;
    b.u8(value - previous);
    previous = value;
  }
  return b.data;
}

std::vector<unsigned char> makeTestMp3(const TestMp3& options) {
  lame_global_flags* lame = lame_init();
  if (lame == nullptr) throw std::runtime_error("lame_init failed");
  lame_set_in_samplerate(lame, options.sampleRate);
  lame_set_out_samplerate(lame, options.sampleRate);
  lame_set_num_channels(lame, options.channels);
  lame_set_mode(lame, options.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 64);
  lame_set_quality(lame, 7);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw std::runtime_error("lame_init_params failed");
  }
  const int frames = static_cast<int>(std::lround(options.seconds * options.sampleRate));
  std::vector<short> left(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    left[static_cast<size_t>(i)] =
        static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / options.sampleRate));
  }
  std::vector<unsigned char> mp3(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
  int size = lame_encode_buffer(lame, left.data(), left.data(), frames, mp3.data(),
                                static_cast<int>(mp3.size()));
  if (size < 0) throw std::runtime_error("lame_encode_buffer failed");
  const int tail = lame_encode_flush(lame, mp3.data() + size, static_cast<int>(mp3.size()) - size);
  if (tail < 0) throw std::runtime_error("lame_encode_flush failed");
  mp3.resize(static_cast<size_t>(size + tail));
  // LAME left an empty first frame for the tag that tells the decoder the
  // encoder's delay and padding.
  unsigned char tag[4096];
  const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= sizeof tag && tagSize <= mp3.size()) {
    std::memcpy(mp3.data(), tag, tagSize);
  }
  lame_close(lame);
  return mp3;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

void useDummyAudio() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

}  // namespace krv::test
