// A brush that sets a value others read leaves, as it finishes, the value
// its envelope has at its end, whichever frames were drawn before: a show
// played at any frame rate, or started after the brush's time, goes on from
// the same value.

#include <gtest/gtest.h>

#include <vector>

#include "brushes/BrushEnvelopeValue.h"
#include "show/ActiveBrushes.h"

namespace krv {
namespace {

TEST(BrushSettle, AValueBrushLeavesItsEndValueWhateverFramesWereDrawn) {
  struct Case {
    const char* name;
    std::vector<float> frames;  // show times drawn, the last past the brush's end
  };
  const Case cases[] = {
      {"a frame late in its life", {1.0f, 1.9f, 2.5f}},
      {"one frame early, then none until after it", {0.1f, 3.0f}},
      {"no frame in its life at all", {5.0f}},
  };
  for (const Case& c : cases) {
    float target = -1.0f;
    auto* brush = new BrushEnvelopeValue(&target);
    brush->duration = 2.0f;
    // 10 at 0 up to 30 at 2 s: the end value is 30, and any frame before
    // the end leaves less.
    brush->envelope.addKey(0.0f, 10.0f, 0.0f, 0.0f);
    brush->envelope.addKey(2.0f, 30.0f, 0.0f, 0.0f);
    ActiveBrushes brushes;
    ASSERT_TRUE(brushes.activate(brush, 0.0f));
    for (float time : c.frames) brushes.render(time);
    EXPECT_EQ(brushes.size(), 0u) << c.name;
    EXPECT_FLOAT_EQ(target, 30.0f) << c.name;
  }
}

}  // namespace
}  // namespace krv
