/*
 * Load and unload events for the process-wide scene stock. Unloading is traced before and after
 * through a replaceable hook kept in a function-local static. The hook starts as a function that
 * ignores its input.
 */
#include "show/SceneEvents.h"

#include <utility>

#include "show/SceneStock.h"

namespace krv {
namespace {

void discardTrace(const char*, const char*) {}

TraceHook& traceHook() {
  static TraceHook hook = discardTrace;
  return hook;
}

}  // namespace

TraceHook unloadTraceHook() { return traceHook(); }

TraceHook setUnloadTraceHook(TraceHook hook) {
  TraceHook previous = traceHook();
  // Null is replaced by the discarding function, so the unload event never calls through a null
  // pointer.
  traceHook() = hook ? hook : discardTrace;
  return previous;
}

EvtLoadScene::EvtLoadScene(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}

EvtLoadScene::EvtLoadScene(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}

// true asks the stock to load in the background, so firing returns at once.
void EvtLoadScene::fire(float) { sceneStock().load(fileName_, true); }

EvtUnloadScene::EvtUnloadScene(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}

EvtUnloadScene::EvtUnloadScene(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}

void EvtUnloadScene::fire(float) {
  traceHook()("Start unloading: %s", fileName_.c_str());
  sceneStock().release(fileName_);
  traceHook()("Finished unloading: %s", fileName_.c_str());
}

}  // namespace krv
