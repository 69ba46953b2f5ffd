// Skinning: bones placed by transform nodes pull the vertices of a skin's
// mesh; checked on the deformed positions. A bone's transform sits at the
// bone's rest placement plus a movement, the way the modeller conversion
// builds it, so a bone that has not moved leaves its vertices where they are.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "persistence/persistent_memory.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"
#include "scene/KeyframeHandler.h"
#include "scene/PersistentClasses.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"

namespace {

// The records below are read back through the class factory.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

// A mesh with one small triangle starting at each of `points`.
std::unique_ptr<MeshPrimitive> markerMesh(const std::vector<Vector3>& points) {
  std::vector<Vector3> corners;
  for (const Vector3& p : points) {
    corners.push_back(p);
    corners.push_back(p + Vector3(0.01f, 0, 0));
    corners.push_back(p + Vector3(0, 0.01f, 0));
  }
  std::vector<int32_t> triangles(corners.size());
  for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = int32_t(i);
  std::vector<int32_t> slots(points.size(), 0);
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(corners), std::move(triangles), std::move(slots), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName("skin");
  primitive->rebuild(false, 0);
  return primitive;
}

// Where the source vertex at `p` has gone in the deformed mesh (a mesh read
// back from a file holds its positions quantised, hence the tolerance).
Vector3 deformedAt(const SkinNode& skin, const Vector3& p) {
  const MeshPrimitive& from = *skin.source();
  const MeshPrimitive& to = *skin.deformed();
  for (size_t piece = 0; piece < from.pieces().size(); ++piece) {
    const std::vector<float>& a = from.pieces()[piece].data->positions;
    const std::vector<float>& b = to.pieces()[piece].data->positions;
    for (size_t k = 0; k + 2 < a.size(); k += 3)
      if ((Vector3(a[k], a[k + 1], a[k + 2]) - p).length() < 1e-4f) return {b[k], b[k + 1], b[k + 2]};
  }
  ADD_FAILURE() << "no source vertex at " << p.x << " " << p.y << " " << p.z;
  return {};
}

void expectNear(const Vector3& want, const Vector3& got, const std::string& what, float tolerance = 1e-3f) {
  EXPECT_NEAR(want.x, got.x, tolerance) << what;
  EXPECT_NEAR(want.y, got.y, tolerance) << what;
  EXPECT_NEAR(want.z, got.z, tolerance) << what;
}

// A scene whose root holds a skin over `points`; bones are added below the
// skin, so the skin's update comes first each frame.
struct SkinScene {
  explicit SkinScene(const std::vector<Vector3>& points) {
    root = new TransformNode(&scene);
    scene.setRoot(root);
    const int32_t source = scene.addPrimitive(markerMesh(points));
    skin = new SkinNode(&scene);
    skin->attachTo(root);
    skin->setSource(static_cast<MeshPrimitive*>(scene.primitive(source)));
  }

  // A bone at rest at `restPosition` with `restAngles` (degrees), its
  // transform at the rest placement moved by `move`.
  BoneNode* addBone(const Vector3& restPosition, const Vector3& restAngles, float length, const Vector3& move,
                    float strength = 1.0f) {
    auto* carrier = new TransformNode(&scene);
    carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(restPosition + move));
    carrier->setRotationControler(
        std::make_unique<EulerAnglesRotationControler>(std::make_unique<ConstantKeyframeHandler>(restAngles)));
    carrier->attachTo(skin);
    auto* bone = new BoneNode(&scene);
    bone->restPosition = restPosition;
    bone->restAngles = restAngles;
    bone->restLength = length;
    bone->strength = strength;
    bone->skin = skin;
    bone->attachTo(carrier);
    return bone;
  }

  // A bone far away whose weight is its strength wherever the vertex is
  // (falloff exponent 0), and which does not move.
  BoneNode* addAnchor(float strength) {
    BoneNode* bone = addBone({1000, 0, 0}, {0, 0, 0}, 1.0f, {0, 0, 0}, strength);
    bone->falloffExponent = 0.0f;
    return bone;
  }

  void frame() {
    scene.animate(0);
    skin->deform();
  }

  Scene scene;
  TransformNode* root = nullptr;
  SkinNode* skin = nullptr;
};

