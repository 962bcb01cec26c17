// app/game_scene.h — the game scene as data, and the builder that turns it into objects.
//
// SceneData holds every value that comes with the game scene: the level templates (ordinary
// and boss), the level flow's tuning values, the block controller's and the sound manager's
// values, the camera and its pivot, and the UI's reference resolution. GameAssets turns the
// level descriptions into level templates in the engine's template store (once per run; a template's
// object identifier is a 32-bit hash of its level file name, so it is the same on every run)
// and makes the sound clips. BuildGameScene makes the scene's objects: the managers, the
// camera under its pivot, the canvas with the play-area panel, labels, panels and buttons
// (named so scripts can press them: "success", "restart", "boss_play", "boss_close",
// "sounds", "vibrations"), the full-screen cover and the developer tools. With the tools shown
// (SceneData::dev) the scene also wires them to the game at every start: both level-name
// lines show the level's file, every block and the camera pivot get an axes gizmo for the
// gizmo switch, and the money box moves left of the inspector's corner button when the screen
// is small. The developer canvas is scaled like the game's. InstallGame registers the builder as scene 1 and loads it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/math/vector.h"
#include "puzzle/level.h"

namespace game {
class Level;
}
namespace devtools {
struct GUIDebugSettings;
}

namespace app {

// The level description lives with the puzzle; the app reads and writes it as it is.
using puzzle::BlockData;
using puzzle::LevelData;
using puzzle::ObstacleData;
using puzzle::PieceData;
using puzzle::PiecesOf;

struct SceneData {
    std::vector<LevelData> levels;
    std::vector<LevelData> bossLevels;
    int bossLevelFrequency = 3;
    float blockModelHitDuration = 0.08f;
    float controlForNewBlockFrequency = 0.06f;
    float obstacleDestroyDelay = 0.5f;
    float coverAlpha = 1.0f;  // the cover starts opaque and fades away at level start
    // block controller and camera orbit
    float firstTouchSensitivity = 20;
    float firstTouchShortSideShare = 0;  // above 0: the threshold is this share of the shorter screen side
    float moveSensitivity = 10;
    bool dragAlongAxisImage = false;  // drag lengths in lengths of the held axis's screen image
    float cameraRotateSensitivity = 0.25f;
    float cameraAfterTurnStrength = 60;
    engine::Vector3 pivotPosition{0, 0, 0};
    engine::Vector3 pivotRotation{30, 45, 0};
    float cameraDistance = 16;
    float fieldOfView = 40;
    // sounds
    float playReleaseTime = 0.1f;
    // UI
    engine::Vector2 referenceResolution{1536, 2048};
    float canvasMatchWidthOrHeight = 0;  // the canvas scaler's blend: 0 matches the width, 1 the height
    int moneyImageCount = 5;
    // Developer tools shown (the --dev switch; not read from the scene file).
    bool dev = false;
};

// engine::StringHash of `text` as a signed 32-bit identifier.
std::int32_t StableId(const std::string& text);

class GameAssets {
public:
    explicit GameAssets(const SceneData& setup);
    std::vector<game::Level*> levels;
    std::vector<game::Level*> bossLevels;
    // One clip per row of the sound table (presentation/sound_effects.h), in SoundType order,
    // named after its effect.
    std::vector<std::unique_ptr<engine::AudioClip>> sounds;
    // The value inspector's settings, read once per run when the developer tools are shown.
    std::shared_ptr<const devtools::GUIDebugSettings> inspectorSettings;
    // The level file `level` (one of the templates above) was made from, or "".
    std::string FileOf(const game::Level* level) const;

private:
    std::vector<std::string> levelFiles_, bossLevelFiles_;
};

// Makes the level template of `setup` in the current engine's template store.
game::Level* MakeLevelTemplate(const LevelData& setup);
// Builds the game scene's objects into `scene`.
void BuildGameScene(engine::Scene& scene, const SceneData& setup, GameAssets& assets);

// Keeps the assets for the engine's lifetime, registers the scene as number 1 and loads it.
class GameInstall {
public:
    GameInstall(engine::Engine& e, SceneData setup);
    const SceneData& data() const { return data_; }
    GameAssets& assets() { return *assets_; }

private:
    SceneData data_;
    std::unique_ptr<GameAssets> assets_;
};

}  // namespace app
