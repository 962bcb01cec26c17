// Renderer helpers: the colour property choice, colour by name or id only where the material
// has it, one material slot replaced (and the error for slots past the end or negative), and
// blend shapes by index (clamped) and by name (as given), with missing renderers and invalid
// indices doing nothing.
#include "toolkit/renderer_helpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::Color;
using engine::LogLevel;
using engine::Material;
using engine::Mesh;
using engine::MeshRenderer;
using engine::MissingReferenceError;
using engine::Ref;
using engine::SkinnedMeshRenderer;
using toolkit::RendererExtensions;

TEST(RendererExtensionsIds, ArePropertyIdsOfTheColourNames) {
    EXPECT_EQ(RendererExtensions::ColorProperty(), engine::PropertyToID("_Color"));
    EXPECT_EQ(RendererExtensions::BaseColorProperty(), engine::PropertyToID("_BaseColor"));
    EXPECT_NE(RendererExtensions::ColorProperty(), RendererExtensions::BaseColorProperty());
}

TEST(RendererExtensionsColor, PrefersBaseColorAndOtherwiseSetsColor) {
    Material both("Both");
    both.SetColor("_Color", Color::white());
    both.SetColor("_BaseColor", Color::white());
    RendererExtensions::SetColor(&both, Color::red());
    EXPECT_EQ(both.GetColor("_BaseColor"), Color::red());
    EXPECT_EQ(both.GetColor("_Color"), Color::white()) << "only _BaseColor changes";

    // This material starts with neither property, so the missing _BaseColor sends the call to
    // _Color, which is created by being set.
    Material plain("Plain");
    RendererExtensions::SetColor(&plain, Color::blue());
    EXPECT_TRUE(plain.HasProperty("_Color")) << "_Color is set without checking for it";
    EXPECT_EQ(plain.GetColor("_Color"), Color::blue());
    EXPECT_FALSE(plain.HasProperty("_BaseColor"));
}

TEST(RendererExtensionsColor, ANamedOrNumberedPropertyIsSetOnlyWhereTheMaterialHasIt) {
    Material m("M");
    m.SetColor("_Tint", Color::white());
    RendererExtensions::SetColor(&m, "_Tint", Color::green());
    RendererExtensions::SetColor(&m, "_Glow", Color::green());
    EXPECT_EQ(m.GetColor("_Tint"), Color::green());
    EXPECT_FALSE(m.HasProperty("_Glow"));
    RendererExtensions::SetColor(&m, engine::PropertyToID("_Tint"), Color::red());
    // Asking for the id of a name does not give the material that property, so the set is still
    // skipped. The count of colours below confirms that no skipped call added an entry.
    RendererExtensions::SetColor(&m, engine::PropertyToID("_Rim"), Color::red());
    RendererExtensions::SetColor(&m, 987654, Color::red());
    EXPECT_EQ(m.GetColor("_Tint"), Color::red());
    EXPECT_FALSE(m.HasProperty("_Rim"));
    EXPECT_EQ(m.colors().size(), 1u);
    // A missing material throws here, while the blend shape methods quietly ignore a missing
    // renderer.
    EXPECT_THROW(RendererExtensions::SetColor(Ref<Material>(), Color::red()), MissingReferenceError);
}

class ChangeMaterialTest : public ::testing::Test {
protected:
    // Each material has its own name and colour, so a test can tell which one sits in a slot. The
    // renderer is created through the scene and held here as a plain pointer, so it is usable only
    // while e lives.
    ChangeMaterialTest() {
        renderer = e.scene().CreateGameObject("Block")->AddComponent<MeshRenderer>();
        renderer->AddMaterial("A")->SetColor("_Color", Color::red());
        renderer->AddMaterial("B")->SetColor("_Color", Color::green());
        replacement.SetColor("_Color", Color::blue());
    }
    // Lists the slots in order and shows an empty one as "(empty)", so one comparison covers the
    // number of slots, their order and the gaps.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& m : renderer->materials()) out.push_back(m ? m->name() : "(empty)");
        return out;
    }
    engine::Engine e;
    MeshRenderer* renderer = nullptr;
    Material replacement{"C"};
};

TEST_F(ChangeMaterialTest, ReplacesOneSlotOfTheRenderersOwnList) {
    RendererExtensions::ChangeMaterial(renderer, &replacement, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(renderer->materials()[1]->color(), Color::blue());
    EXPECT_NE(renderer->materials()[1].get(), &replacement) << "the renderer keeps its own copy";
    // Without an index, slot 0 is replaced; slot 1 keeps its C from the call before.
    RendererExtensions::ChangeMaterial(renderer, &replacement);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C", "C"}));
    EXPECT_EQ(e.log().Count(LogLevel::Error), 0u);
}

TEST_F(ChangeMaterialTest, AnIndexOutsideTheListLogsTheErrorAndKeepsTheMaterials) {
    // Two slots make 0 and 1 valid: 2 is the first index past the end, 3 lies further out, and −1
    // is below the start. The log is cleared on each pass so that exactly one entry is expected,
    // and the ASSERT on the size protects the reads of Entries()[0].
    for (int index : {2, 3, -1}) {
        e.log().Clear();
        RendererExtensions::ChangeMaterial(renderer, &replacement, index);
        ASSERT_EQ(e.log().Entries().size(), 1u) << index;
        EXPECT_EQ(e.log().Entries()[0].level, LogLevel::Error);
        EXPECT_EQ(e.log().Entries()[0].text, "Renderer doesn't have a material at " + std::to_string(index));
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(renderer->materials()[0]->color(), Color::red());
        EXPECT_EQ(renderer->materials()[1]->color(), Color::green());
    }
}

TEST_F(ChangeMaterialTest, AMissingMaterialEmptiesTheSlot) {
    // A null pointer and a default MaterialRef both count as no material. That is a valid request,
    // not an error, and the list keeps its length.
    RendererExtensions::ChangeMaterial(renderer, nullptr, 0);
    EXPECT_FALSE(e.log().Contains(LogLevel::Error, "missing"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"(empty)", "B"})) << "the other slots keep their place";
    RendererExtensions::ChangeMaterial(renderer, RendererExtensions::MaterialRef(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"(empty)", "(empty)"}));
    // Must come after the Names() checks, because reading material() fills the empty first slot.
    EXPECT_EQ(renderer->material()->name(), "Default") << "the first material is made again on use";
}