TEST(Skinning, AVertexOnABoneSegmentFollowsThatBone) {
  // Bone A along +Z from the origin, moved up by 5; bone B along +X from
  // (0, 0, 4), still. A vertex on A's segment follows A almost alone even
  // though B is near; one on B's segment stays.
  const Vector3 onA(0, 0, 1), onB(1, 0, 4);
  SkinScene s({onA, onB});
  s.addBone({0, 0, 0}, {0, 0, 0}, 2.0f, {0, 5, 0});
  s.addBone({0, 0, 4}, {0, 90, 0}, 2.0f, {0, 0, 0});
  s.frame();
  ASSERT_EQ(s.skin->updatedBones().size(), 2u);
  expectNear({0, 5, 1}, deformedAt(*s.skin, onA), "on the moved bone");
  expectNear(onB, deformedAt(*s.skin, onB), "on the still bone");
}

TEST(Skinning, ABoneCarriesItsVerticesThroughItsRotation) {
  // A bone along +Z turned by a heading of 90 degrees about its start: a
  // vertex on it at distance 1 ends up on +X.
  const Vector3 p(0, 0, 1);
  SkinScene s({p});
  BoneNode* bone = s.addBone({0, 0, 0}, {0, 0, 0}, 2.0f, {0, 0, 0});
  auto* carrier = static_cast<TransformNode*>(bone->parent());
  carrier->setRotationControler(std::make_unique<EulerAnglesRotationControler>(
      std::make_unique<ConstantKeyframeHandler>(Vector3(0, 90, 0))));
  s.frame();
  expectNear({1, 0, 0}, deformedAt(*s.skin, p), "turned");
}

TEST(Skinning, LimitedRangeRampsFromFullStrengthToNone) {
  // A limited-range bone along +Z moved up by 3, range 1 to 3, strength 1,
  // against a still anchor of weight 1: the vertex moves by 3 x w / (w + 1)
  // with w the ramp's weight at its distance from the segment.
  struct Case {
    float distance;  // from the bone's segment, along X
    float moved;     // expected movement up
  };
  const Case cases[] = {
      {0.5f, 0.0f},                 // inside rangeMin: the bone is skipped
      {1.0f, 3.0f * 1.0f / 2.0f},   // rangeMin: full strength
      {2.0f, 3.0f * 0.5f / 1.5f},   // half way: half strength
      {3.0f, 0.0f},                 // rangeMax: no influence
      {4.0f, 0.0f},                 // beyond: skipped
  };
  std::vector<Vector3> points;
  for (const Case& c : cases) points.push_back({c.distance, 0, 1});
  SkinScene s(points);
  BoneNode* bone = s.addBone({0, 0, 0}, {0, 0, 0}, 2.0f, {0, 3, 0});
  bone->limitedRange = 1;
  bone->rangeMin = 1.0f;
  bone->rangeMax = 3.0f;
  s.addAnchor(1.0f);
  s.frame();
  for (const Case& c : cases)
    expectNear({c.distance, c.moved, 1}, deformedAt(*s.skin, {c.distance, 0, 1}),
               "distance " + std::to_string(c.distance));
}

TEST(Skinning, InversePowerWeightsFallWithDistance) {
  // Falloff exponent 2: a vertex at distance 2 from the moved bone has
  // weight 1 / 4 against the anchor's 1.
  const Vector3 p(2, 0, 1);
  SkinScene s({p});
  s.addBone({0, 0, 0}, {0, 0, 0}, 2.0f, {0, 5, 0})->falloffExponent = 2.0f;
  s.addAnchor(1.0f);
  s.frame();
  expectNear({2, 5 * 0.25f / 1.25f, 1}, deformedAt(*s.skin, p), "distance 2");
}

TEST(Skinning, WithoutUpdatedBonesThePositionsStay) {
  const Vector3 p(0, 0, 1);
  SkinScene s({p});
  BoneNode* bone = s.addBone({0, 0, 0}, {0, 0, 0}, 2.0f, {0, 5, 0});
  s.frame();
  expectNear({0, 5, 1}, deformedAt(*s.skin, p), "moved");
  // The bone no longer reports: the skin keeps the last deformed positions.
  bone->skin = nullptr;
  s.frame();
  EXPECT_TRUE(s.skin->updatedBones().empty());
  expectNear({0, 5, 1}, deformedAt(*s.skin, p), "kept");
}

TEST(Skinning, ABoneOfRestLengthZeroGivesNoWeight) {
  const Vector3 p(0, 0, 1);
  SkinScene s({p});
  s.addBone({0, 0, 0}, {0, 0, 0}, 0.0f, {0, 5, 0});
  s.frame();
  const Vector3 got = deformedAt(*s.skin, p);
  EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z));
  expectNear(p, got, "unmoved");
}

