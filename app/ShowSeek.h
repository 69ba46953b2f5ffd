#pragma once
// Reaching a show time: the one way the live show started late, the capture
// and the headless frames bring the show to a time, so a frame at a time is
// the same however the show got there.

namespace krv {

// Fires, in order, every event of the timeline up to `showTime` (seconds):
// pictures and meshes loaded and released, brushes activated with their own
// start times, the music switched; then waits until every scene load they
// started has ended, so scenes a play from 0 reads in the background are
// read here in the foreground. The timeline must not be past `showTime`.
void reachShowTime(float showTime);

// Starts the show at `showTime`: reaches it, then puts the music there.
void startShowAt(float showTime);

}  // namespace krv
