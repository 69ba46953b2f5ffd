#pragma once
// The timeline events that fill and empty the bitmap stock: one event class
// over what it asks of the stock, under the three names the script uses.

#include <string>
#include <utility>

#include "show/TimeLine.h"

namespace krv {

// What a bitmap event asks of the bitmap stock for its file name.
enum class BitmapAction {
  kLoadBackdrop,  // load the picture as a backdrop (colour) texture
  kLoadAlpha,     // load the picture as an 8-bit alpha texture
  kRelease,       // release the texture of that name
};

template <BitmapAction kAction>
class EvtBitmap : public TimeLineEvent {
 public:
  EvtBitmap(float time, std::string fileName) : TimeLineEvent(time), fileName_(std::move(fileName)) {}
  EvtBitmap(TimeLine& line, float time, std::string fileName)
      : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Defined for the three actions in BitmapEvents.cpp.
extern template class EvtBitmap<BitmapAction::kLoadBackdrop>;
extern template class EvtBitmap<BitmapAction::kLoadAlpha>;
extern template class EvtBitmap<BitmapAction::kRelease>;

// Loads a picture into the bitmap stock as a backdrop (colour) texture.
using EvtLoadBitmapBackdrop = EvtBitmap<BitmapAction::kLoadBackdrop>;
// Loads a picture into the bitmap stock as an 8-bit alpha texture.
using EvtLoadBitmapAlpha = EvtBitmap<BitmapAction::kLoadAlpha>;
// Releases the texture of that name from the bitmap stock.
using EvtUnloadBitmap = EvtBitmap<BitmapAction::kRelease>;

}  // namespace krv