TEST(Skinning, ASkinWithoutSourceIgnoresBones) {
  Scene scene;
  auto* root = new TransformNode(&scene);
  scene.setRoot(root);
  auto* skin = new SkinNode(&scene);
  skin->attachTo(root);
  auto* bone = new BoneNode(&scene);
  bone->skin = skin;
  bone->attachTo(skin);
  scene.animate(0);
  EXPECT_TRUE(skin->updatedBones().empty());
  EXPECT_EQ(skin->deformed(), nullptr);
  skin->deform();  // nothing to do, nothing to crash on
}

TEST(Skinning, TheDeformedMeshCopiesTheSourcePieces) {
  SkinScene s({{0, 0, 1}, {3, 0, 1}});
  const MeshPrimitive& from = *s.skin->source();
  const MeshPrimitive& to = *s.skin->deformed();
  ASSERT_EQ(from.pieces().size(), to.pieces().size());
  for (size_t i = 0; i < from.pieces().size(); ++i) {
    EXPECT_EQ(from.pieces()[i].materialSlot, to.pieces()[i].materialSlot);
    EXPECT_EQ(from.pieces()[i].data->positions, to.pieces()[i].data->positions);
    EXPECT_EQ(from.pieces()[i].data->indices16, to.pieces()[i].data->indices16);
  }
  EXPECT_EQ(to.materialNames, from.materialNames);
  EXPECT_EQ(s.scene.primitives().size(), 2u);
  EXPECT_EQ(s.skin->deformedIndex(), 1);
}

TEST(Skinning, SkinsAndTheirBonesRoundTripThroughTheSceneRecord) {
  const Vector3 p(0, 0, 1), q(1.5f, 0, 1);
  SkinScene s({p, q});
  BoneNode* a = s.addBone({0, 0, 0}, {10, 20, 30}, 2.0f, {0, 5, 0}, 2.0f);
  a->limitedRange = 1;
  a->rangeMin = 0.0f;
  a->rangeMax = 4.0f;
  s.addAnchor(0.5f)->falloffExponent = 0.0f;
  // A bone below the skin that drives no skin keeps its data too.
  s.addBone({5, 5, 5}, {0, 0, 0}, 1.0f, {0, 0, 0})->skin = nullptr;
  s.skin->renderFlags = RenderableNode::kRenderNoFog;
  s.frame();

  persistent_memory out;
  writeRecord(s.scene, out);
  ASSERT_FALSE(out.writeFailed());
  persistent_memory in(out.bytes());
  std::unique_ptr<Scene> back(readRecordAs<Scene>(in));
  EXPECT_EQ(in.remaining(), 0u);

  auto* skin = dynamic_cast<SkinNode*>(back->root()->firstChild());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->renderFlags, RenderableNode::kRenderNoFog);
  ASSERT_NE(skin->source(), nullptr);
  ASSERT_NE(skin->deformed(), nullptr);
  EXPECT_EQ(skin->deformed()->pieces().size(), skin->source()->pieces().size());
  std::vector<const BoneNode*> was, is;
  for (const SceneNode* c = s.skin->firstChild(); c; c = c->nextSibling())
    was.push_back(static_cast<const BoneNode*>(c->firstChild()));
  for (const SceneNode* c = skin->firstChild(); c; c = c->nextSibling())
    is.push_back(dynamic_cast<const BoneNode*>(c->firstChild()));
  ASSERT_EQ(was.size(), is.size());
  for (size_t i = 0; i < was.size(); ++i) {
    ASSERT_NE(is[i], nullptr);
    EXPECT_EQ(was[i]->restPosition, is[i]->restPosition);
    EXPECT_EQ(was[i]->restAngles, is[i]->restAngles);
    EXPECT_EQ(was[i]->restLength, is[i]->restLength);
    EXPECT_EQ(was[i]->strength, is[i]->strength);
    EXPECT_EQ(was[i]->falloffExponent, is[i]->falloffExponent);
    EXPECT_EQ(was[i]->limitedRange, is[i]->limitedRange);
    EXPECT_EQ(was[i]->rangeMin, is[i]->rangeMin);
    EXPECT_EQ(was[i]->rangeMax, is[i]->rangeMax);
    EXPECT_EQ(was[i]->skin == s.skin, is[i]->skin == skin);
  }
  // The copy deforms like the original.
  back->animate(0);
  skin->deform();
  expectNear(deformedAt(*s.skin, p), deformedAt(*skin, p), "p");
  expectNear(deformedAt(*s.skin, q), deformedAt(*skin, q), "q");
}

}  // namespace
