#pragma once
// The show's schedule: every timed event, ordered by time, each fired exactly
// once when the show clock reaches it.

#include <cstddef>
#include <limits>
#include <map>
#include <vector>

namespace krv {

class TimeLine;

// A scheduled event. Constructing one schedules it: the timeline owns it from
// then on and destroys it after it fires (or when cleared).
class TimeLineEvent {
 public:
  // Schedules into the process-wide timeline.
  explicit TimeLineEvent(float time);
  // Schedules into `line` (tests use their own timelines).
  TimeLineEvent(TimeLine& line, float time);
  virtual ~TimeLineEvent() = default;

  TimeLineEvent(const TimeLineEvent&) = delete;
  TimeLineEvent& operator=(const TimeLineEvent&) = delete;

  // Does the event's work; `showTime` is the time of the advance that fires it.
  virtual void fire(float showTime) = 0;

  // The scheduled time, base time included once scheduled. Seconds.
  float time() const { return time_; }

 private:
  friend class TimeLine;
  float time_;  // seconds of show time
};

class TimeLine {
 public:
  TimeLine() : cursor_(events_.end()) {}
  virtual ~TimeLine();
  TimeLine(const TimeLine&) = delete;
  TimeLine& operator=(const TimeLine&) = delete;

  // Takes ownership; adds the base time to the event's time and inserts it
  // after every event of equal time.
  void schedule(TimeLineEvent* event);
  // Moves the cursor to the earliest event.
  void rewind() {
    cursor_ = events_.begin();
    reached_ = -std::numeric_limits<float>::infinity();
  }
  // Fires, in order, every event from the cursor whose time is not after
  // `showTime`, destroying each after it fires.
  void advance(float showTime);
  // Destroys every remaining event and rewinds.
  void clear();

  // Added to the time of every event scheduled from now on. Seconds.
  void setBaseTime(float seconds) { baseTime_ = seconds; }
  float baseTime() const { return baseTime_; }
  size_t pending() const { return events_.size(); }
  // Every event not yet fired, in firing order (tests and tools).
  std::vector<const TimeLineEvent*> pendingEvents() const;

 private:
  using Events = std::multimap<float, TimeLineEvent*>;
  Events events_;              // owned events
  Events::iterator cursor_;    // the next event to fire
  float baseTime_ = 0.0f;      // seconds
  // The time the cursor has passed since the last rewind: the latest advance.
  float reached_ = -std::numeric_limits<float>::infinity();  // seconds
};

// The process-wide timeline, alive before the program's entry runs.
TimeLine& timeLine();

}  // namespace krv
