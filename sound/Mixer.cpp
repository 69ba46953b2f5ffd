/*
 * Mixes every loaded module and every stream that holds a channel into one interleaved stereo
 * buffer for the audio device. Modules and streams share one id counter, starting at 1, so a
 * channel's stream id of 0 can mean free. A stream plays only while its channel and its own
 * channel index point at each other; releaseChannel clears both sides at once. Render mixes in
 * chunks of at most kChunkFrames, then clamps the sum and calls end callbacks. Every public method
 * takes the recursive lock; the find and release helpers expect it already held.
 */
#include "sound/Mixer.h"

#include <algorithm>
#include <cmath>

#include "core/Errors.h"

namespace krv::sound {
namespace {

constexpr int kStereo = 2;          // channels
constexpr int kChunkFrames = 1024;  // frames mixed per pass
constexpr int kMiddlePan = 128;
constexpr int kMaxPan = 255;

std::uint32_t idOf(SoundModuleHandle module) { return static_cast<std::uint32_t>(module); }
std::uint32_t idOf(SoundStreamHandle stream) { return static_cast<std::uint32_t>(stream); }

// Balance gains of a pan value: the side away from the pan is attenuated, the
// other one kept.
void panGains(int pan, float& left, float& right) {
  left = 1.0f;
  right = 1.0f;
  if (pan == kStereoPan) return;
  if (pan > kMiddlePan) left = static_cast<float>(kMaxPan - pan) / (kMaxPan - kMiddlePan);
  if (pan < kMiddlePan) right = static_cast<float>(pan) / kMiddlePan;
}

}  // namespace

Mixer::Mixer() : scratch_(kChunkFrames * kStereo) { ended_.reserve(64); }

Mixer::~Mixer() = default;

// Every stream loses its channel here, since the old channel indices mean nothing in the new
// vector. The reserve keeps render from allocating: each channel adds at most one ended id per
// render, because its slot is freed when its stream ends.
void Mixer::start(int rate, int channelCount) {
  KRV_ASSERT(rate > 0 && channelCount > 0);
  std::lock_guard lock(mutex_);
  rate_ = rate;
  channels_.assign(static_cast<size_t>(channelCount), Channel{});
  for (auto& [id, stream] : streams_) stream.channel = -1;
  ended_.reserve(static_cast<size_t>(channelCount));
}

void Mixer::clear() {
  std::lock_guard lock(mutex_);
  modules_.clear();
  streams_.clear();
  channels_.clear();
  ended_.clear();
}

SoundModuleHandle Mixer::addModule(std::unique_ptr<ModulePlayer> module) {
  std::lock_guard lock(mutex_);
  const std::uint32_t id = nextId_++;
  modules_.emplace(id, std::move(module));
  return SoundModuleHandle{id};
}

// Caller holds the lock; null for an unknown or freed id.
ModulePlayer* Mixer::findModule(SoundModuleHandle module) {
  const auto found = modules_.find(idOf(module));
  return found == modules_.end() ? nullptr : found->second.get();
}

SoundError Mixer::freeModule(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  return modules_.erase(idOf(module)) == 1 ? kNoError : kInvalidParameter;
}

SoundError Mixer::playModule(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  ModulePlayer* player = findModule(module);
  if (player == nullptr) return kInvalidParameter;
  player->play();
  return kNoError;
}

SoundError Mixer::stopModule(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  ModulePlayer* player = findModule(module);
  if (player == nullptr) return kInvalidParameter;
  player->stop();
  return kNoError;
}

SoundError Mixer::setModuleVolume(SoundModuleHandle module, int volume) {
  std::lock_guard lock(mutex_);
  ModulePlayer* player = findModule(module);
  if (player == nullptr || volume < 0 || volume > ModulePlayer::kMaxVolume) {
    return kInvalidParameter;
  }
  player->setMasterVolume(volume);
  return kNoError;
}

SoundError Mixer::setModuleSeparation(SoundModuleHandle module, float separation) {
  std::lock_guard lock(mutex_);
  ModulePlayer* player = findModule(module);
  // Written to refuse NaN as well.
  if (player == nullptr || !(separation >= 0.0f && separation <= ModulePlayer::kFullSeparation)) {
    return kInvalidParameter;
  }
  player->setPanSeparation(separation);
  return kNoError;
}

ModuleType Mixer::moduleType(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  const ModulePlayer* player = findModule(module);
  return player == nullptr ? kModuleTypeNone : player->type();
}

int Mixer::moduleVolume(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  const ModulePlayer* player = findModule(module);
  return player == nullptr ? -1 : player->masterVolume();
}

float Mixer::moduleSeparation(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  const ModulePlayer* player = findModule(module);
  return player == nullptr ? -1.0f : player->panSeparation();
}

bool Mixer::modulePlaying(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  const ModulePlayer* player = findModule(module);
  return player != nullptr && player->playing();
}

SoundError Mixer::setModuleTime(SoundModuleHandle module, int milliseconds) {
  std::lock_guard lock(mutex_);
  ModulePlayer* player = findModule(module);
  if (player == nullptr || milliseconds < 0) return kInvalidParameter;
  // Milliseconds become seconds; the player gets the rate to drop frames up to the exact time.
  player->seek(milliseconds * 0.001, rate_);
  return kNoError;
}

int Mixer::moduleTime(SoundModuleHandle module) {
  std::lock_guard lock(mutex_);
  const ModulePlayer* player = findModule(module);
  // Seconds are rounded to the nearest millisecond, so 1.2346 s reads back as 1235.
  return player == nullptr ? -1 : static_cast<int>(std::lround(player->position() * 1000.0));
}

SoundStreamHandle Mixer::addStream(std::unique_ptr<StreamPlayer> stream) {
  std::lock_guard lock(mutex_);
  const std::uint32_t id = nextId_++;
  streams_[id].player = std::move(stream);
  return SoundStreamHandle{id};
}

// Caller holds the lock; the pointer stays valid only until that stream is erased.
Mixer::Stream* Mixer::findStream(SoundStreamHandle stream) {
  const auto found = streams_.find(idOf(stream));
  return found == streams_.end() ? nullptr : &found->second;
}

void Mixer::releaseChannel(Stream& stream) {
  if (stream.channel >= 0) channels_[static_cast<size_t>(stream.channel)] = Channel{};
  stream.channel = -1;
}

SoundError Mixer::closeStream(SoundStreamHandle stream) {
  std::lock_guard lock(mutex_);
  Stream* found = findStream(stream);
  if (found == nullptr) return kInvalidParameter;
  releaseChannel(*found);
  streams_.erase(idOf(stream));
  return kNoError;
}

SoundError Mixer::setEndCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                 int userData) {
  std::lock_guard lock(mutex_);
  Stream* found = findStream(stream);
  if (found == nullptr) return kInvalidParameter;
  found->endCallback = callback;
  found->endUserData = userData;
  return kNoError;
}

