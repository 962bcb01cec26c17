// The developer tools inside the running game scene (the --dev switch), driven through the real
// pointer path: their controls take their presses for themselves, they keep clear of each
// other and of the game's interface on phone and desktop screens, the gizmo switch shows axes
// on the blocks and the camera pivot, both level-name lines name the level, the time-scale
// panel of a new scene shows the time scale that runs, and the inspector's settings resource
// is read once per run and reported only when the tools are shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devtools/debug_manager.h"
#include "devtools/fps_counter.h"
#include "devtools/gizmos.h"
#include "devtools/gui_debugger.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/gui.h"
#include "app/scene_files.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/input_panel.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {

// KB_SOURCE_DIR has to be a string literal from the build. Going through it keeps the tests
// independent of the directory they are started in.
const std::string kAssets = std::string(KB_SOURCE_DIR) + "/assets";

// Two levels of three unit blocks in a row, no boss levels: the first level shows the first
// tutorial hint, which any press on the play area ends.
app::SceneData DevScene() {
    app::SceneData setup;
    // The file names given here are what the level-name test expects on screen, and the x
    // positions -1, 0 and 1 let the gizmo test pick out the leftmost block.
    setup.levels.push_back(kbtest::UnitBlocksLevel("first.json", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 5));
    setup.levels.push_back(kbtest::UnitBlocksLevel("second.json", {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}}, 5));
    setup.bossLevelFrequency = 0;
    setup.dev = true;
    return setup;
}

// Start builds the game, and may be called again within one test to replace it. The helpers below
// dereference game_, so none of them may run before the first Start. They look objects up afresh
// on each call, which keeps them right after a scene reload.
class ToolsInGame : public ::testing::Test {
public:
    // The game at this screen size, its resources in `assets`; the shipped scene file's levels
    // and interface values, or else DevScene() with the scene's values from the code.
    void Start(int width = 1080, int height = 1920, const std::string& assets = kAssets, bool dev = true, bool shipped = false) {
        app::SceneData setup = shipped ? app::LoadSceneFile(kAssets + "/scenes/game.json") : DevScene();
        // Set after the choice above, so the dev argument decides for both kinds of scene,
        // whatever DevScene or the scene file holds.
        setup.dev = dev;
        // The old game must be gone before the next is built. With make_unique alone both would
        // exist for a while, and the input panel, the object search and the time scale are all
        // reached through static calls.
        game_.reset();
        panelDowns_ = 0;
        // Screen size and asset path go in through the constructor's callback instead of being set
        // on a finished game, since layout and resource loading depend on them.
        game_ = std::make_unique<kbtest::HeadlessGame>(setup, [=](engine::Engine& e) {
            e.screen().width = width;
            e.screen().height = height;
            e.application().assetsPath = assets;
        });
        g().Frames(2);
        // Each Start makes a new game, so the counter has to be attached again. It adds one for
        // every press that gets through to the play area, which is how the pointer test sees a
        // press leaking past a tool.
        play::InputPanel::Instance()->OnPointerDownEvent.AddListener(engine::Callback<void()>([this] { ++panelDowns_; }));
    }
    kbtest::HeadlessGame& g() { return *game_; }
    engine::Engine& e() { return g().engine(); }
    devtools::DebugManager* dm() { return engine::Objects::FindObjectOfType<devtools::DebugManager>(); }
    devtools::GUIDebugger* inspector() { return devtools::GUIDebugger::Instance(); }

