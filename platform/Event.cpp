/*
 * A mutex-guarded flag plus a condition variable: set raises the flag and wakes all waiters, reset
 * lowers it, and wait sleeps until the flag is up.
 */
#include "platform/Event.h"

#include <chrono>

namespace platform {

void Event::set() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    signalled_ = true;
  }
  // Notified outside the lock, so woken waiters can take it at once.
  changed_.notify_all();
}

void Event::reset() {
  std::lock_guard<std::mutex> guard(lock_);
  signalled_ = false;
}

bool Event::wait(uint32_t timeout) {
  std::unique_lock<std::mutex> guard(lock_);
  if (timeout == kWaitForever) {
    changed_.wait(guard, [this] { return signalled_; });
    return true;
  }
  return changed_.wait_for(guard, std::chrono::milliseconds(timeout), [this] { return signalled_; });
}

bool Event::isSet() const {
  std::lock_guard<std::mutex> guard(lock_);
  return signalled_;
}

}  // namespace platform
