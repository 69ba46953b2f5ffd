#pragma once
// The timeline events that need no resource stock.

#include "show/TimeLine.h"

namespace krv {

class Brush;

// Activates a brush at the event's own scheduled time, so a brush activated
// late starts part-way through its animation, in step with the music.
class EvtActivateBrush : public TimeLineEvent {
 public:
  EvtActivateBrush(float time, Brush* brush) : TimeLineEvent(time), brush_(brush) {}
  EvtActivateBrush(TimeLine& line, float time, Brush* brush) : TimeLineEvent(line, time), brush_(brush) {}
  // An event destroyed unfired destroys its brush too.
  ~EvtActivateBrush() override;
  void fire(float showTime) override;

 private:
  Brush* brush_;  // owned until fired, then the active brush list's
};

// Stores a value into a target owned elsewhere (a brush's visible flag).
template <typename T>
class EvtChangeValue : public TimeLineEvent {
 public:
  EvtChangeValue(float time, T* target, T value) : TimeLineEvent(time), target_(target), value_(value) {}
  EvtChangeValue(TimeLine& line, float time, T* target, T value)
      : TimeLineEvent(line, time), target_(target), value_(value) {}
  void fire(float) override {
    if (target_) *target_ = value_;
  }

 private:
  T* target_;  // not owned
  T value_;
};

}  // namespace krv
