#pragma once
// Internal to platform/: what the window, the message queue, the message
// boxes and the SDL event pump need of one another. No SDL header here.

#include <cstdint>

struct SDL_Window;

namespace platform {

class Window;

// sdl_window.cpp
SDL_Window* sdlWindowOf(const Window& window);
// The open window with SDL's id, or null.
Window* findWindow(uint32_t id);
// The first open window that is not destroyed, or null.
Window* firstWindow();

// sdl_events.cpp: turns SDL's pending events into posted messages; nothing
// when SDL's video is not running. Main thread only, as SDL wants.
void pumpSdlEvents();

// MessageQueue.cpp: drops the queued messages of a window that goes away.
void discardMessages(const Window* window);

}  // namespace platform
