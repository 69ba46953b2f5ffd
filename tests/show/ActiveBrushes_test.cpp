/*
 * Tests for the list of active brushes and for the timeline event that activates one. A probe
 * brush writes "name@localTime" into a shared journal when drawn and "~name" when destroyed, so
 * each test checks draw order, local time, retirement and destruction by comparing that journal.
 * Brushes are handed over as raw pointers, and the tests show the list destroying them when they
 * retire, are refused or are cleared, unless deleteWhenFinished is false. The event tests go
 * through the shared activeBrushes() list and clear it afterwards, so later tests start with it
 * empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/ActiveBrushes.h"
#include "show/Brush.h"
#include "show/Events.h"
#include "show/TimeLine.h"

namespace {

// Logs "name@localTime" when drawn and its name when destroyed.
class ProbeBrush : public krv::Brush {
 public:
  ProbeBrush(std::string name, std::vector<std::string>& journal, int layerIndex = 0, float seconds = 0.0f)
      : name_(std::move(name)), journal_(journal) {
    layer = layerIndex;
    duration = seconds;
  }
  ~ProbeBrush() override { journal_.push_back("~" + name_); }
  void render(float localTime) override {
    evaluateChannels(localTime);
    journal_.push_back(name_ + "@" + std::to_string(localTime));
  }
  // Reads the channel values that evaluateChannels filled in during the last render.
  float channel(int i) const { return value[i]; }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

using Journal = std::vector<std::string>;

// Layer 7 draws last even though it was activated first; within layer 0, activation order holds. A
// brush's local time is frame time minus activation time, so under2 at 2.0 - 1.0 draws at 1.0.
TEST(ActiveBrushes, LayersDrawInOrderAndActivationOrderWithinALayer) {
  Journal journal;
  krv::ActiveBrushes list;
  list.activate(new ProbeBrush("top", journal, 7), 0.0f);
  list.activate(new ProbeBrush("under", journal, 0), 0.0f);
  list.activate(new ProbeBrush("under2", journal, 0), 1.0f);
  list.render(2.0f);
  EXPECT_EQ(journal, (Journal{"under@2.000000", "under2@1.000000", "top@2.000000"}));
  list.clear();
}

TEST(ActiveBrushes, BrushRetiresInTheFrameItsLocalTimeReachesTheDuration) {
  Journal journal;
  krv::ActiveBrushes list;
  list.activate(new ProbeBrush("b", journal, 0, 2.0f), 10.0f);
  list.render(11.5f);
  // Activated at 10 with duration 2: at 11.5 the local time is 1.5 and it draws; at 12 the local
  // time is 2.0, so it is destroyed without drawing; at 13 nothing is left.
  list.render(12.0f);  // local time 2.0 == duration: gone, not drawn
  list.render(13.0f);
  EXPECT_EQ(journal, (Journal{"b@1.500000", "~b"}));
  EXPECT_EQ(list.size(), 0u);
}

// Duration 0 never retires: it still draws at frame time 2000, and only clear destroys it.
TEST(ActiveBrushes, ZeroDurationDrawsUntilClearedAndClearDestroys) {
  Journal journal;
  krv::ActiveBrushes list;
  list.activate(new ProbeBrush("forever", journal), 0.0f);
  for (int i = 0; i < 3; ++i) list.render(1000.0f * i);
  EXPECT_EQ(journal.size(), 3u);
  list.clear();
  EXPECT_EQ(journal.back(), "~forever");
}

// Local time 1.0 reaches the duration of 1.0, so the brush leaves the list undrawn, and the test
// still owns it and deletes it.
TEST(ActiveBrushes, NotDeletedBrushIsDroppedButStaysAlive) {
  Journal journal;
  krv::ActiveBrushes list;
  auto* keep = new ProbeBrush("keep", journal, 3, 1.0f);
  keep->deleteWhenFinished = false;
  list.activate(keep, 0.0f);
  list.render(1.0f);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(journal.empty());  // neither drawn nor destroyed
  delete keep;
}

// Only layers 0 to 7 are accepted; a refused brush is destroyed at once and activate returns
// false.
TEST(ActiveBrushes, LayerOutsideTheEightIsRefused) {
  for (int badLayer : {-1, 8, 1000}) {
    Journal journal;
    krv::ActiveBrushes list;
    EXPECT_FALSE(list.activate(new ProbeBrush("bad", journal, badLayer), 0.0f));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(journal, (Journal{"~bad"}));
  }
}

// With no keys set, evaluateChannels leaves channels 4 to 7 at 1 and every other channel at 0.
TEST(ActiveBrushes, UnkeyedChannelsGivePositionZeroAndWhiteOpaque) {
  Journal journal;
  ProbeBrush brush("b", journal);
  brush.render(3.0f);
  for (int i = 0; i < krv::Brush::kChannelCount; ++i)
    EXPECT_FLOAT_EQ(brush.channel(i), (i >= 4 && i <= 7) ? 1.0f : 0.0f) << "channel " << i;
}

// Scheduled at 5 but fired by an advance to 5.5; at frame 6 the local time is 1.0, so the brush
// counts from 5 and not from 5.5.
TEST(EvtActivateBrush, StartsTheBrushAtTheScheduledTimeNotTheFiringTime) {
  Journal journal;
  krv::TimeLine line;
  new krv::EvtActivateBrush(line, 5.0f, new ProbeBrush("late", journal));
  line.rewind();
  line.advance(5.5f);  // a long frame: fired half a second late
  krv::activeBrushes().render(6.0f);
  EXPECT_EQ(journal, (Journal{"late@1.000000"}));
  krv::activeBrushes().clear();
}

// The line goes out of scope without ever advancing, and the unfired event takes its brush with
// it.
TEST(EvtActivateBrush, UnfiredEventDestroysItsBrush) {
  Journal journal;
  {
    krv::TimeLine line;
    new krv::EvtActivateBrush(line, 5.0f, new ProbeBrush("never", journal));
  }
  EXPECT_EQ(journal, (Journal{"~never"}));
}

}  // namespace