    float W() { return static_cast<float>(e().screen().width); }
    float H() { return static_cast<float>(e().screen().height); }
    // The centre of the inspector's corner button, in screen pixels.
    Vector2 Corner() { return {W() - devtools::GUIDebugger::Size / 2, H() - devtools::GUIDebugger::Size / 2}; }
    // A GUI record's rectangle in screen pixels (origin bottom left).
    Rect OnScreen(const engine::GuiRecord& r) { return {r.rect.x, H() - r.rect.y - r.rect.height, r.rect.width, r.rect.height}; }
    // Gives the first record of the kind, or null when there is none. Turn the result into a
    // screen rectangle before running more frames, because the records belong to the frame that
    // drew them.
    const engine::GuiRecord* Record(engine::GuiRecord::Kind kind) {
        for (const engine::GuiRecord& r : e().gui().records())
            if (r.kind == kind) return &r;
        return nullptr;
    }
    Rect RectOf(const std::string& name) {
        engine::GameObject* go = e().scene().Find(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions returning
        // void. A missing object therefore fails the test here and yields an empty rectangle
        // instead of a null dereference.
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<engine::RectTransform>()->screenRect() : Rect{};
    }
    engine::Ref<engine::GameObject>& Hint() { return g().ui()->tutorialPlay; }
    Vector3 PivotAngles() { return e().scene().Find("CameraPivot")->transform()->localEulerAngles(); }

    int panelDowns_ = 0;
    std::unique_ptr<kbtest::HeadlessGame> game_;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: with x 0 to 10
// against 10 to 20, the test 10 < 0 + 10 is false.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// ---- pointer -------------------------------------------------------------------------------

TEST_F(ToolsInGame, EveryToolControlTakesItsPressesForItself) {
    struct Case {
        const char* what;
        std::function<void(ToolsInGame&)> act;
    };
    // The actions capture nothing and get the fixture as an argument. An ASSERT that fails inside
    // one leaves only that lambda, so the checks in the loop below still run.
    const std::vector<Case> cases = {
        {"a tap on the inspector's corner button",
         [](ToolsInGame& t) {
             t.g().Press(t.Corner());
             t.g().Release();
             EXPECT_TRUE(t.inspector()->isOpened);
         }},
        {"a drag that starts on the corner button",
         [](ToolsInGame& t) {
             // The origin is at the bottom left, so subtracting moves left and down, away from the
             // button and over the play area. The press must stay with the button although the
             // pointer leaves it.
             t.g().Swipe(t.Corner(), t.Corner() - Vector2{400, 300}, 6);
         }},
        {"a press on the open inspector's rows",
         [](ToolsInGame& t) {
             t.g().Press(t.Corner());
             t.g().Release();
             const engine::GuiRecord* backing = t.Record(engine::GuiRecord::Box);
             ASSERT_NE(backing, nullptr) << "the open list has a backing";
             Vector2 c = t.OnScreen(*backing).center();
             t.g().Swipe(c, c + Vector2{300, -200}, 6);
         }},
        {"a tap on the panel button and a drag along the slider",
         [](ToolsInGame& t) {
             ASSERT_TRUE(t.g().Tap("DebugButton"));
             t.g().Frames(1);
             Rect track = t.RectOf("TimeScaleSlider");
             // Half of the track stands for a time scale of 2, as the slider runs from 0 to 4. The
             // drag ends 200 pixels above the track's centre line, so the slider must keep
             // following a pointer that has left it.
             t.g().Swipe({track.x + 10, track.center().y}, {track.x + track.width * 0.5f, track.center().y + 200}, 6);
             EXPECT_NEAR(engine::Time::timeScale(), 2, 0.1f) << "the slider took the drag";
             t.g().Tap("CloseDebugButton");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh game for each case brings back the first hint, a zero press count and an
        // unturned camera.
        Start();
        ASSERT_TRUE(Hint() && Hint()->activeInHierarchy());
        const Vector3 angles = PivotAngles();
        c.act(*this);
        // Gives a hint that is ending, or a camera turn that has begun, time to show before the
        // checks.
        g().Seconds(1);
        EXPECT_EQ(panelDowns_, 0) << "the play area got a press";
        EXPECT_TRUE(Hint()->activeInHierarchy()) << "the first hint ended";
        EXPECT_FALSE(g().settings().HasKey(game::Registry::tutorialPlayShownKey));
        EXPECT_TRUE(g().haptics().empty());
        EXPECT_EQ(PivotAngles(), angles) << "the camera turned";
        // The time scale is static and outlives the game, so the slider case would otherwise hand
        // its value of about 2 to whatever runs next.
        engine::Time::SetTimeScale(1);
    }
    // The same press on the play area does reach it.
    Start();
    // Without this counter-check the zeros above would also pass if the listener were never called
    // or the hint could not end at all.
    g().Press(g().ScreenOf({0, 0, 0}));
    g().Release();
    EXPECT_EQ(panelDowns_, 1);
    EXPECT_FALSE(Hint()->activeInHierarchy());
}

// ---- layout --------------------------------------------------------------------------------

TEST_F(ToolsInGame, TheToolsCoverNeitherEachOtherNorTheGamesInterface) {
    // The order matters: the pair check below tells the game's own elements from the tools by
    // their index in the joined list, so these names must go in first.
    const std::vector<std::string> game = {"LevelText",         "MoveCountText", "MoneyBox", "boss_close", "sounds", "vibrations",
                                           "TutorialPlay_text", "success",       "levels",   "daily",      "music"};
    const std::vector<std::string> tools = {"FPSCounter", "FPSLevelNameText", "DebugButton", "DebugPanel"};
    for (bool shipped : {true, false})
        for (Vector2 size : {Vector2{540, 960}, Vector2{1080, 1920}, Vector2{1080, 2400}, Vector2{1920, 1080}}) {
            SCOPED_TRACE(std::string(shipped ? "shipped scene " : "scene values from the code ") +
                         std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
            Start(static_cast<int>(size.x), static_cast<int>(size.y), kAssets, true, shipped);
            // Everything at once: the inspector open, the panel open, the end-of-level panel at full size.
            g().Press(Corner());
            g().Release();
            ASSERT_TRUE(g().Tap("DebugButton"));
            // Switched on by hand, as DevScene has no boss levels that could bring this button up.
            g().ui()->closeBossLevelButton->SetActive(true);
            e().scene().Find("success")->transform()->SetLocalScale(Vector3::one());
            g().Frames(2);

            // The tools are placed in the same reference pixels as the game's interface.
            EXPECT_FLOAT_EQ(e().scene().Find("DeveloperCanvas")->GetComponent<engine::Canvas>()->scaleFactor(),
                            e().scene().Find("Canvas")->GetComponent<engine::Canvas>()->scaleFactor());

            std::vector<std::pair<std::string, Rect>> shown;
            for (const std::string& n : game) shown.emplace_back(n, RectOf(n));
            for (const std::string& n : tools) shown.emplace_back(n, RectOf(n));
            const engine::GuiRecord* button = Record(engine::GuiRecord::Button);
            const engine::GuiRecord* backing = Record(engine::GuiRecord::Box);
            ASSERT_NE(button, nullptr);
            ASSERT_NE(backing, nullptr);
            shown.emplace_back("inspector button", OnScreen(*button));
            shown.emplace_back("inspector rows", OnScreen(*backing));
            for (const auto& [name, r] : shown) {
                EXPECT_GT(r.width * r.height, 0) << name;
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= size.x && r.y + r.height <= size.y) << name << " leaves the screen";
            }
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const std::string& a = shown[i].first;
                    const std::string& b = shown[j].first;
                    // The 11 game names have indices 0 to 10, the tools start at 11. So 0 with 10
                    // is skipped as the game's own layout, while 0 with 11 is compared.
                    bool bothGame = i < game.size() && j < game.size();
                    // The debug panel is a dialog over the play like the game's own end-of-level panel.
                    bool dialogs = a == "success" && b == "DebugPanel";
                    if (bothGame || dialogs) continue;
                    EXPECT_FALSE(Overlap(shown[i].second, shown[j].second)) << a << " and " << b << " overlap";
                }
        }
}

// ---- gizmos, level names -------------------------------------------------------------------

TEST_F(ToolsInGame, TheGizmoSwitchShowsAxesOnEveryBlockAndThePivot) {
    Start();
    std::vector<engine::GameObject*> gizmos;
    for (const auto& ref : dm()->gizmoObjects) gizmos.push_back(ref.get());
    ASSERT_EQ(gizmos.size(), 4u) << "three blocks and the camera pivot";
    std::vector<engine::Transform*> owners;
    for (engine::GameObject* gz : gizmos) {
        ASSERT_NE(gz, nullptr);
        EXPECT_FALSE(gz->activeSelf()) << "off at the start";
        // The argument true includes inactive children, needed because the gizmos are still off. A
        // collider here could catch the picks meant for the block.
        EXPECT_TRUE(gz->GetComponentsInChildren<engine::BoxCollider>(true).empty());
        owners.push_back(gz->transform()->parent());
    }
    for (play::Block* b : g().BlocksLeft()) EXPECT_NE(std::find(owners.begin(), owners.end(), b->transform()), owners.end());
    // Relies on the pivot's gizmo being the last in gizmoObjects. With four gizmos and three
    // blocks found among the owners, each has exactly one.
    EXPECT_EQ(owners.back(), e().scene().Find("CameraPivot")->transform());

    ASSERT_TRUE(g().Tap("DebugButton"));
    g().Frames(1);
    ASSERT_TRUE(g().Tap("GizmosButton"));
    EXPECT_EQ(dm()->gizmosText->text(), "Gizmos\nON");
    for (engine::GameObject* gz : gizmos) EXPECT_TRUE(gz->activeInHierarchy());

    // A block still picks and slides with its gizmo on, and takes the gizmo with it.
    play::Block* block = nullptr;
    // The blocks stand at x -1, 0 and 1, so only the first is below -0.5. It has no neighbour on
    // its left and can slide out that way.
    for (play::Block* b : g().BlocksLeft())
        if (b->transform()->position().x < -0.5f) block = b;
    ASSERT_NE(block, nullptr);
    std::size_t own = 0;
    while (own < gizmos.size() && gizmos[own]->transform()->parent() != block->transform()) ++own;
    // The search ends at gizmos.size() when no gizmo belongs to the block, and that must not be
    // used as an index below.
    ASSERT_LT(own, gizmos.size());
    g().Tap("CloseDebugButton");
    g().DragBlock(block, {-1, 0, 0});
    g().Seconds(2);
    EXPECT_EQ(g().BlocksLeft().size(), 2u) << "the block left";
    engine::GameObject* left = dm()->gizmoObjects[own].get();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->transform()->parent(), block->transform());
    // The lossy scale includes the parents' scale, so the block's shrinking shows here even if the
    // gizmo's own local scale stays the same.
    EXPECT_LT(left->transform()->lossyScale().magnitude(), 1e-3f) << "its gizmo shrank away with it";
}

TEST_F(ToolsInGame, BothLevelNameLinesNameTheLevelAtEveryStart) {
    Start();
    auto* fps = engine::Objects::FindObjectOfType<devtools::FPSCounter>();
    EXPECT_EQ(dm()->levelNameText->text(), "first.json");
    EXPECT_EQ(fps->levelNameText->text(), "first.json");
    game::Registry::SetLevelIndex(1);
    g().gm()->ReloadScene(false);
    ASSERT_TRUE(g().WaitForReload());
    g().Frames(1);
    // The reload replaced the scene, so the counter found before it must not be used any more.
    fps = engine::Objects::FindObjectOfType<devtools::FPSCounter>();
    EXPECT_EQ(dm()->levelNameText->text(), "second.json");
    EXPECT_EQ(fps->levelNameText->text(), "second.json");
}

// ---- time scale ----------------------------------------------------------------------------

TEST_F(ToolsInGame, ANewPanelShowsTheTimeScaleThatRunsOnItsSliderFillAndHandle) {
    Start();
    ASSERT_TRUE(g().Tap("DebugButton"));
    g().Frames(1);
    Rect track = RectOf("TimeScaleSlider");
    // Three quarters of the slider's 0 to 4 range is 3, far enough from the normal 1 to show a
    // panel that ignores the running value.
    g().Press({track.x + track.width * 0.75f, track.center().y});
    g().Release();
    ASSERT_NEAR(engine::Time::timeScale(), 3, 1e-3);

    // Erasing the saved data starts a new scene; the engine keeps its time scale.
    ASSERT_TRUE(g().Tap("ResetSavedDataButton"));
    g().Frames(2);
    EXPECT_NEAR(engine::Time::timeScale(), 3, 1e-3);
    EXPECT_EQ(dm()->timeScaleText->text(), "Current Time Scale : 3.0");
    EXPECT_NEAR(dm()->timeScaleSlider->value(), 3, 1e-3);

    ASSERT_TRUE(g().Tap("DebugButton"));
    g().Frames(1);
    // The track is measured again because the earlier rectangle came from the previous scene's
    // panel.
    track = RectOf("TimeScaleSlider");
    Rect fill = RectOf("Fill"), handle = RectOf("Handle");
    EXPECT_NEAR(fill.x, track.x, 0.5f);
    EXPECT_NEAR(fill.width, track.width * 0.75f, 0.5f);
    EXPECT_NEAR(handle.center().x, track.x + track.width * 0.75f, 0.5f);
    EXPECT_NEAR(handle.center().y, track.center().y, 0.5f);

    ASSERT_TRUE(g().Tap("ResetTimeScaleButton"));
    g().Frames(1);
    // Back at a time scale of 1, the fill covers 1 / 4 of the track.
    EXPECT_NEAR(RectOf("Fill").width, RectOf("TimeScaleSlider").width * 0.25f, 0.5f) << "the fill follows the value";
    engine::Time::SetTimeScale(1);
}

// ---- the inspector's settings --------------------------------------------------------------

TEST_F(ToolsInGame, TheSettingsResourceIsReadOncePerRunAndReportedOnlyWithTheTools) {
    const std::filesystem::path empty = std::filesystem::path(testing::TempDir()) / "kb_no_resources";
    std::filesystem::create_directories(empty);
    struct Case {
        const char* what;
        std::string assets;
        bool dev;
        std::size_t errors;
        float itemHeight;
    };
    for (const Case& c :
         {Case{"the game's own assets", kAssets, true, 0, 40}, Case{"a scene outside the assets, tools shown", empty.string(), true, 1, 72},
          Case{"a scene outside the assets, tools hidden", empty.string(), false, 0, 72}}) {
        SCOPED_TRACE(c.what);
        Start(1080, 1920, c.assets, c.dev);
        // Start and three reloads make four scenes in one run, so reading the resource per scene
        // would log four errors where one is expected.
        for (int i = 0; i < 3; ++i) {
            g().gm()->ReloadScene(false);
            ASSERT_TRUE(g().WaitForReload());
        }
        g().Frames(1);
        EXPECT_EQ(e().log().Count(engine::LogLevel::Error), c.errors);
        if (c.errors) {
            EXPECT_TRUE(e().log().Contains(engine::LogLevel::Error, "\"GUIDebugSettings\" was not found"));
        }
        // 72 remains when the resource is not found, whether the tools are shown or not: hiding
        // them silences the error but does not change the values.
        EXPECT_EQ(inspector()->guiDebugSettings.guiItemHeight, c.itemHeight);
    }
}

}  // namespace
