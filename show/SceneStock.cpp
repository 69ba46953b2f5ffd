#include "show/SceneStock.h"

#include <exception>
#include <utility>

#include "core/Log.h"
#include "persistence/persistent.h"
#include "render/GL.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"

namespace krv {

SceneStockEntry::SceneStockEntry(std::string fileName, std::unique_ptr<Scene> scene)
    : scene_(std::move(scene)), fileName_(std::move(fileName)) {}

SceneStockEntry::SceneStockEntry(std::string fileName)
    : done_(std::make_unique<platform::Event>()), fileName_(std::move(fileName)) {}

SceneStockEntry::~SceneStockEntry() {
  // The loader writes into this entry until it signals: freeing it earlier
  // would pull the memory from under the loader.
  if (loader_.joinable()) done_->wait(platform::kWaitForever);
  finishLoader();
}

Scene* SceneStockEntry::scene() const {
  // The loader stores the scene before it signals, and the event's lock
  // orders the two: read the field only once the event says so.
  if (done_ && !done_->isSet()) return nullptr;
  return scene_.get();
}

bool SceneStockEntry::waitLoaded(uint32_t timeout) {
  if (!done_) return true;
  if (!done_->wait(timeout)) return false;
  finishLoader();
  return true;
}

void SceneStockEntry::finishLoader() {
  // The thread ends right after it signals; the context goes only once the
  // thread is gone, never while the loader may still hold it.
  if (loader_.joinable()) loader_.join();
  if (loaderContext_) {
    if (!wglDeleteContext(loaderContext_)) log("Error !! the loader context of %s cannot be deleted", fileName_.c_str());
    loaderContext_ = nullptr;
  }
}

void SceneStockEntry::startLoader(HDC dc) { loader_ = std::thread(&SceneStockEntry::runLoader, this, dc); }

void SceneStockEntry::runLoader(HDC dc) {
  if (!wglMakeCurrent(dc, loaderContext_)) {
    log("Error !! the loader context of %s cannot be made current", fileName_.c_str());
  } else {
    std::unique_ptr<Scene> scene;
    try {
      scene = loadSceneFile(fileName_);
    } catch (persistent::exception e) {
      log("Error !! scene file %s: %s", fileName_.c_str(), persistentExceptionName(e));
    } catch (const std::exception& e) {
      log("Error !! scene file %s: %s", fileName_.c_str(), e.what());
    }
    // Stored only now that it is prepared; a failure leaves it null for good.
    scene_ = std::move(scene);
    wglMakeCurrent(nullptr, nullptr);
  }
  done_->set();
}

SceneStockEntry* SceneStock::load(const std::string& fileName, bool background) {
  if (!background) {
    std::unique_ptr<Scene> scene = loadSceneFile(fileName);
    if (!scene) return nullptr;
    return add(fileName, new SceneStockEntry(fileName, std::move(scene)));
  }

  // On the main thread: the entry, its event and its context.
  auto* entry = new SceneStockEntry(fileName);
  const HDC dc = wglGetCurrentDC();
  const HGLRC mainContext = wglGetCurrentContext();
  if (dc) entry->loaderContext_ = wglCreateContext(dc);
  if (entry->loaderContext_ && !wglShareLists(mainContext, entry->loaderContext_)) {
    wglDeleteContext(entry->loaderContext_);
    entry->loaderContext_ = nullptr;
  }
  if (!entry->loaderContext_) {
    log("Error !! no loader context for the scene %s", fileName.c_str());
    entry->done_->set();
    return add(fileName, entry);
  }
  // Every stored class is registered here, before any loader reads.
  registerPersistentClasses();
  SceneStockEntry* kept = add(fileName, entry);
  // Already present: the stock kept its entry and destroyed the new one.
  if (kept != entry) return kept;
  entry->startLoader(dc);
  return entry;
}

SceneStock& sceneStock() {
  static SceneStock stock;
  return stock;
}

bool SceneStock::waitForLoads(uint32_t timeout) {
  bool all = true;
  forEach([&](const std::string&, SceneStockEntry& entry) {
    if (!entry.waitLoaded(timeout)) all = false;
  });
  return all;
}

}  // namespace krv
