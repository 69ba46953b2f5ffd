#pragma once
// The stock of scenes read from scene files (".krv"), keyed by the file name.
// A scene is read either on the calling thread (a foreground load, the
// script's preloads) or on a loader thread of its own (a background load,
// the timeline's load events), so that a scene needed later loads while the
// show runs.
//
// A background load gets its own OpenGL context, created on the main thread
// on the drawable of the main thread's current context, so it shares
// textures with the show's context; the loader thread alone makes it
// current. The entry is in the stock from the start, with a null scene; the
// loader stores the scene only after it is prepared and then signals the
// entry's done event, on success and on every failure alike.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/Event.h"
#include "platform/WinGL.h"
#include "show/ObjectStock.h"

class Scene;

namespace krv {

class SceneStockEntry {
 public:
  // A foreground entry: the scene is already loaded (or null).
  SceneStockEntry(std::string fileName, std::unique_ptr<Scene> scene);
  // A background entry still waiting for its loader: null scene, done event
  // not signalled, no loader yet.
  explicit SceneStockEntry(std::string fileName);
  // Waits for a running loader to end before anything is freed, deletes the
  // loader's context, then the scene (the main context must be current for
  // its textures).
  ~SceneStockEntry();
  SceneStockEntry(const SceneStockEntry&) = delete;
  SceneStockEntry& operator=(const SceneStockEntry&) = delete;

  // The scene; null while a background load runs, and for good after a
  // failed load.
  Scene* scene() const;
  // Waits at most `timeout` milliseconds (platform::kWaitForever: no limit)
  // for a background load to end. True when it has ended, and always for a
  // foreground entry. Main thread only.
  bool waitLoaded(uint32_t timeout);
  // True for a background entry whose load has ended, and for foreground ones.
  bool loaded() const { return !done_ || done_->isSet(); }
  bool background() const { return done_ != nullptr; }
  const std::string& fileName() const { return fileName_; }
  // The loader's context while it is alive: deleted once the loader thread
  // has ended and the main thread has seen it (waitLoaded, destruction).
  HGLRC loaderContext() const { return loaderContext_; }

 private:
  friend class SceneStock;

  // Starts the loader thread on `dc` with the entry's loader context.
  void startLoader(HDC dc);
  // The loader thread: makes the loader context current, reads and prepares
  // the scene, stores it, makes no context current and signals done.
  void runLoader(HDC dc);
  // Main thread, after the done event: joins the ended loader thread and
  // deletes its context.
  void finishLoader();

  std::unique_ptr<Scene> scene_;           // owned; written once by the loader, before done_ is signalled
  std::unique_ptr<platform::Event> done_;  // owned; none for a foreground entry
  HGLRC loaderContext_ = nullptr;          // owned; none for a foreground entry
  std::string fileName_;
  std::thread loader_;                     // joined before the context is deleted
};

class SceneStock : public ObjectStock<SceneStockEntry> {
 public:
  // Foreground (`background` false): reads and prepares the scene on the
  // calling thread, whose current context must be the show's, and adds it;
  // a file that cannot be read adds nothing. Background: adds an entry at
  // once and starts its loader; when no loader context can be made, the
  // entry is added already done, with a null scene. Returns the stored entry
  // (the earlier one when the name was already present), or null.
  SceneStockEntry* load(const std::string& fileName, bool background);
  // Waits until every background load has ended, at most `timeout` ms for
  // each. False when one is still running after its wait.
  bool waitForLoads(uint32_t timeout);
};

// The process-wide stock, alive before the program's entry runs.
SceneStock& sceneStock();

}  // namespace krv
