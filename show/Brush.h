#pragma once
// A render layer of the show: activated by the timeline at a time, it draws
// itself every frame at its local time (seconds since its activation) until
// its duration is over.

#include <cstdint>

#include "scene/Envelope.h"

namespace krv {

class Brush {
 public:
  static constexpr int kChannelCount = 9;

  Brush();
  virtual ~Brush() = default;
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  // Draws the brush for `localTime` (seconds), leaving the frame state as it
  // found it.
  virtual void render(float localTime) = 0;
  // True when the duration is non-zero and not greater than `localTime`.
  virtual bool isFinished(float localTime) { return duration != 0.0f && duration <= localTime; }
  // Called once as the brush finishes, with its duration, before it is
  // dropped. A brush that sets what others read (a value, a camera) leaves it
  // as its envelope has it at the end, whichever frames were drawn, so the
  // show after it does not depend on the frame rate or on where it started.
  virtual void settle(float endTime) { (void)endTime; }

  // Animated channels. Without keys, channels 0-3 and 8 yield 0 and channels
  // 4-7 (the colour) yield 1; both ends hold the end key's value.
  Envelope channels[kChannelCount];
  int32_t layer = 0;               // 0 (drawn first) to 7
  float duration = 0.0f;           // seconds; 0 never finishes
  bool deleteWhenFinished = true;  // destroyed, not just dropped, when finished
  bool visible = true;             // honoured by the brushes that say so

 protected:
  // The nine channel values at `localTime`, evaluated once per frame.
  void evaluateChannels(float localTime);
  float value[kChannelCount] = {};
};

}  // namespace krv
