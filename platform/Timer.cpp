#include "platform/Timer.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

std::atomic<uint32_t> offset{0};  // milliseconds

}  // namespace

uint32_t milliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  auto count = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Unsigned arithmetic keeps the wrap well defined.
  return static_cast<uint32_t>(static_cast<uint64_t>(count)) + offset.load();
}

void setMillisecondsOffset(uint32_t milliseconds) { offset.store(milliseconds); }

}  // namespace platform
