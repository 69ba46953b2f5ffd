#pragma once
// The brushes that events have activated, in eight layers drawn from 0 (under
// everything) to 7 (over everything).

#include <cstddef>
#include <list>
#include <vector>

namespace krv {

class Brush;

class ActiveBrushes {
 public:
  static constexpr int kLayerCount = 8;

  ActiveBrushes() = default;
  ~ActiveBrushes() { clear(); }
  ActiveBrushes(const ActiveBrushes&) = delete;
  ActiveBrushes& operator=(const ActiveBrushes&) = delete;

  // Takes ownership and appends the brush to the end of its layer. A brush
  // whose layer is outside 0..7 is refused: it is logged and destroyed, and
  // false is returned.
  bool activate(Brush* brush, float startTime);
  // Draws every brush at its local time, or retires it when it is finished.
  void render(float showTime);
  // Destroys every listed brush, whatever its delete-when-finished flag.
  void clear();

  size_t size() const;
  // The brushes of one layer (0..7), in drawing order; empty for another number.
  std::vector<Brush*> layer(int layer) const;

 private:
  struct Entry {
    float startTime;  // seconds of show time
    Brush* brush;     // owned
  };
  std::list<Entry> layers_[kLayerCount];
};

// The process-wide list, alive before the program's entry runs.
ActiveBrushes& activeBrushes();

}  // namespace krv
