// The game's hands in a scene of their own: each component of play/ is given only what its test
// hands it, and runs its start, frames, touches and asks without making a manager of its own
// behind the scene's back.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/dead_end.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "play/tutorial_progress.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// The names of the scene's live objects.
std::multiset<std::string> Objects(engine::Engine& e) {
    // A multiset keeps repeated names, so a second object called "Block" changes the result where
    // a set would hide it.
    std::multiset<std::string> names;
    for (const auto& go : e.scene().objects())
        if (go->IsAlive()) names.insert(go->name());
    return names;
}

// A block of one unit piece at `at`, as a level copy has it.
play::Block* AddBlock(engine::Scene& s, Vector3 at) {
    engine::GameObject* go = s.CreateGameObject("Block");
    go->transform()->SetPosition(at);
    // The block component sits on the parent, while the layer and the collider go on the child
    // piece.
    auto* b = go->AddComponent<play::Block>();
    engine::GameObject* piece = s.CreateGameObject("Piece", go->transform());
    piece->SetLayer(play::kBlockLayer);
    // Slightly under full size: for boxes one unit wide placed one unit apart, the faces lie at
    // 0.49 and 0.51 and do not touch.
    piece->transform()->SetLocalScale({0.98f, 0.98f, 0.98f});
    piece->AddComponent<engine::BoxCollider>();
    return b;
}

// A case runs in two stages. Its builder fills the scene during loading and returns a function,
// which the test calls once the first frame has run.
struct Case {
    const char* name;
    // Builds the scene; returns what to do with it once it runs.
    std::function<std::function<void(engine::Engine&)>(engine::Scene&)> build;
};

TEST(LoneComponents, NoneMakesAManagerTheSceneDoesNotHave) {
    const Case cases[] = {
        {"a block controller alone: touches, drags and releases",
         [](engine::Scene& s) {
             auto* im = s.CreateGameObject("InputManager")->AddComponent<play::InputManager>();
             // The returned function outlives the builder's locals, so it carries its own handle
             // by value and captures nothing by reference.
             return std::function<void(engine::Engine&)>([im = engine::Ref<play::InputManager>(im)](engine::Engine&) {
                 im->Down();
                 im->Drag({40, 0});
                 im->Up();
                 im->Rotate(1);
             });
         }},
        {"a block controller with its panel, the block list and a block, without level flow or sounds",
         [](engine::Scene& s) {
             play::Block* b = AddBlock(s, {0, 0, 0});
             auto* blocks = s.CreateGameObject("BlockManager")->AddComponent<play::BlockManager>();
             auto* panelGo = s.CreateGameObject("Panel");
             auto* panel = panelGo->AddComponent<play::InputPanel>();
             auto* im = s.CreateGameObject("InputManager")->AddComponent<play::InputManager>();
             // The controller is wired by hand to the panel and the block list; everything else it
             // might use stays unset.
             im->panel = panel;
             im->blockManager = blocks;
             return std::function<void(engine::Engine&)>(
                 [im = engine::Ref<play::InputManager>(im), b = engine::Ref<play::Block>(b)](engine::Engine&) {
                     // The block held and pushed out: it leaves, the move is counted to nobody.
                     im->hitBlock = b.get();
                     // The direction is set directly, along with the held block, so the case does
                     // not depend on a touch finding the block on screen.
                     im->direction = Vector3::right();
                     im->direction2D = {1, 0};
                     im->Drag({-30, 0});
                     im->Up();
                     im->ChangeVisibility(true, nullptr);
                 });
         }},
        {"the block list alone, emptied",
         [](engine::Scene& s) {
             AddBlock(s, {0, 0, 0});
             auto* blocks = s.CreateGameObject("BlockManager")->AddComponent<play::BlockManager>();
             return std::function<void(engine::Engine&)>([blocks = engine::Ref<play::BlockManager>(blocks)](engine::Engine&) {
                 puzzle::Move out;
                 out.block = 0;
                 out.axis = 2;
                 out.leaves = true;
                 // The list was never handed the block, yet move 0 has to succeed, so it must have
                 // found the block in the scene by now.
                 EXPECT_TRUE(blocks->Apply(out).left);
                 blocks->allBlocks.clear();
                 // Asks about the end of the level with no blocks left and no level flow in the
                 // scene to take the news.
                 blocks->ControlLevelPassed();
             });
         }},
        {"a block's knock alone",
         [](engine::Scene& s) {
             play::Block* b = AddBlock(s, {0, 0, 0});
             // A second block one unit to the right stands in the way of the knock, which goes in
             // that same direction.
             AddBlock(s, {1, 0, 0});
             return std::function<void(engine::Engine&)>([b = engine::Ref<play::Block>(b)](engine::Engine&) {
                 // Shared ownership keeps the list alive after this function returns, while the
                 // coroutine may still be running in later frames.
                 auto chain = std::make_shared<std::vector<engine::Ref<play::Block>>>();
                 b->StartCoroutine(b->HitObject(Vector3::right(), chain, 1.0f));
             });
         }},
        {"the tutorial's progress alone",
         [](engine::Scene& s) {
             auto* t = s.CreateGameObject("TutorialProgress")->AddComponent<play::TutorialProgress>();
             return std::function<void(engine::Engine&)>([t = engine::Ref<play::TutorialProgress>(t)](engine::Engine&) {
                 t->Touched();
                 t->CameraTurned();
             });
         }},
        {"the dead-end watch and the hint alone",
         [](engine::Scene& s) {
             s.CreateGameObject("DeadEndWatch")->AddComponent<play::DeadEndWatch>();
             auto* hint = s.CreateGameObject("HintControl")->AddComponent<play::HintControl>();
             return std::function<void(engine::Engine&)>([hint = engine::Ref<play::HintControl>(hint)](engine::Engine&) {
                 hint->Ask();
                 Vector2 from, to;
                 // With no blocks in the scene there is no drag to show, so the two points are
                 // never read here.
                 EXPECT_FALSE(hint->HintedDrag(from, to));
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine, so objects made by one case cannot show up in the count
        // of the next.
        engine::Engine e;
        std::function<void(engine::Engine&)> act;
        e.RegisterScene(1, [&](engine::Scene& s) { act = c.build(s); });
        // Loading runs the builder, which fills act; calling act before this would call an empty
        // function.
        e.LoadSceneNow(1);
        // One frame passes before the names are taken, so the components have started and act
        // finds a running scene.
        e.Step();
        const std::multiset<std::string> before = Objects(e);
        act(e);
        // Gives coroutines and other work begun by act thirty frames in which any object they make
        // would appear.
        for (int i = 0; i < 30; ++i) e.Step();
        // Equality works both ways: an extra object fails, and so does a lost one, so even the
        // block that leaves must still be a live object here.
        EXPECT_EQ(Objects(e), before);
        // Checked by name as well, since an object called "T" made during the load or the first
        // frame would already be in the earlier list and pass the comparison.
        EXPECT_EQ(Objects(e).count("T"), 0u);
    }
}

}  // namespace
