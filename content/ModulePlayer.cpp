/*
 * Each function loads its own copy of the module through load, so calls share no play state and
 * each can change repeat and end settings freely. load sends libopenmpt's log to a string stream
 * and makes the song stop at its end. orderAfterEnd overrides this to loop, while renderModule
 * plays once and reads the current order after each small block.
 */
#include "content/ModulePlayer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace content {

namespace {

constexpr size_t kBlockFrames = 4096;  // frames rendered per call
constexpr int kStereo = 2;

// libopenmpt writes its remarks to a stream; ours are kept out of the output.
struct LoadedModule {
  // Members are destroyed in reverse order of declaration, so the module goes before the log
  // stream it was given.
  std::ostringstream log;
  std::unique_ptr<openmpt::module> module;
};

std::unique_ptr<LoadedModule> load(const Bytes& bytes) {
  auto loaded = std::make_unique<LoadedModule>();
  try {
    loaded->module = std::make_unique<openmpt::module>(bytes, loaded->log);
  } catch (const openmpt::exception& e) {
    throw std::runtime_error(std::string("libopenmpt cannot load the module: ") + e.what());
  }
  loaded->module->ctl_set_text("play.at_end", "stop");
  return loaded;
}

}  // namespace

double moduleSeconds(const Bytes& module) { return load(module)->module->get_duration_seconds(); }

double orderStartSeconds(const Bytes& module, int order) {
  return load(module)->module->set_position_order_row(order, 0);
}

int orderAfterEnd(const Bytes& module, double after) {
  auto loaded = load(module);
  openmpt::module& m = *loaded->module;
  m.set_repeat_count(-1);
  m.ctl_set_text("play.at_end", "continue");
  constexpr int kCheckRate = 8000;  // Hz, enough to move the play position
  const double end = m.get_duration_seconds();
  // Playback starts half a second before the end, so the end is crossed by playing rather than by
  // seeking. With after = 2, 20000 frames are read at 8000 Hz in blocks of 8000, 8000 and 4000,
  // stopping early if a read returns nothing.
  m.set_position_seconds(std::max(0.0, end - 0.5));
  std::vector<float> scratch(static_cast<size_t>(kCheckRate) * kStereo);
  const auto frames = static_cast<size_t>((0.5 + after) * kCheckRate);
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, static_cast<size_t>(kCheckRate));
    if (m.read_interleaved_stereo(kCheckRate, n, scratch.data()) == 0) break;
    done += n;
  }
  return m.get_current_order();
}

RenderedModule renderModule(const Bytes& module, int sampleRate, const Progress& progress) {
  auto loaded = load(module);
  openmpt::module& m = *loaded->module;
  m.set_repeat_count(0);
  const double seconds = m.get_duration_seconds();
  const auto expected = static_cast<size_t>(seconds * sampleRate);
  RenderedModule out;
  out.samples.reserve((expected + kBlockFrames) * kStereo);
  out.orderFrames.assign(static_cast<size_t>(std::max(0, m.get_num_orders())), kNotReached);
  // at throws std::out_of_range for a module with no orders.
  out.orderFrames.at(0) = 0;
  std::vector<float> block(kOrderWatchFrames * kStereo);
  int lastOrder = 0;
  size_t frames = 0;
  size_t reported = 0;
  for (;;) {
    const size_t n = m.read_interleaved_stereo(sampleRate, kOrderWatchFrames, block.data());
    if (n == 0) break;
    // The order reached during this block began within it.
    const int order = m.get_current_order();
    if (order != lastOrder && order >= 0 && static_cast<size_t>(order) < out.orderFrames.size() &&
        out.orderFrames[static_cast<size_t>(order)] == kNotReached)
      out.orderFrames[static_cast<size_t>(order)] = frames;
    lastOrder = order;
    out.samples.insert(out.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * kStereo));
    frames += n;
    // Progress is reported about every 4096 frames and capped at 1 in case the frame count passes
    // the estimate taken from the duration.
    if (progress && expected > 0 && frames - reported >= kBlockFrames) {
      reported = frames;
      progress(std::min(1.0f, static_cast<float>(frames) / static_cast<float>(expected)));
    }
  }
  return out;
}

float peakLevel(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  return peak;
}

}  // namespace content
