#pragma once
// A manual-reset event: once set it stays signalled, releasing every waiter,
// until it is reset. The background scene loader signals one when it is done.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A time-out that never ends.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;  // milliseconds

class Event {
 public:
  explicit Event(bool signalled = false) : signalled_(signalled) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Waits until the event is signalled or `timeout` milliseconds have passed
  // (0: just looks; kWaitForever: no limit). True when signalled.
  bool wait(uint32_t timeout);
  bool isSet() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool signalled_;
};

}  // namespace platform
