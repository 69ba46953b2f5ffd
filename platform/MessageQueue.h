#pragma once
// The program's message queue, fed from SDL's events: window messages under
// their Windows names and numbers, posted, peeked, translated and dispatched
// to the window's procedure the way the frame loop and the window procedure
// of the show expect.
//
// SDL events become: a key press or release -> WM_KEYDOWN / WM_KEYUP with the
// virtual key in wParam (VK_ESCAPE and the others below; 0 for keys without
// one); the window manager's close -> WM_CLOSE; focus gained or lost ->
// WM_ACTIVATEAPP (wParam 1 or 0); mouse motion -> WM_MOUSEMOVE (lParam: x in
// the low 16 bits, y in the next 16). WM_CREATE and WM_DESTROY are sent
// straight to the procedure by Window when it is made and destroyed.

#include <cstdint>
#include <functional>

namespace platform {

class Window;

inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;

// Virtual keys. Letters and digits are their upper-case ASCII codes ('A' to
// 'Z', '0' to '9').
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;  // F1 to F12 follow one another

struct Message {
  Window* window;     // not owned; null for a message to the thread (WM_QUIT)
  uint32_t message;   // WM_...
  uintptr_t wParam;
  intptr_t lParam;
};

// A window procedure: handles one message for `window` and returns its result.
using WindowProcedure = std::function<intptr_t(Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Queues a message for `window` (null: for the thread). Any thread may post.
void postMessage(Window* window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Queues WM_QUIT with the exit code in wParam.
void postQuitMessage(int exitCode);
// The oldest message, without waiting, after turning the pending SDL events
// into messages; false when there is none. Without `remove` it stays queued.
bool peekMessage(Message& message, bool remove = true);
// Nothing to translate (SDL reports keys and text apart); kept so that the
// loop reads as the show's loop does.
void translateMessage(const Message& message);
// Hands the message to its window's procedure and returns the result; 0 for
// a message to the thread or to a destroyed window.
intptr_t dispatchMessage(const Message& message);
// The default window procedure: WM_CLOSE destroys the window (which sends
// WM_DESTROY); everything else is ignored and gives 0.
intptr_t defWindowProc(Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Forgets every queued message; for tests.
void clearMessages();

}  // namespace platform
