#pragma once
// One frame of the show: the frame state every brush starts from, the
// timeline advanced to the show time, the active brushes drawn and the frame
// presented.

namespace krv {

// Back-face culling with clockwise front faces, depth test less-or-equal,
// colour, depth and stencil cleared to zero.
void resetFrameState();

// Draws the frame for `showTime` (seconds) into the device's back buffer and
// presents it.
void drawFrame(float showTime);

}  // namespace krv
