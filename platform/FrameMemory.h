#pragma once
// Heap tuning for a program that draws frames: memory a frame frees and the
// next frame takes back stays with the process instead of going back to the
// system in between (a software renderer frees and retakes its per-frame
// buffers every frame, and each return costs page faults on the next frame).

namespace platform {

// Raises the heap's trim threshold. Call once, at start-up.
void keepFrameMemory();

}  // namespace platform
