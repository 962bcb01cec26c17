/*
 * Drives a game scene from test code by setting input state on an engine and stepping it. Each
 * pointer or key call changes the input and then runs one frame, so the game sees a press, every
 * move and the release on frames of their own. Swipe, Tap and DragBlock are built from those
 * calls, and the free functions at the end chain whole drags into a cleared level. The functions
 * at the top make level data and prepare steps, which the constructor runs before it installs the
 * game.
 */
#include "tests/support/headless_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_manager.h"

namespace kbtest {

using engine::Vector2;
using engine::Vector3;

app::BlockData UnitBlock(Vector3 position, Vector3 rotation) {
    app::BlockData b;
    b.position = position;
    b.rotation = rotation;
    b.pieces.push_back({{0, 0, 0}, {kUnitPiece, kUnitPiece, kUnitPiece}});
    return b;
}

app::LevelData UnitBlocksLevel(const std::string& file, std::vector<Vector3> positions, int budget, int income) {
    app::LevelData l;
    l.file = file;
    l.totalMoveCount = budget;
    l.levelIncome = income;
    for (Vector3 p : positions) l.blocks.push_back(UnitBlock(p));
    return l;
}

// The engine argument is there only to fit the prepare signature. The Registry calls take no
// engine, so they need one to exist already, which the constructor sees to.
void TutorialsDone(engine::Engine&) {
    game::Registry::SetTutorialPlayShown(true);
    game::Registry::SetTutorialPlayShownPhaseTwo(true);
    game::Registry::SetTutorialBossLevelShown(true);
}

// Unlike TutorialsDone, this leaves the boss level hint as it is. The size is captured by value,
// so the step can run after the caller's variables are gone.
std::function<void(engine::Engine&)> ScreenWithPlayHintShown(int width, int height) {
    return [width, height](engine::Engine& e) {
        e.screen().width = width;
        e.screen().height = height;
        game::Registry::SetTutorialPlayShown(true);
        game::Registry::SetTutorialPlayShownPhaseTwo(true);
    };
}

std::function<void(engine::Engine&)> Seed(std::map<std::string, int> values) {
    return [values](engine::Engine& e) {
        for (const auto& [key, value] : values) e.settings().SetInt(key, value);
    };
}

HeadlessGame::HeadlessGame(app::SceneData setup, std::function<void(engine::Engine&)> prepare)
    : engine_(std::make_unique<engine::Engine>()) {
    if (prepare) prepare(*engine_);
    // What the game did is read back by the tests: every service keeps its history.
    engine_->log().SetKeepHistory(true);
    engine_->audio().SetKeepHistory(true);
    engine_->haptics().SetKeepHistory(true);
    engine_->analytics().SetKeepHistory(true);
    install_ = std::make_unique<app::GameInstall>(*engine_, std::move(setup));
}

// The install was built on a reference to the engine, so it has to go first.
HeadlessGame::~HeadlessGame() {
    install_.reset();
    engine_.reset();
}

void HeadlessGame::Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step();
}

void HeadlessGame::Seconds(double s) {
    // The small allowance absorbs rounding in the summed frame times. Without it, a clock that
    // lands a hair short of the target would cost one extra frame.
    double end = engine_->clock().time + s - 1e-9;
    // Game time may be scaled; fall back to frames when the time scale is 0.
    if (engine_->clock().timeScale <= 0) {
        // Rounds up to whole frames: 0.31 s is 18.6 frames and runs 19, while the allowance keeps
        // an exact 18 from becoming 19.
        Frames(static_cast<int>(std::ceil(s * 60 - 1e-9)));
        return;
    }
    while (engine_->clock().time < end) engine_->Step();
}

double HeadlessGame::now() const { return engine_->clock().time; }

// The position is set before the button goes down, so the frame that sees the press already sees
// it at the right point.
void HeadlessGame::Press(Vector2 p) {
    engine_->input().SetPointerPosition(p);
    engine_->input().SetPointerDown(true);
    engine_->Step();
}

void HeadlessGame::MoveTo(Vector2 p) {
    engine_->input().SetPointerPosition(p);
    engine_->Step();
}

void HeadlessGame::Release() {
    engine_->input().SetPointerDown(false);
    engine_->Step();
}

// Takes steps + 2 frames. From x = 0 to x = 100 in 4 steps the moves land on 25, 50, 75 and 100;
// the last factor is exactly 1, so the release happens at the end point.
void HeadlessGame::Swipe(Vector2 from, Vector2 to, int steps) {
    Press(from);
    for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    Release();
}

void HeadlessGame::PressKey(engine::KeyCode k) {
    engine_->input().PressKey(k);
    engine_->Step();
}

// Returns the first active match that has a RectTransform, or (-1, -1) when there is none.
Vector2 HeadlessGame::CenterOf(const std::string& name) {
    for (const auto& go : engine_->scene().objects()) {
        if (!go->IsAlive() || go->name() != name || !go->activeInHierarchy()) continue;
        if (auto* r = go->GetComponent<engine::RectTransform>()) return r->screenRect().center();
    }
    return {-1, -1};
}

