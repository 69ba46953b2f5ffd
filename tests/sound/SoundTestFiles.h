#pragma once
// Small sound files made by the tests themselves: a one-instrument XM module
// and short MP3 streams encoded with LAME, in a scratch folder that goes away
// with the test.

#include <filesystem>
#include <string>
#include <vector>

namespace krv::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as a string.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct TestXm {
  int rows = 16;                  // of the one pattern, at speed 6 and 125 BPM: 120 ms a row
  int samplePanning = 128;        // 0 left, 128 middle, 255 right
  bool linearFrequencies = true;
};

// The bytes of an XM module: one pattern with a note on row 0 of channel 0
// playing a looped square wave for the whole pattern, the song one pattern
// long.
std::vector<unsigned char> makeTestXm(const TestXm& options = {});

struct TestMp3 {
  float seconds = 0.25f;   // length of the sound
  int sampleRate = 44100;  // Hz
  int channels = 2;
};

// The bytes of an MP3 file of a 440 Hz tone, with a LAME tag so that a
// decoder can give back exactly the samples encoded.
std::vector<unsigned char> makeTestMp3(const TestMp3& options = {});

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFile(const std::string& path, const std::string& text);

// Makes SDL use its dummy audio driver, which needs no sound hardware.
void useDummyAudio();

}  // namespace krv::test
