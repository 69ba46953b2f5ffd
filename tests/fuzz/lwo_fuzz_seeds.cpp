// Writes the seed corpus of lwo_fuzz: the show's own objects from the content
// writer, a few small objects with texture blocks and vertex maps, and the
// shared third-party LightWave objects when the fixtures are there.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "content/LwoWriter.h"
#include "content/Objects.h"

namespace {

// Joins directory and name with a slash, so the directory must already exist; false when the file
// cannot be opened, the write is short or closing fails.
bool save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and either failure makes the result false.
  return std::fclose(f) == 0 && ok;
}

// A small object with every texture projection, UV and colour maps.
content::LwoObject textured(content::LwoProjection projection) {
  content::LwoObject o;
  // Five points; the UV and colour maps below each hold five entries, one for each point in order.
  o.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  o.polygons = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{0, 1, 4}, 1}};
  content::LwoSurface a;
  a.name = "A";
  // Same name as the colour map declared in colourMaps below.
  a.vertexColourMap = "Tint";
  // The last field is the name of the map declared in uvMaps below.
  a.colourTexture = content::LwoImageMap{"a.png", projection, content::LwoAxis::Y, {0.5f, 0, 0}, {2, 1, 1}, "UV"};
  content::LwoSurface b;
  b.name = "B";
  b.sidedness = 3;
  o.surfaces = {a, b};
  o.uvMaps = {{"UV", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}}};
  o.colourMaps = {{"Tint", true, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}}}};
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  for (const content::ObjectEntry& entry : content::objectEntries()) {
    // Only the file name of the entry's path is kept, prefixed with own- so these seeds stay apart
    // from the textured- and fixture- ones.
    const std::string name = "own-" + std::filesystem::path(entry.path).filename().string();
    // The first failed write ends the run with 1; seeds written before it stay in the directory.
    if (!save(dir, name, content::writeLwo(entry.build()))) return 1;
    ++written;
  }
  const content::LwoProjection projections[] = {content::LwoProjection::Planar, content::LwoProjection::Cylindrical,
                                                content::LwoProjection::Spherical, content::LwoProjection::Cubic,
                                                content::LwoProjection::UV};
  for (content::LwoProjection p : projections) {
    // Each projection gives one seed, named by the enumerator's integer value.
    if (!save(dir, "textured-" + std::to_string(int(p)) + ".lwo", content::writeLwo(textured(p)))) return 1;
    ++written;
  }

  // The error_code overloads below report filesystem failures here instead of throwing; exists
  // gives false when it fails.
  std::error_code error;
  const std::filesystem::path fixtures = std::filesystem::path(KRV_FIXTURES_DIR) / "lightwave";
  if (std::filesystem::exists(fixtures, error)) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(fixtures, error)) {
      const std::string file = e.path().filename().string();
      // Keeps regular files ending in .lwo, and files named formatDetection whatever their
      // extension.
      if (!e.is_regular_file() || (e.path().extension() != ".lwo" && file != "formatDetection")) continue;
      // n grows on every attempt, so files of the same name in different folders still get
      // distinct seed names.
      std::filesystem::copy_file(e.path(), dir + "/fixture-" + std::to_string(n++) + "-" + file,
                                 std::filesystem::copy_options::overwrite_existing, error);
      // A failed copy is skipped and not counted; a later successful copy clears error again.
      if (!error) ++written;
    }
  } else {
    // Missing fixtures are not an error: the run goes on and exits 0.
    std::fprintf(stderr, "lwo_fuzz_seeds: no fixtures at %s; own objects only\n", fixtures.c_str());
  }
  std::printf("lwo_fuzz_seeds: %d seeds in %s\n", written, dir.c_str());
  return 0;
}
