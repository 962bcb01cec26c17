// tests/support/headless_game.h — the headless fixture: a whole game scene driven by hand.
//
// HeadlessGame makes an engine (memory settings store and analytics client), installs a game
// scene built from a SceneData (levels made in code, or loaded from files), and lets a test
// step frames or seconds, press, drag and release the pointer at screen points, tap the UI's
// buttons by name, press keys, and read the log, the settings store, the analytics calls, the
// sounds and the haptic presets (the fixture switches on the history of each service, which a
// game run does not keep). Every frame is a fixed 1/60 s.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"
#include "engine/services/settings_store.h"

namespace game {
class GameManager;
}  // namespace game
namespace play {
class Block;
class BlockManager;
class InputManager;
}  // namespace play
namespace presentation {
class UIManager;
class SoundManager;
class Options;
}  // namespace presentation

namespace kbtest {

// The side of a unit block's one piece: a little under 1, so blocks one apart do not touch.
inline constexpr float kUnitPiece = 0.98f;
// A block of one unit piece at `position`, turned by `rotation` (Euler angles).
app::BlockData UnitBlock(engine::Vector3 position, engine::Vector3 rotation = {});
// A level of single unit blocks at the given positions.
app::LevelData UnitBlocksLevel(const std::string& file, std::vector<engine::Vector3> positions, int budget = -1, int income = -1);

// A prepare step (see HeadlessGame) that stores every tutorial hint as completed: none shows.
void TutorialsDone(engine::Engine& e);
// A prepare step for a `width` x `height` screen on which the play hint (both phases) is
// stored as shown, so that drags reach the blocks and the camera at once.
std::function<void(engine::Engine&)> ScreenWithPlayHintShown(int width, int height);
// A prepare step that stores `values` as integers in the settings store.
std::function<void(engine::Engine&)> Seed(std::map<std::string, int> values);

class HeadlessGame {
public:
    // `prepare` runs on the fresh engine before the scene is built (to seed settings, say).
    explicit HeadlessGame(app::SceneData setup, std::function<void(engine::Engine&)> prepare = {});
    ~HeadlessGame();

    engine::Engine& engine() { return *engine_; }
    // The scene's assets, kept across reloads (the music clip, the side play, today's date).
    app::GameAssets& assets() { return install_->assets(); }

    // ---- time ----
    void Frames(int n = 1);
    // Steps whole frames until at least `s` seconds have passed.
    void Seconds(double s);
    double now() const;

    // ---- pointer and keys (screen pixels, origin bottom left) ----
    void Press(engine::Vector2 p);
    void MoveTo(engine::Vector2 p);
    void Release();
    // Press at `from`, move to `to` in `steps` frames, release.
    void Swipe(engine::Vector2 from, engine::Vector2 to, int steps = 4);
    void PressKey(engine::KeyCode k);
    // Taps the centre of the named UI object; false when it is missing or not on screen.
    bool Tap(const std::string& objectName);

    // ---- places ----
    engine::Vector2 ScreenOf(engine::Vector3 world);
    engine::Vector2 CenterOf(const std::string& objectName);

    // ---- the scene ----
    game::GameManager* gm();
    play::BlockManager* blocks();
    play::InputManager* input();
    presentation::UIManager* ui();
    presentation::SoundManager* sound();
    presentation::Options* options();
    std::vector<play::Block*> BlocksLeft();
    int sceneLoads() const;

    // ---- what happened ----
    engine::SettingsStore& settings() { return engine_->settings(); }
    const std::vector<engine::AudioPlay>& sounds() { return engine_->audio().played(); }
    const std::vector<engine::HapticPlay>& haptics() { return engine_->haptics().played(); }
    const std::vector<engine::AnalyticsRecord>& analytics() { return engine_->analytics().records(); }
    engine::Log& log() { return engine_->log(); }

    // ---- whole moves ----
    // Drags the block out of the cluster along its own axis `axis` (a world direction): press on
    // it, pass the direction threshold, slide, release.
    void DragBlock(play::Block* block, engine::Vector3 worldDirection, float screenPixels = 120);
    // Runs frames until the scene has been loaded again (at most `maxSeconds`); false on timeout.
    bool WaitForReload(double maxSeconds = 5);
    // Runs frames, each with a millisecond of wall time for the game's worker threads, until
    // `done` (at most 1,500 frames); whether it came true.
    bool FramesUntil(const std::function<bool()>& done);

private:
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<app::GameInstall> install_;
};

// Drags the first block left out to the right, again and again, calling `afterEachDrag` after
// each drag, until the board is empty or `maxDrags` drags were made (a fault that keeps a block
// on the board ends the loop); whether the board is empty.
bool DragEveryBlockOut(HeadlessGame& g, const std::function<void()>& afterEachDrag = {}, int maxDrags = 50);

// Clears the board by dragging every block out to the right, waits for the success panel, taps
// it and waits for the scene to load anew (a test assertion fails when a step does not happen).
void PassLevelByDraggingOut(HeadlessGame& g);

}  // namespace kbtest
