#include "show/BitmapEvents.h"

#include <utility>

#include "show/BitmapStock.h"

namespace krv {

EvtLoadBitmapBackdrop::EvtLoadBitmapBackdrop(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}
EvtLoadBitmapBackdrop::EvtLoadBitmapBackdrop(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}
void EvtLoadBitmapBackdrop::fire(float) { bitmapStock().loadBackdrop(fileName_); }

EvtLoadBitmapAlpha::EvtLoadBitmapAlpha(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}
EvtLoadBitmapAlpha::EvtLoadBitmapAlpha(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}
void EvtLoadBitmapAlpha::fire(float) { bitmapStock().loadAlpha(fileName_); }

EvtUnloadBitmap::EvtUnloadBitmap(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}
EvtUnloadBitmap::EvtUnloadBitmap(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}
void EvtUnloadBitmap::fire(float) { bitmapStock().release(fileName_); }

}  // namespace krv
