#pragma once
// Message boxes under the system's names: the buttons, icon and default
// button are chosen with MB_ flags and the answer comes back as an ID value.
// Shown with SDL_ShowMessageBox; a test installs an answering function that
// is called instead, so nothing appears on the screen.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Window;

// Buttons (the low four bits).
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
// Icons (the next four bits); none is 0.
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
// The default button, counted from the left (the next four bits).
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a box would show, as an answering function sees it.
struct MessageBoxRequest {
  std::string caption;
  std::string text;
  uint32_t flags;  // MB_ buttons | icon | default button
  bool hasOwner;   // shown over a window of the program
};

// Shows a box over `owner` (null: none) and waits for the answer: the ID of
// the button pressed. Closing the box without a button answers Cancel when
// there is one, else OK or No. When no box can be shown (no display, no
// fonts), its caption, text and the reason go to standard error and the
// engine's log, and the answer is the box's default button.
int messageBox(Window* owner, const char* text, const char* caption, uint32_t flags);

// `text` with every line longer than `columns` broken at spaces, as a shown
// box wraps its paragraphs. A word longer than `columns` is not cut.
std::string wrapMessageText(std::string_view text, size_t columns);

// What an answering function returns for a box it could not show.
inline constexpr int kBoxNotShown = 0;

// Installs a function that answers every box instead of showing it; an
// empty function shows real boxes again.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest& request)>;
void setMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace platform
