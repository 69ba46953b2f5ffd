/*
 * Turns MB_ flags into a button list, then either hands the request to an installed answering
 * function or shows it with SDL_ShowMessageBox. The answerer lives in a function-local static with
 * its own mutex; messageBox copies it under the lock and calls the copy with the lock released.
 * Only the text SDL shows has its tabs expanded and long lines wrapped; the answerer and the
 * failure report get the text as given.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/WindowInternal.h"

namespace platform {
namespace {

// The flag word holds three four-bit fields: buttons, icon and default-button index.
constexpr uint32_t kButtonsMask = 0x00F;
constexpr uint32_t kIconMask = 0x0F0;
constexpr uint32_t kDefaultMask = 0xF00;
constexpr uint32_t kDefaultShift = 8;

std::mutex& answererLock() {
  static std::mutex lock;
  return lock;
}

MessageBoxAnswerer& answerer() {
  static MessageBoxAnswerer function;
  return function;
}

struct Button {
  int id;
  const char* text;
};

// Unknown button codes fall back to a lone OK button, as MB_OK does, so the list is never empty
// and escapeAnswer's back() always has an element.
std::vector<Button> buttonsOf(uint32_t flags) {
  switch (flags & kButtonsMask) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    default: return {{IDOK, "OK"}};
  }
}

// The answer when the box is closed without a button: Cancel if present,
// else the last button (OK, or No).
int escapeAnswer(const std::vector<Button>& buttons) {
  for (const Button& button : buttons) {
    if (button.id == IDCANCEL) return IDCANCEL;
  }
  return buttons.back().id;
}

uint32_t sdlIcon(uint32_t flags) {
  switch (flags & kIconMask) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

// Longest line of a shown box, in characters: the system's boxes wrap long
// paragraphs, SDL's show them on one line as wide as the screen.
constexpr size_t kShownLineLength = 80;
// SDL's boxes show a tab as an unknown glyph: it becomes this many spaces.
constexpr size_t kTabWidth = 4;

std::string expandTabs(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out.append(kTabWidth, ' ');
    else
      out.push_back(c);
  }
  return out;
}

// A box nobody can see still says what it would have said.
void reportUnshownBox(const char* caption, const char* text, const char* reason) {
  std::fprintf(stderr, "%s\n%s\n(this message box could not be shown: %s)\n", caption, text, reason);
  std::fflush(stderr);
  krv::log("message box not shown (%s): %s: %s\n", reason, caption, text);
}

}  // namespace

std::string wrapMessageText(std::string_view text, size_t columns) {
  std::string out;
  // Room for one extra newline per `columns` bytes; a `columns` of 0 is replaced by 1 to avoid
  // dividing by zero.
  out.reserve(text.size() + text.size() / (columns ? columns : 1));
  size_t lineStart = 0;
  // Uses <= so that an empty text or a trailing '\n' still yields one final, empty line; the loop
  // ends through the break.
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // Break at the last space that keeps a piece within `columns`; a word
    // longer than that stays whole.
    while (columns > 0 && line.size() > columns) {
      // The space found lies at or before index `columns`, so the piece fits. A space at index 0
      // would give an empty piece, so the first space past the limit is taken instead. With
      // columns 5, "hello world" cuts at 5 into "hello" and "world".
      size_t cut = line.rfind(' ', columns);
      if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', columns);
      // No usable space remains: the rest stays as one over-long line.
      if (cut == std::string_view::npos) break;
      out.append(line.substr(0, cut));
      out.push_back('\n');
      line.remove_prefix(cut + 1);
    }
    out.append(line);
    if (lineEnd == text.size()) break;
    out.push_back('\n');
    lineStart = lineEnd + 1;
  }
  return out;
}

int messageBox(Window* owner, const char* text, const char* caption, uint32_t flags) {
  text = text ? text : "";
  caption = caption ? caption : "";
  MessageBoxAnswerer answer;
  {
    std::lock_guard<std::mutex> guard(answererLock());
    answer = answerer();
  }
  const std::vector<Button> buttons = buttonsOf(flags);
  // MB_DEFBUTTON3 gives index 2; an index past the last button falls back to the first.
  size_t defaultIndex = (flags & kDefaultMask) >> kDefaultShift;
  if (defaultIndex >= buttons.size()) defaultIndex = 0;
  if (answer) {
    const int id = answer(MessageBoxRequest{caption, text, flags, owner != nullptr});
    // kBoxNotShown (0) matches no button ID, so it marks failure, and the default button answers
    // instead.
    if (id != kBoxNotShown) return id;
    reportUnshownBox(caption, text, "the answering function could not show it");
    return buttons[defaultIndex].id;
  }
  int escapeId = escapeAnswer(buttons);
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    uint32_t buttonFlags = 0;
    if (i == defaultIndex) buttonFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == escapeId) buttonFlags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(SDL_MessageBoxButtonData{buttonFlags, buttons[i].id, buttons[i].text});
  }
  SDL_MessageBoxData box{};
  // Left to right keeps the buttons in buttonsOf order, so the MB_DEFBUTTON count from the left
  // matches what is shown.
  box.flags = sdlIcon(flags) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = owner ? sdlWindowOf(*owner) : nullptr;
  box.title = caption;
  // `shown` must outlive SDL_ShowMessageBox because box.message points into it.
  const std::string shown = wrapMessageText(expandTabs(text), kShownLineLength);
  box.message = shown.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    const std::string reason = SDL_GetError();
    reportUnshownBox(caption, text, reason.c_str());
    return buttons[defaultIndex].id;
  }
  // If no button ID comes back, `pressed` stays negative, and the box answers as Escape would.
  return pressed < 0 ? escapeId : pressed;
}

void setMessageBoxAnswerer(MessageBoxAnswerer function) {
  std::lock_guard<std::mutex> guard(answererLock());
  answerer() = std::move(function);
}

}  // namespace platform