SoundError Mixer::setSyncCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                  int userData) {
  std::lock_guard lock(mutex_);
  Stream* found = findStream(stream);
  if (found == nullptr) return kInvalidParameter;
  found->syncCallback = callback;
  found->syncUserData = userData;
  return kNoError;
}

// Both a replayed stream and a stream asked onto a taken channel move rather than sound twice.
// Example with channel streams {5, 0, 7} and kAnyFreeChannel: the lowest free index, 1, is chosen.
// Values below kAnyFreeChannel or past the last channel are refused.
int Mixer::playStream(int channel, SoundStreamHandle stream, SoundError& error) {
  std::lock_guard lock(mutex_);
  Stream* found = findStream(stream);
  const int channelCount = static_cast<int>(channels_.size());
  if (found == nullptr || channel < kAnyFreeChannel || channel >= channelCount) {
    error = kInvalidParameter;
    return -1;
  }
  // Freed first, so a stream already playing can be found again as the free channel or moved to
  // another one.
  releaseChannel(*found);
  if (channel == kAnyFreeChannel) {
    const auto isFree = [](const Channel& c) { return c.stream == 0; };
    const auto freeChannel = std::find_if(channels_.begin(), channels_.end(), isFree);
    if (freeChannel == channels_.end()) {
      error = kChannelAllocFailed;
      return -1;
    }
    channel = static_cast<int>(freeChannel - channels_.begin());
  }
  // A stream that held the asked channel gives it up.
  Channel& target = channels_[static_cast<size_t>(channel)];
  if (target.stream != 0) streams_[target.stream].channel = -1;
  // The channel starts at stereo pan, and the stream plays again from its start.
  target = Channel{idOf(stream), kStereoPan};
  found->channel = channel;
  found->player->rewind();
  return channel;
}

