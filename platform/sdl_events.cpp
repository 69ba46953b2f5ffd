// SDL's events as window messages: keys with their virtual keys, the window
// manager's close, focus and mouse motion.

#include <SDL.h>

#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform {
namespace {

// The virtual key of an SDL key; 0 for keys that have none here.
uint32_t virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
  }
}

// The window an event is for: by SDL's id, or the program's window when SDL
// names none (a key pressed while no window had the keyboard focus).
Window* targetOf(uint32_t windowId) {
  Window* window = windowId ? findWindow(windowId) : firstWindow();
  return window && !window->isDestroyed() ? window : nullptr;
}

// The key message's lParam as the system builds it: a repeat count of 1,
// bit 30 set when the key was down before, bit 31 set on release.
intptr_t keyFlags(bool released, bool repeated) {
  uint32_t flags = 1;
  if (released || repeated) flags |= 1u << 30;
  if (released) flags |= 1u << 31;
  return static_cast<intptr_t>(flags);
}

}  // namespace

void pumpSdlEvents() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (Window* window = targetOf(event.key.windowID)) {
          bool released = event.type == SDL_KEYUP;
          postMessage(window, released ? WM_KEYUP : WM_KEYDOWN, virtualKey(event.key.keysym.sym),
                      keyFlags(released, event.key.repeat != 0));
        }
        break;
      case SDL_WINDOWEVENT:
        if (Window* window = targetOf(event.window.windowID)) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) postMessage(window, WM_CLOSE);
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) postMessage(window, WM_ACTIVATEAPP, 1);
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) postMessage(window, WM_ACTIVATEAPP, 0);
        }
        break;
      case SDL_MOUSEMOTION:
        if (Window* window = targetOf(event.motion.windowID)) {
          uint32_t position = (static_cast<uint32_t>(event.motion.x) & 0xFFFF) |
                              ((static_cast<uint32_t>(event.motion.y) & 0xFFFF) << 16);
          postMessage(window, WM_MOUSEMOVE, 0, static_cast<intptr_t>(position));
        }
        break;
      default:
        // SDL_QUIT follows the close of the last window, which WM_CLOSE
        // carries already; the rest means nothing to the show.
        break;
    }
  }
}

}  // namespace platform
