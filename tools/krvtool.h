#pragma once
// krvtool, the authors' scene tool: the pieces its commands share. Each
// command is a function taking its own arguments (after the command name)
// and returning the exit status: 0 on success, 1 on a failure, 2 on a bad
// command line. Errors go to standard error.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/Headless.h"
#include "render/KV_3Ddevice.h"

class Scene;

namespace krvtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The frame size of `render`, and of the headless surface every command draws or uploads on.
inline constexpr int kFrameWidth = 800;   // pixels
inline constexpr int kFrameHeight = 600;  // pixels

int convertCommand(const std::vector<std::string>& args);
int infoCommand(const std::vector<std::string>& args);
int renderCommand(const std::vector<std::string>& args);

// Prints "krvtool: " and the message on standard error.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps the last lines of the engine's log, so that a failure can show why
// (the readers log their errors before they throw). With `print` the lines
// also go to `out` as they come (-v; the conversion log). krvtool's own
// messages (error) first end the log line left open there.
class LogKeeper : public krv::Logger {
 public:
  explicit LogKeeper(bool print, FILE* out = stderr) : print_(print), out_(out) {}
  void log(const char* format, va_list args) override;
  // Writes the lines kept to standard error.
  void dump() const;

 private:
  static constexpr size_t kKeptLines = 40;
  bool print_;
  FILE* out_;  // not owned
  std::deque<std::string> lines_;
};
// Installs a LogKeeper as the engine's log sink and returns it (owned by the log).
LogKeeper* keepLog(bool print, FILE* out = stderr);

// A headless surface with the render device on it, current. Textures and
// meshes upload as scenes load, so every command opens one first.
struct Device {
  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  ~Device();
};
// Opens the device into `device`; false (reported) when there is none.
bool openDevice(Device& device);

// Loads FILE by its extension: ".krv" as a scene file, ".lws" converted
// (through `searchDirectories`, then the file's own folder), ".lwo" as one
// object in a scene of its own with a default camera and light framing it.
// The scene is prepared. Null (reported) on failure. `lwsOptions` are the
// LightWave conversion's options (lightwave/ImportContext.h) for a ".lws".
std::unique_ptr<Scene> loadAnyFile(const std::string& path, const std::vector<std::string>& searchDirectories,
                                   uint32_t lwsOptions = 0);

// The folder part of `path` ("." when it has none).
std::string folderOf(const std::string& path);
// The extension of `path`, lowercased, with its dot ("" when none).
std::string extensionOf(const std::string& path);

}  // namespace krvtool
