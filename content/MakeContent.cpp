// makecontent: writes the show's content files.
//
//   makecontent <output folder> [--data <folder>] [--only <pattern>] [--list]
//
// Files go to <output folder>/<path>; the lens-flare pictures ("data/...")
// go to the --data folder when one is given. --only keeps the items whose
// path matches the pattern (see pathMatches). Progress goes to standard
// output; any failure ends the program with status 1.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/ContentCatalog.h"

namespace {

namespace fs = std::filesystem;

// Progress of a long item is printed at every tenth.
constexpr int kProgressSteps = 10;

void usage() {
  std::fprintf(stderr, "usage: makecontent <output folder> [--data <folder>] [--only <pattern>] [--list]\n");
}

// Writes to "<path>.part" first and renames that over the target only after the data went out
// without a stream error. A failed write therefore throws and leaves the target as it was. Parent
// folders are created first, and an existing target is replaced.
void writeFile(const fs::path& path, const content::Bytes& bytes) {
  fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir;
  std::string dataDir;
  std::string only;
  bool listOnly = false;
  // An option that takes a value uses the next argument only when one exists, so a trailing
  // "--only" falls through to usage. The first plain argument becomes the output folder; a second
  // one, or any unknown option, ends the run with status 1.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--data" && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (arg == "--list") {
      listOnly = true;
    } else if (!arg.empty() && arg[0] != '-' && outDir.empty()) {
      outDir = arg;
    } else {
      usage();
      return 1;
    }
  }
  // --list needs no output folder because it only prints paths.
  if (outDir.empty() && !listOnly) {
    usage();
    return 1;
  }

  try {
    std::vector<content::ContentItem> items;
    // The catalog is filtered before anything is made; with no --only, every item is kept.
    for (content::ContentItem& item : content::contentCatalog())
      if (only.empty() || content::pathMatches(item.path, only)) items.push_back(std::move(item));
    if (listOnly) {
      for (const content::ContentItem& item : items) std::printf("%s\n", item.path.c_str());
      return 0;
    }
    if (items.empty()) {
      std::fprintf(stderr, "makecontent: nothing matches '%s'\n", only.c_str());
      return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    size_t total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const content::ContentItem& item = items[i];
      fs::path target = fs::path(outDir) / item.path;
      const std::string dataPrefix = content::kDataPrefix;
      // rfind at position 0 is a prefix test. An item whose path is kDataPrefix followed by
      // "x.png" goes to <data folder>/x.png instead of <output folder>/<path>.
      if (!dataDir.empty() && item.path.rfind(dataPrefix, 0) == 0)
        target = fs::path(dataDir) / item.path.substr(dataPrefix.size());
      std::printf("[%2zu/%zu] %s\n", i + 1, items.size(), item.path.c_str());
      std::fflush(stdout);
      int lastStep = 0;
      const content::Bytes bytes = item.make([&](float fraction) {
        // The fraction is cut to tenths, and a line is printed only when the tenth rises and is
        // still below ten. A jump to 0.37 prints "30%" once and skips 10% and 20%. A fraction of
        // 1.0 prints nothing, because the byte count printed next marks the item as done.
        const int step = static_cast<int>(fraction * kProgressSteps);
        if (step > lastStep && step < kProgressSteps) {
          lastStep = step;
          std::printf("        %s: %d%%\n", item.path.c_str(), step * 100 / kProgressSteps);
          std::fflush(stdout);
        }
      });
      writeFile(target, bytes);
      total += bytes.size();
      std::printf("        %s: %zu bytes\n", target.string().c_str(), bytes.size());
      std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("makecontent: %zu files, %zu bytes in %.1f s\n", items.size(), total, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makecontent: %s\n", e.what());
    return 1;
  }
}