class BlendShapeTest : public ::testing::Test {
protected:
    // "Smile" is added twice, at 0 and 2 with "Blink" at 1 between them, so that lookups by name
    // have a duplicate to choose from.
    BlendShapeTest() {
        auto mesh = std::make_shared<Mesh>("Face");
        mesh->AddBlendShape("Smile");
        mesh->AddBlendShape("Blink");
        mesh->AddBlendShape("Smile");
        renderer = e.scene().CreateGameObject("Head")->AddComponent<SkinnedMeshRenderer>();
        renderer->sharedMesh = mesh;
    }
    engine::Engine e;
    SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(BlendShapeTest, IndexLookupFindsTheLowestIndexOfANameOrMinusOne) {
    // The result comes back through index, which is written on failure too. Starting values such
    // as 99 and 5 are no valid answers, so an index left untouched would be noticed.
    int index = 99;
    RendererExtensions::GetBlendShapeIndex(renderer, "Smile", index);
    EXPECT_EQ(index, 0);
    RendererExtensions::GetBlendShapeIndex(renderer, "Blink", index);
    EXPECT_EQ(index, 1);
    // Names are matched with their case, so "blink" is not "Blink".
    RendererExtensions::GetBlendShapeIndex(renderer, "blink", index);
    EXPECT_EQ(index, -1);
    index = 5;
    RendererExtensions::GetBlendShapeIndex(Ref<SkinnedMeshRenderer>(), "Smile", index);
    EXPECT_EQ(index, -1);
}

TEST_F(BlendShapeTest, ByIndexTheWeightIsClampedByNameItIsSetAsGiven) {
    struct Case {
        float given;
        float byIndex;
    };
    // Both ways address slot 1: 150 reads back as 100 when set by index, then as 150 when set by
    // name. The by-name set comes second and overwrites the clamped value.
    for (Case c : {Case{150, 100}, Case{-5, 0}, Case{42.5f, 42.5f}, Case{100, 100}, Case{0, 0}}) {
        RendererExtensions::SetBlendShapeWeight(renderer, 1, c.given);
        EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(renderer, 1), c.byIndex) << c.given;
        RendererExtensions::SetBlendShapeWeight(renderer, "Blink", c.given);
        EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(renderer, "Blink"), c.given) << c.given;
    }
    RendererExtensions::SetBlendShapeWeight(renderer, "Smile", 7.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 7.0f) << "the first of the name";
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.0f);
}

TEST_F(BlendShapeTest, InvalidIndicesUnknownNamesAndMissingRenderersDoNothingAndReadZero) {
    // Gives slot 1 a weight other than 0, so the zeros read after the renderer is destroyed cannot
    // be mistaken for a weight that was never set.
    RendererExtensions::SetBlendShapeWeight(renderer, 1, 30.0f);
    // The mesh has three shapes, 0 to 2, so these are the nearest indices outside on either side.
    for (int index : {-1, 3}) {
        RendererExtensions::SetBlendShapeWeight(renderer, index, 50.0f);
        EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(renderer, index), 0.0f);
    }
    RendererExtensions::SetBlendShapeWeight(renderer, "Frown", 50.0f);
    EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(renderer, "Frown"), 0.0f);
    EXPECT_EQ(e.log().Entries().size(), 0u) << "guarded before the engine would complain";

    // The Ref is taken while the renderer still exists, and the Step lets the destruction take
    // effect. From then on only gone may be used, since the plain pointer no longer refers to a
    // live object.
    Ref<SkinnedMeshRenderer> gone(renderer);
    engine::Object::Destroy(renderer);
    e.Step();
    RendererExtensions::SetBlendShapeWeight(gone, 1, 60.0f);
    RendererExtensions::SetBlendShapeWeight(gone, "Blink", 60.0f);
    EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(gone, 1), 0.0f);
    EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(gone, "Blink"), 0.0f);

    // Without a mesh there are no blend shapes, so even index 0 is out of range. The last check
    // covers the whole test: none of these calls logged anything.
    SkinnedMeshRenderer* meshless = e.scene().CreateGameObject("Bare")->AddComponent<SkinnedMeshRenderer>();
    RendererExtensions::SetBlendShapeWeight(meshless, 0, 10.0f);
    EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(meshless, 0), 0.0f);
    EXPECT_EQ(e.log().Entries().size(), 0u);
}

}  // namespace
