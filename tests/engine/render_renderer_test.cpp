// Renderer material lists (the list handed back may hold the renderer's own materials), and the
// main camera, found without a scene search.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::Color;
using engine::Material;
using engine::MeshRenderer;

// Checks two lookups that depend on what the engine already holds, each on an engine of its own.
// The material test hands a renderer a reordered list of its own materials. The camera test
// changes tags, active states and lifetimes, asks for the main camera after each change, and
// compares the scene's search counter at the end.
TEST(RendererMaterials, WritingBackItsOwnListKeepsEveryMaterial) {
    engine::Engine e;
    auto* r = e.scene().CreateGameObject("Block")->AddComponent<MeshRenderer>();
    r->AddMaterial("A")->SetColor("_Color", Color::red());
    r->AddMaterial("B")->SetColor("_BaseColor", Color::blue());
    std::vector<Material*> list;
    // These are borrowed pointers to materials the renderer holds, so SetMaterials must not free
    // its old list before the materials in the new one have been carried over.
    for (const auto& m : r->materials()) list.push_back(m.get());
    std::swap(list[0], list[1]);
    r->SetMaterials(list);
    ASSERT_EQ(r->materials().size(), 2u);
    EXPECT_EQ(r->materials()[0]->name(), "B");
    EXPECT_EQ(r->materials()[0]->GetColor("_BaseColor"), Color::blue());
    EXPECT_EQ(r->materials()[1]->name(), "A");
    EXPECT_EQ(r->materials()[1]->GetColor("_Color"), Color::red());
}

TEST(MainCamera, IsTheFirstLiveActiveTaggedCameraOfTheRunningSceneWithoutASearch) {
    engine::Engine e;
    using engine::Camera;
    auto make = [&](engine::Scene& s, const char* name, bool tagged) {
        engine::GameObject* go = s.CreateGameObject(name);
        if (tagged) go->SetTag("MainCamera");
        return go->AddComponent<Camera>();
    };
    // The template store is a scene of its own; its tagged camera is the sole camera at this
    // point, so the answer must be null.
    make(e.templates(), "Stored", true);
    EXPECT_EQ(Camera::main(), nullptr) << "a template is never found";
    Camera* plain = make(e.scene(), "Plain", false);
    EXPECT_EQ(Camera::main(), plain) << "no tagged camera: the first one";
    Camera* tagged = make(e.scene(), "Tagged", true);
    Camera* copy = e.scene().Instantiate(*tagged->gameObject())->GetComponent<Camera>();
    // Read after the setup, so the comparison at the end covers the lookups below through each
    // change of state.
    const std::uint64_t searches = e.scene().searchCount();
    // The copy carries the tag as well, so two cameras qualify and the one created earlier wins.
    EXPECT_EQ(Camera::main(), tagged);
    tagged->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), copy) << "a copy is found like the original";
    engine::Object::Destroy(copy->gameObject());
    // Destroy takes effect at the end of a frame. With the copy gone and the tagged camera
    // inactive, the lookup falls back to the untagged one.
    e.Step();
    EXPECT_EQ(Camera::main(), plain);
    tagged->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::main(), tagged);
    EXPECT_EQ(e.scene().searchCount(), searches);
}

}  // namespace
