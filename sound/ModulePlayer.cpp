#include "sound/ModulePlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/Errors.h"

namespace krv::sound {
namespace {

// libopenmpt reports loading remarks on a stream; the show prints nothing of
// them, but keeps the first few kilobytes for whoever asks (a cut file is
// told there, and nowhere else).
class RemarkBuffer : public std::streambuf {
 public:
  static constexpr size_t kLimit = 4096;  // bytes kept
  std::string text;

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof() && text.size() < kLimit) text.push_back(static_cast<char>(c));
    return c;
  }
};

constexpr int kLoopForever = -1;  // libopenmpt repeat count

ModuleType typeOf(const std::string& formatName) {
  if (formatName == "mod") return kModuleTypeMod;
  if (formatName == "s3m") return kModuleTypeS3m;
  if (formatName == "xm") return kModuleTypeXm;
  if (formatName == "it") return kModuleTypeIt;
  return kModuleTypeOther;
}

// The whole file, or false when it cannot be read.
bool readFile(const std::string& path, std::vector<std::byte>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();  // bytes
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  if (size > 0) in.read(reinterpret_cast<char*>(bytes.data()), size);
  return static_cast<bool>(in);
}

}  // namespace

// Declared in this order so that the decoder, which keeps a reference to its
// log stream, goes first.
struct ModulePlayer::Parts {
  RemarkBuffer logBuffer;
  std::ostream log{&logBuffer};
  std::unique_ptr<openmpt::module> decoder;  // owned
};

ModulePlayer::ModulePlayer(std::unique_ptr<Parts> parts, ModuleType type)
    : parts_(std::move(parts)), type_(type) {}

ModulePlayer::~ModulePlayer() = default;

std::unique_ptr<ModulePlayer> ModulePlayer::load(const std::string& path, SoundError& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    error = kFileNotFound;
    return nullptr;
  }
  try {
    std::vector<std::byte> bytes;
    if (!readFile(path, bytes)) {
      error = kFileLoadFailed;
      return nullptr;
    }
    if (bytes.empty() ||
        openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, bytes.data(),
                                   bytes.size(), bytes.size()) ==
            openmpt::probe_file_header_result_failure) {
      error = kUnknownFileFormat;
      return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->decoder = std::make_unique<openmpt::module>(bytes, parts->log);
    parts->decoder->set_repeat_count(kLoopForever);
    const ModuleType type = typeOf(parts->decoder->get_metadata("type"));
    std::string warnings = parts->decoder->get_metadata("warnings");
    if (warnings.empty()) warnings = parts->logBuffer.text;
    std::unique_ptr<ModulePlayer> player(new ModulePlayer(std::move(parts), type));
    player->loadWarnings_ = std::move(warnings);
    return player;
  } catch (const std::bad_alloc&) {
    error = kOutOfMemory;
  } catch (const std::exception&) {
    // openmpt::exception: the header looked right, the rest did not.
    error = kFileLoadFailed;
  }
  return nullptr;
}

void ModulePlayer::setMasterVolume(int volume) {
  KRV_ASSERT(volume >= 0 && volume <= kMaxVolume);
  masterVolume_ = volume;
}

void ModulePlayer::setPanSeparation(float separation) {
  KRV_ASSERT(separation >= 0.0f && separation <= kFullSeparation);
  panSeparation_ = separation;
  // libopenmpt's own stereo width is 100 percent for the module's panning.
  const int percent = static_cast<int>(std::lround(separation * 100.0f));
  parts_->decoder->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, percent);
}

void ModulePlayer::play() {
  parts_->decoder->set_position_order_row(0, 0);
  position_ = 0.0;
  playing_ = true;
}

void ModulePlayer::stop() { playing_ = false; }

void ModulePlayer::seek(double seconds, int rate) {
  seconds = std::max(0.0, seconds);
  // Past the end the song has started again from its first order.
  const double duration = parts_->decoder->get_duration_seconds();  // seconds
  const double inSong = duration > 0.0 ? std::fmod(seconds, duration) : 0.0;  // seconds
  // The decoder lands on the start of a row near the time, before or after
  // it: it is sent further back until it lands before, then the rest up to
  // the time is rendered and dropped.
  double back = 0.0;     // seconds
  double reached = 0.0;  // seconds
  for (int tries = 0; tries < 32; ++tries) {
    const double target = std::max(0.0, inSong - back);
    reached = parts_->decoder->set_position_seconds(target);
    if (reached <= inSong || target == 0.0) break;
    back = back * 2.0 + 0.05;
  }
  constexpr long kMostDropped = 10;  // seconds
  const long skip = std::clamp(std::lround((inSong - reached) * rate), 0L, kMostDropped * rate);  // frames
  constexpr long kPiece = 4096;  // frames
  std::vector<float> dropped(static_cast<size_t>(kPiece) * 2);
  long done = 0;  // frames
  while (done < skip) {
    const size_t asked = static_cast<size_t>(std::min(skip - done, kPiece));
    const size_t got = parts_->decoder->read_interleaved_stereo(rate, asked, dropped.data());
    done += static_cast<long>(got);
    if (got < asked) break;
  }
  position_ = seconds - inSong + reached + static_cast<double>(done) / rate;
}

void ModulePlayer::mixInto(float* mix, float* scratch, int frames, int rate) {
  if (!playing_ || frames <= 0) return;
  const size_t rendered = parts_->decoder->read_interleaved_stereo(
      rate, static_cast<size_t>(frames), scratch);  // frames
  position_ += static_cast<double>(rendered) / rate;
  const float gain = static_cast<float>(masterVolume_) / kMaxVolume;
  for (size_t i = 0; i < rendered * 2; ++i) mix[i] += scratch[i] * gain;
  // A looping module renders every frame asked for; fewer means the decoder
  // gave up on the song.
  if (rendered < static_cast<size_t>(frames)) playing_ = false;
}

}  // namespace krv::sound
