// Writes the seed corpus of persistent_fuzz: records made by our own writer.
#include <cstdio>
#include <memory>
#include <string>

#include "tests/persistence/PersistentTestClasses.h"

using namespace persist_test;

namespace {

// Serialises with recordBytes, then writes to dir/name; false when the file cannot be opened, the
// write is short or closing fails.
bool save(const std::string& dir, const char* name, const persistent& object) {
  const std::vector<uint8_t> bytes = recordBytes(object);
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::unique_ptr<TestScene> scene(makeTestScene());
  TestLeaf leaf;
  leaf.name = "seed";
  TestNode selfParent;
  // A node whose parent is itself, to seed a record that refers back to its own object.
  selfParent.parent = &selfParent;
  TestMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
  mesh.triangles = {0, 1, 2};
  mesh.slots = {3};
  mesh.shorts = {1, 2};
  mesh.blob = {1, 2, 3};
  TestScene empty;
  // && stops at the first failed save, so the seeds after it are not written.
  const bool ok = save(dir, "scene", *scene) && save(dir, "leaf", leaf) && save(dir, "self_parent", selfParent) &&
                  save(dir, "mesh", mesh) && save(dir, "empty_scene", empty);
  selfParent.parent = nullptr;
  if (!ok) std::fprintf(stderr, "cannot write the seeds to %s\n", dir.c_str());
  return ok ? 0 : 1;
}
