/*
 * One process-wide deque, guarded by one mutex, holds posted messages in posting order.
 * peekMessage first has pending SDL events turned into messages and then reads the front.
 * dispatchMessage hands a message to its window's sendMessage.
 */
#include "platform/MessageQueue.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform {
namespace {

std::mutex& queueLock() {
  static std::mutex lock;
  return lock;
}

std::deque<Message>& queue() {
  static std::deque<Message> messages;
  return messages;
}

}  // namespace

void postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> guard(queueLock());
  queue().push_back(Message{window, message, wParam, lParam});
}

void postQuitMessage(int exitCode) {
  // The exit code is sign-extended through intptr_t, so a negative code comes back intact when
  // wParam is cast back to a signed type.
  postMessage(nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0);
}

bool peekMessage(Message& message, bool remove) {
  pumpSdlEvents();
  std::lock_guard<std::mutex> guard(queueLock());
  if (queue().empty()) return false;
  message = queue().front();
  if (remove) queue().pop_front();
  return true;
}

void translateMessage(const Message&) {}

intptr_t dispatchMessage(const Message& message) {
  // Messages still queued for a window that has since been destroyed are dropped here rather than
  // reaching its procedure.
  if (!message.window || message.window->isDestroyed()) return 0;
  return message.window->sendMessage(message.message, message.wParam, message.lParam);
}

intptr_t defWindowProc(Window& window, uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_CLOSE) window.destroy();
  return 0;
}

void clearMessages() {
  std::lock_guard<std::mutex> guard(queueLock());
  queue().clear();
}

void discardMessages(const Window* window) {
  std::lock_guard<std::mutex> guard(queueLock());
  auto& messages = queue();
  // The erase-remove idiom keeps the remaining messages in their posting order.
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [window](const Message& m) { return m.window == window; }),
                 messages.end());
}

}  // namespace platform