// Only a channel that holds a stream takes a pan, and a new playStream resets it to stereo.
SoundError Mixer::setPan(int channel, int pan) {
  std::lock_guard lock(mutex_);
  if (channel < 0 || channel >= static_cast<int>(channels_.size()) ||
      channels_[static_cast<size_t>(channel)].stream == 0 || pan < kStereoPan || pan > kMaxPan) {
    return kInvalidParameter;
  }
  channels_[static_cast<size_t>(channel)].pan = pan;
  return kNoError;
}

bool Mixer::streamPlaying(SoundStreamHandle stream) {
  std::lock_guard lock(mutex_);
  const Stream* found = findStream(stream);
  return found != nullptr && found->channel >= 0;
}

SoundError Mixer::setStreamTime(SoundStreamHandle stream, int milliseconds) {
  std::lock_guard lock(mutex_);
  Stream* found = findStream(stream);
  if (found == nullptr || milliseconds < 0) return kInvalidParameter;
  // In 64 bits, so long times do not overflow: 1500 ms at 44100 Hz gives 66150 frames.
  found->player->seek(static_cast<long>(static_cast<int64_t>(milliseconds) * rate_ / 1000));
  return kNoError;
}

int Mixer::streamTime(SoundStreamHandle stream) {
  std::lock_guard lock(mutex_);
  const Stream* found = findStream(stream);
  if (found == nullptr || rate_ <= 0) return -1;
  // The inverse of setStreamTime, truncated: 66150 frames at 44100 Hz gives 1500 ms.
  return static_cast<int>(static_cast<int64_t>(found->player->position()) * 1000 / rate_);
}

// Modules add into `out` first, using scratch as their buffer; each stream then reuses the same
// scratch, so only one source's frames sit there at a time.
void Mixer::mixChunk(float* out, int frames, std::vector<std::uint32_t>& ended) {
  float* scratch = scratch_.data();
  for (auto& [id, module] : modules_) module->mixInto(out, scratch, frames, rate_);
  for (Channel& channel : channels_) {
    if (channel.stream == 0) continue;
    // The id exists: a stream leaves the map only through closeStream or clear, and both free its
    // channel first.
    Stream& stream = streams_[channel.stream];
    const int got = stream.player->read(scratch, frames);  // frames
    float left = 1.0f;
    float right = 1.0f;
    panGains(channel.pan, left, right);
    for (int i = 0; i < got; ++i) {
      out[i * kStereo] += scratch[i * kStereo] * left;
      out[i * kStereo + 1] += scratch[i * kStereo + 1] * right;
    }
    // A short read means the stream has run out: it is listed once and its channel freed, so later
    // chunks of this render skip it.
    if (got < frames) {
      ended.push_back(channel.stream);
      releaseChannel(stream);
    }
  }
}

void Mixer::render(float* out, int frames) {
  std::lock_guard lock(mutex_);
  std::fill(out, out + static_cast<size_t>(frames) * kStereo, 0.0f);
  ended_.clear();
  // Example: 2500 frames are mixed as 1024, 1024 and 452.
  for (int done = 0; done < frames; done += kChunkFrames) {
    mixChunk(out + static_cast<size_t>(done) * kStereo, std::min(kChunkFrames, frames - done),
             ended_);
  }
  // Clamped only after every source is summed, so loud sources can cancel before the limit
  // applies.
  for (size_t i = 0; i < static_cast<size_t>(frames) * kStereo; ++i) {
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
  // A callback may close streams, its own included: each one is looked up
  // again, and the list is a copy of what ended.
  const std::vector<std::uint32_t> ended = ended_;
  // Runs with the lock still held; the recursive mutex lets the callback call back into the mixer.
  for (const std::uint32_t id : ended) {
    const Stream* stream = findStream(SoundStreamHandle{id});
    if (stream != nullptr && stream->endCallback != nullptr) {
      stream->endCallback(SoundStreamHandle{id}, nullptr, 0, stream->endUserData);
    }
  }
}

}  // namespace krv::sound
