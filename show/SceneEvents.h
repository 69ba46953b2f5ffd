#pragma once
// The timeline events that fill and empty the scene stock.

#include <string>

#include "show/TimeLine.h"

namespace krv {

// A printf-style trace with one string argument.
using TraceHook = void (*)(const char* format, const char* argument);
// The hook the unload event traces through; the show's own discards its input.
TraceHook unloadTraceHook();
// Replaces the hook (null puts the discarding one back); returns the previous one.
TraceHook setUnloadTraceHook(TraceHook hook);

// Asks the scene stock to load the scene in the background; returns at once.
class EvtLoadScene : public TimeLineEvent {
 public:
  EvtLoadScene(float time, std::string fileName);
  EvtLoadScene(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Releases the scene of that name from the scene stock, between the traces
// "Start unloading: %s" and "Finished unloading: %s".
class EvtUnloadScene : public TimeLineEvent {
 public:
  EvtUnloadScene(float time, std::string fileName);
  EvtUnloadScene(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace krv
