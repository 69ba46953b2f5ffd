#include "show/TimeLine.h"

namespace krv {

TimeLineEvent::TimeLineEvent(float time) : TimeLineEvent(timeLine(), time) {}

TimeLineEvent::TimeLineEvent(TimeLine& line, float time) : time_(time) { line.schedule(this); }

TimeLine::~TimeLine() { clear(); }

void TimeLine::schedule(TimeLineEvent* event) {
  event->time_ += baseTime_;
  // A multimap inserts after every element of equal key, which keeps events
  // of equal time in the order they were scheduled.
  const Events::iterator it = events_.insert({event->time_, event});
  // With every earlier event fired the cursor sits at the end; an event that
  // lands after all of them and after the time already reached is ahead of
  // the cursor. One at or before that time is behind it and waits for the
  // next rewind, like any event scheduled behind the cursor.
  if (cursor_ == events_.end() && std::next(it) == events_.end() && event->time_ > reached_) cursor_ = it;
}

void TimeLine::advance(float showTime) {
  if (showTime > reached_) reached_ = showTime;
  while (cursor_ != events_.end() && cursor_->first <= showTime) {
    TimeLineEvent* event = cursor_->second;
    event->fire(showTime);
    delete event;
    cursor_ = events_.erase(cursor_);
  }
}

void TimeLine::clear() {
  for (auto& [time, event] : events_) delete event;
  events_.clear();
  rewind();
}

TimeLine& timeLine() {
  static TimeLine line;
  return line;
}

std::vector<const TimeLineEvent*> TimeLine::pendingEvents() const {
  std::vector<const TimeLineEvent*> pending;
  for (auto it = cursor_; it != events_.end(); ++it) pending.push_back(it->second);
  return pending;
}

}  // namespace krv
