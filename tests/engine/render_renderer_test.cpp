// Renderer material lists: the list handed back may hold the renderer's own materials.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::Color;
using engine::Material;
using engine::MeshRenderer;

TEST(RendererMaterials, WritingBackItsOwnListKeepsEveryMaterial) {
    engine::Engine e;
    auto* r = e.scene().CreateGameObject("Block")->AddComponent<MeshRenderer>();
    r->AddMaterial("A")->SetColor("_Color", Color::red());
    r->AddMaterial("B")->SetColor("_BaseColor", Color::blue());
    std::vector<Material*> list;
    for (const auto& m : r->materials()) list.push_back(m.get());
    std::swap(list[0], list[1]);
    r->SetMaterials(list);
    ASSERT_EQ(r->materials().size(), 2u);
    EXPECT_EQ(r->materials()[0]->name(), "B");
    EXPECT_EQ(r->materials()[0]->GetColor("_BaseColor"), Color::blue());
    EXPECT_EQ(r->materials()[1]->name(), "A");
    EXPECT_EQ(r->materials()[1]->GetColor("_Color"), Color::red());
}

}  // namespace