bool HeadlessGame::Tap(const std::string& name) {
    engine::GameObject* target = nullptr;
    // There is no break, so among active objects of the same name the last one is tapped, whereas
    // CenterOf reports the first.
    for (const auto& go : engine_->scene().objects())
        if (go->IsAlive() && go->name() == name && go->activeInHierarchy()) target = go.get();
    if (!target) return false;
    auto* r = target->GetComponent<engine::RectTransform>();
    if (!r) return false;
    engine::Rect rect = r->screenRect();
    // An empty rectangle has no area to hit. As with the other failures, no frame is run before
    // false is returned.
    if (rect.width <= 0 || rect.height <= 0) return false;
    Vector2 c = rect.center();
    Press(c);
    Release();
    return true;
}

// Needs a main camera in the scene. The depth is dropped, so the result alone does not tell how
// far away the point is.
Vector2 HeadlessGame::ScreenOf(Vector3 world) {
    engine::Camera* cam = engine::Camera::main();
    Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

game::GameManager* HeadlessGame::gm() { return game::GameManager::Instance(); }
play::BlockManager* HeadlessGame::blocks() { return play::BlockManager::Instance(); }
play::InputManager* HeadlessGame::input() { return play::InputManager::Instance(); }
presentation::UIManager* HeadlessGame::ui() { return presentation::UIManager::Instance(); }
presentation::SoundManager* HeadlessGame::sound() { return presentation::SoundManager::Instance(); }
presentation::Options* HeadlessGame::options() { return presentation::Options::Instance(); }
int HeadlessGame::sceneLoads() const { return engine_->sceneLoadCount(); }

// Entries that no longer hold a block are skipped, so an empty result means a cleared board even
// when the manager's list still has slots.
std::vector<play::Block*> HeadlessGame::BlocksLeft() {
    std::vector<play::Block*> out;
    for (const auto& b : blocks()->allBlocks)
        if (b) out.push_back(b.get());
    return out;
}

// The screen direction comes from projecting the block's position and a point one unit further
// along the world direction: (200, 300) and (260, 380) give (0.6, 0.8). Normalizing it makes the
// drag length count in pixels whatever the zoom. The world direction must not run straight along
// the line of sight, or both points fall together and no direction is left.
void HeadlessGame::DragBlock(play::Block* block, Vector3 worldDirection, float screenPixels) {
    Vector3 p = block->transform()->position();
    Vector2 a = ScreenOf(p);
    Vector2 b = ScreenOf(p + worldDirection);
    Vector2 dir = (b - a).normalized();
    Press(a);
    // The first step passes the direction threshold (as the press left it); the next ones slide.
    const float past = std::max(30.0f, input()->firstTouchSensitivity + 10.0f);
    MoveTo(a + dir * past);
    int steps = 4;
    // The distance is counted from beyond the threshold: with `past` at 30 and 120 pixels asked
    // for, the pointer stops at 60, 90, 120 and 150 pixels from the press.
    for (int i = 1; i <= steps; ++i) MoveTo(a + dir * (past + screenPixels * static_cast<float>(i) / steps));
    Release();
}

// Compares with the load count at the time of the call, so a reload that happened earlier is not
// noticed. The limit is counted in frames, 300 for 5 seconds, and so holds even when game time
// stands still.
bool HeadlessGame::WaitForReload(double maxSeconds) {
    int loads = engine_->sceneLoadCount();
    int frames = static_cast<int>(maxSeconds * 60);
    for (int i = 0; i < frames; ++i) {
        engine_->Step();
        if (engine_->sceneLoadCount() != loads) return true;
    }
    return false;
}

// The condition is tested before the first frame and once more after the last, so one that already
// holds costs no frame.
bool HeadlessGame::FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
        if (done()) return true;
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

bool DragEveryBlockOut(HeadlessGame& g, const std::function<void()>& afterEachDrag, int maxDrags) {
    for (int i = 0; i < maxDrags && !g.BlocksLeft().empty(); ++i) {
        // The list is fetched anew for each drag, because the frames of the previous one may have
        // removed the block.
        g.DragBlock(g.BlocksLeft().front(), engine::Vector3::right());
        if (afterEachDrag) afterEachDrag();
    }
    return g.BlocksLeft().empty();
}

// An ASSERT failure leaves only this function. A caller that must not go on has to check for a
// fatal failure itself.
void PassLevelByDraggingOut(HeadlessGame& g) {
    g.Seconds(0.3);
    ASSERT_TRUE(DragEveryBlockOut(g)) << "blocks are still on the board";
    g.Seconds(1.6);
    ASSERT_TRUE(g.Tap("success"));
    ASSERT_TRUE(g.WaitForReload());
    g.Frames(1);
}

}  // namespace kbtest
