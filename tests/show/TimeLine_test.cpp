/*
 * Tests for TimeLine, which orders and fires self-registering events. Each event passes its line
 * and time to the TimeLineEvent constructor; the test never deletes them, and they are gone once
 * fired or cleared. rewind puts the cursor at the start, and advance(t) fires each pending event
 * ahead of the cursor whose time is at most t, in time order with ties in creation order, passing
 * t rather than the scheduled time. An event scheduled at or behind the point the cursor has
 * already passed waits for the next rewind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/Events.h"
#include "show/TimeLine.h"

namespace {

// Records its name and the advance time into a shared journal when fired, and
// counts its destruction.
class RecordingEvent : public krv::TimeLineEvent {
 public:
  // destroyed is optional; when it is null, destruction is not counted.
  RecordingEvent(krv::TimeLine& line, float time, std::string name, std::vector<std::string>& journal,
                 int* destroyed = nullptr)
      : TimeLineEvent(line, time), name_(std::move(name)), journal_(journal), destroyed_(destroyed) {}
  ~RecordingEvent() override {
    if (destroyed_) ++*destroyed_;
  }
  // Logs the advance time it was fired at, which can be later than its scheduled time.
  void fire(float showTime) override { journal_.push_back(name_ + "@" + std::to_string(showTime)); }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
  int* destroyed_;
};

TEST(TimeLine, EqualTimesFireInCreationOrderAndFarAdvanceFiresAllInOrder) {
  krv::TimeLine line;
  std::vector<std::string> journal;
  new RecordingEvent(line, 2.0f, "c", journal);
  new RecordingEvent(line, 1.0f, "a", journal);
  new RecordingEvent(line, 1.0f, "b", journal);
  new RecordingEvent(line, 5.0f, "d", journal);
  line.rewind();

  line.advance(0.5f);
  EXPECT_TRUE(journal.empty());
  // 1.0 equals the events' time, so both fire, with a before b because a was created first.
  line.advance(1.0f);  // exactly an event's time fires it
  EXPECT_EQ(journal, (std::vector<std::string>{"a@1.000000", "b@1.000000"}));
  // One big step fires c (time 2) and d (time 5) in time order, and both log the step's time, 100.
  line.advance(100.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a@1.000000", "b@1.000000", "c@100.000000", "d@100.000000"}));
  EXPECT_EQ(line.pending(), 0u);
}

TEST(TimeLine, BaseTimeIsAddedAtScheduling) {
  krv::TimeLine line;
  std::vector<std::string> journal;
  line.setBaseTime(10.0f);
  // The base time 10 in force now is added to -2, giving a fixed time of 8; setting the base back
  // to 0 afterwards does not move it.
  auto* e = new RecordingEvent(line, -2.0f, "early", journal);
  EXPECT_FLOAT_EQ(e->time(), 8.0f);
  line.setBaseTime(0.0f);
  line.rewind();
  line.advance(7.9f);
  EXPECT_TRUE(journal.empty());
  line.advance(8.0f);
  EXPECT_EQ(journal.size(), 1u);
}

TEST(TimeLine, EventBehindTheCursorWaitsForTheNextRewind) {
  krv::TimeLine line;
  std::vector<std::string> journal;
  new RecordingEvent(line, 1.0f, "first", journal);
  new RecordingEvent(line, 10.0f, "last", journal);
  line.rewind();
  line.advance(5.0f);
  // Time 2 is behind the cursor after the advance to 5, so the advance to 6 skips it even though 2
  // <= 6. After the rewind it fires at 6, while "last" at 10 is still pending.
  new RecordingEvent(line, 2.0f, "late", journal);  // behind the cursor
  line.advance(6.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"first@5.000000"}));
  line.rewind();
  line.advance(6.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"first@5.000000", "late@6.000000"}));
}

// Once every event has fired the cursor sits at the end: an event scheduled
// then is ahead of it when its time lies after the latest advance, and behind
// it (waiting for the next rewind) when the advance has already passed it.
TEST(TimeLine, EventScheduledAfterEverythingFiredFiresOnlyWhenItIsAhead) {
  struct Case {
    float lateTime;      // seconds
    bool firesBeforeRewind;
  };
  // After the advance to 5 the cursor is at the end. 7 lies after that advance, so the advances to
  // 6 and 7 reach it and it fires at 7. 2 lies behind it. 5 equals the advance, which counts as
  // passed, so both 2 and 5 wait for the rewind and then fire at 6.
  const Case cases[] = {{7.0f, true}, {2.0f, false}, {5.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateTime);
    krv::TimeLine line;
    std::vector<std::string> journal;
    new RecordingEvent(line, 1.0f, "a", journal);
    line.rewind();
    line.advance(5.0f);
    new RecordingEvent(line, c.lateTime, "late", journal);
    line.advance(6.0f);
    line.advance(7.0f);
    // The logged time is 7 when the event fires before the rewind, and 6 when it fires on the
    // advance after the rewind.
    const std::vector<std::string> fired{"a@5.000000", "late@" + std::to_string(c.firesBeforeRewind ? 7.0f : 6.0f)};
    if (c.firesBeforeRewind) {
      EXPECT_EQ(journal, fired);
    } else {
      EXPECT_EQ(journal, (std::vector<std::string>{"a@5.000000"}));
      line.rewind();
      line.advance(6.0f);
      EXPECT_EQ(journal, fired);
    }
    EXPECT_EQ(line.pending(), 0u);
  }
}

TEST(TimeLine, FiredEventsAreDestroyedAndClearDestroysTheRest) {
  krv::TimeLine line;
  std::vector<std::string> journal;
  int destroyed = 0;
  new RecordingEvent(line, 1.0f, "a", journal, &destroyed);
  new RecordingEvent(line, 2.0f, "b", journal, &destroyed);
  new RecordingEvent(line, 3.0f, "c", journal, &destroyed);
  line.rewind();
  // Only "a" fires and is destroyed. clear then destroys b and c without firing them, so the
  // journal keeps a single entry.
  line.advance(1.0f);
  EXPECT_EQ(destroyed, 1);
  line.clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(line.pending(), 0u);
  EXPECT_EQ(journal.size(), 1u);
}

TEST(TimeLine, ChangeValueStoresIntoItsTarget) {
  krv::TimeLine line;
  bool visible = true;
  // On firing, the event writes false through the pointer; until the advance reaches 1.0, visible
  // keeps its value.
  new krv::EvtChangeValue<bool>(line, 1.0f, &visible, false);
  line.rewind();
  line.advance(0.9f);
  EXPECT_TRUE(visible);
  line.advance(1.0f);
  EXPECT_FALSE(visible);
}

}  // namespace
