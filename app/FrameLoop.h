#pragma once
// One frame of the show: the frame state every brush starts from
// (render/FrameState.h), the timeline advanced to the show time, the active
// brushes drawn and the frame presented.

namespace krv {

// Draws the frame for `showTime` (seconds) into the device's back buffer and
// presents it.
void drawFrame(float showTime);

}  // namespace krv
