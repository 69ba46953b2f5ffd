// The mesh stock: objects read into drawable meshes under their file name;
// files that cannot be read add nothing and say why in the log.

#include <gtest/gtest.h>

#include <filesystem>

#include "content/LwoWriter.h"
#include "content/Objects.h"
#include "show/MeshStock.h"
#include "tests/lightwave/LwoTestSupport.h"

namespace {

using namespace lwtest;

// Each test gets its own stock object, so its loads never meet the stock that krv::meshStock()
// returns.
class MeshStockTest : public ::testing::Test {
 protected:
  // Clearing here empties the stock even when an assertion ended the test early.
  void TearDown() override { stock.clear(); }
  krv::MeshStock stock;
};

TEST_F(MeshStockTest, LoadsAnObjectUnderItsFileName) {
  const std::string path = writeTemp("stock/emblem.lwo", content::writeLwo(content::buildEmblem()));
  // The full path written by writeTemp is passed with no search directory; the normals flag is
  // checked at the end of the test.
  MeshPrimitive* mesh = stock.load(path, std::nullopt, krv::RobustMesh::kComputeNormals);
  ASSERT_NE(mesh, nullptr);
  // The mesh is filed under exactly the name passed to load, here the full path.
  EXPECT_EQ(stock.get(path), mesh);
  EXPECT_EQ(stock.size(), 1u);
  ASSERT_NE(mesh->mesh(), nullptr);
  EXPECT_GT(mesh->mesh()->triangleCount(), 0u);
  EXPECT_FALSE(mesh->pieces().empty());
  // The preparation options reach the mesh processing.
  EXPECT_TRUE(mesh->mesh()->normals.present());
}

TEST_F(MeshStockTest, ASearchDirectoryFindsRelativeNames) {
  const std::string path = writeTemp("stock/dir/orbiter.lwo", content::writeLwo(content::buildOrbiter(1)));
  const std::string dir = std::filesystem::path(path).parent_path().string();
  // Only the bare file name is passed and the directory says where to find it; the mesh is then
  // filed under "orbiter.lwo", not under the joined path.
  MeshPrimitive* mesh = stock.load("orbiter.lwo", dir);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(stock.get("orbiter.lwo"), mesh);
}

TEST_F(MeshStockTest, ARepeatedNameKeepsTheFirstMesh) {
  const std::string path = writeTemp("stock/twice.lwo", content::writeLwo(content::buildOrbiter(2)));
  MeshPrimitive* first = stock.load(path);
  ASSERT_NE(first, nullptr);
  // A second load of the same name returns the first pointer and adds no second entry.
  EXPECT_EQ(stock.load(path), first);
  EXPECT_EQ(stock.size(), 1u);
}

TEST_F(MeshStockTest, UnreadableFilesAddNothing) {
  std::vector<uint8_t> truncated = content::writeLwo(content::buildOrbiter(3));
  // Half the bytes of a valid object, which the expected reason below reports as a corrupted IFF
  // length.
  truncated.resize(truncated.size() / 2);
  const std::string damaged = writeTemp("stock/damaged.lwo", truncated);
  // An LWOB form holding one point, the kind the reason below calls no LightWave 6 object.
  const std::string old = writeTemp("stock/old.lwo", form("LWOB", {points({0, 0, 0})}).data);
  // Each name paired with the text its log must contain; the first file is never written.
  const std::pair<std::string, std::string> cases[] = {
      {"stock/missing.lwo", "Couldn't open file!!"},
      {damaged, "Corrupted IFF length."},
      {old, "is no LightWave 6 object"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    // A fresh capture per case, so each reason is looked for in that load's lines only.
    LogCapture log;
    EXPECT_EQ(stock.load(name), nullptr);
    EXPECT_EQ(stock.size(), 0u);
    EXPECT_EQ(stock.get(name), nullptr);
    EXPECT_TRUE(log.contains(reason)) << log.text();
    // Besides the reason, every failure names the object as it was passed to load.
    EXPECT_TRUE(log.contains("Error !! the object " + name)) << log.text();
  }
}

TEST_F(MeshStockTest, ReleaseDestroysAndForgets) {
  const std::string path = writeTemp("stock/released.lwo", content::writeLwo(content::buildOrbiter(1)));
  ASSERT_NE(stock.load(path), nullptr);
  stock.release(path);
  EXPECT_EQ(stock.get(path), nullptr);
  // meshStock() returns the same object on every call.
  EXPECT_EQ(&krv::meshStock(), &krv::meshStock());
}

}  // namespace
