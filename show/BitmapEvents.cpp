/*
 * Each event asks the process-wide bitmap stock to load or release its file name. The action is
 * chosen at compile time, and only the three listed instantiations are built here.
 */
#include "show/BitmapEvents.h"

#include "show/BitmapStock.h"

namespace krv {

template <BitmapAction kAction>
void EvtBitmap<kAction>::fire(float) {
  if constexpr (kAction == BitmapAction::kLoadBackdrop) {
    bitmapStock().loadBackdrop(fileName_);
  } else if constexpr (kAction == BitmapAction::kLoadAlpha) {
    bitmapStock().loadAlpha(fileName_);
  } else {
    bitmapStock().release(fileName_);
  }
}

template class EvtBitmap<BitmapAction::kLoadBackdrop>;
template class EvtBitmap<BitmapAction::kLoadAlpha>;
template class EvtBitmap<BitmapAction::kRelease>;

}  // namespace krv
