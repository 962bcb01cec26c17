// Meshes with named blend shapes and the skinned mesh renderer's weights: lookups by name,
// weights stored as given, invalid indices refused with an error, and copies that share the
// mesh but own their weights.
#include "engine/render/skinned_mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::LogLevel;
using engine::Mesh;
using engine::SkinnedMeshRenderer;

// Builds a renderer on a three-shape mesh and checks names, weights and error reports through the
// public calls. The renderer refers to the mesh through a shared pointer and keeps the weights
// itself, which is what lets copies share one and differ in the other. The mesh decides which
// indices are valid, so taking it away makes all of them invalid.
class SkinnedMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = std::make_shared<Mesh>("Face");
        mesh->AddBlendShape("Smile");
        mesh->AddBlendShape("Blink");
        // The repeated name puts "Smile" at indices 0 and 2, so a lookup that returned the last
        // match would be caught.
        mesh->AddBlendShape("Smile");
        renderer = e.scene().CreateGameObject("Head")->AddComponent<SkinnedMeshRenderer>();
        renderer->sharedMesh = mesh;
    }
    engine::Engine e;
    std::shared_ptr<Mesh> mesh;
    SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(SkinnedMeshTest, MeshListsBlendShapesInOrderAndFindsTheFirstOfAName) {
    EXPECT_EQ(mesh->blendShapeCount(), 3);
    EXPECT_EQ(mesh->GetBlendShapeName(1), "Blink");
    EXPECT_EQ(mesh->GetBlendShapeIndex("Smile"), 0);
    EXPECT_EQ(mesh->GetBlendShapeIndex("smile"), -1) << "names are case-sensitive";
    EXPECT_EQ(mesh->GetBlendShapeIndex("Frown"), -1);
    // With three shapes the valid indices are 0 to 2, so 3 and -1 are the nearest bad values on
    // either side.
    EXPECT_THROW(mesh->GetBlendShapeName(3), std::out_of_range);
    EXPECT_THROW(mesh->GetBlendShapeName(-1), std::out_of_range);
}

TEST_F(SkinnedMeshTest, WeightsStartAtZeroAndAreStoredAsGiven) {
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.0f);
    // A clamp to 0..100 would change both this value and the -5 below.
    renderer->SetBlendShapeWeight(2, 150.0f);
    renderer->SetBlendShapeWeight(0, -5.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 150.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), -5.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(e.log().Count(LogLevel::Error), 0u);
}

TEST_F(SkinnedMeshTest, InvalidIndicesLogAnErrorAndChangeNothing) {
    for (int index : {-1, 3, 100}) {
        // Cleared for each index, so the count of two means one error from the set and one from
        // the get.
        e.log().Clear();
        renderer->SetBlendShapeWeight(index, 10.0f);
        EXPECT_EQ(renderer->GetBlendShapeWeight(index), 0.0f);
        EXPECT_EQ(e.log().Count(LogLevel::Error), 2u) << index;
        EXPECT_TRUE(e.log().Contains(LogLevel::Error, "blend shape index " + std::to_string(index))) << index;
    }
    // Index 0 was valid a moment ago; without a mesh the shape count is 0 and even that index is
    // refused. The fixture's own pointer keeps the mesh alive.
    renderer->sharedMesh = nullptr;
    e.log().Clear();
    renderer->SetBlendShapeWeight(0, 1.0f);
    EXPECT_TRUE(e.log().Contains(LogLevel::Error, "the mesh has 0 blend shapes"));
}

TEST_F(SkinnedMeshTest, CopiesShareTheMeshAndOwnTheirWeights) {
    renderer->SetBlendShapeWeight(1, 40.0f);
    engine::GameObject* copy = e.scene().Instantiate(*renderer->gameObject());
    auto* other = copy->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->sharedMesh, mesh);
    EXPECT_EQ(other->GetBlendShapeWeight(1), 40.0f);
    // Writing to the copy after it took over the value 40 shows that the weights are not shared
    // storage.
    other->SetBlendShapeWeight(1, 70.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
}

}  // namespace
