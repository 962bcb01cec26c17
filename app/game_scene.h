// app/game_scene.h — the game scene as data, and the builder that turns it into objects.
//
// SceneData holds every value that comes with the game scene: the level templates (ordinary
// and boss), the level flow's tuning values, the block controller's and the sound manager's
// values, the camera and its pivot, and the UI's reference resolution. GameAssets turns the
// level descriptions into level templates in the engine's template store (once per run; a template's
// object identifier is a 32-bit hash of its level file name, so it is the same on every run):
// each holds only the level's numbers until it is about to be played, when its blocks and stones
// are built from its parsed data (and those of the level built before are dropped). It also
// makes the sound clips. GameAssets reads the level data of the SceneData it is made from, which
// must outlive it (GameInstall keeps both). BuildGameScene makes the scene's objects: the managers, the
// camera under its pivot, the canvas with the play-area panel, labels, panels and buttons
// (named so scripts can press them: "success", "restart", "boss_play", "boss_close",
// "sounds", "vibrations"), the full-screen cover and the developer tools; the camera is framed
// to each level's cluster and the interface laid out for portrait or landscape
// (app/screen_layout.h). With the tools shown
// (SceneData::dev) the scene also wires them to the game at every start: both level-name
// lines show the level's file, every block and the camera pivot get an axes gizmo for the
// gizmo switch, and the money box moves left of the inspector's corner button when the screen
// is small. The developer canvas is scaled like the game's. InstallGame registers the builder as scene 1 and loads it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/math/vector.h"
#include "game/calendar.h"
#include "app/sounds.h"
#include "game/side_play.h"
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

// The scene's tuning values: one row per value the scene file sets, in the file's order,
//     X(type, member, "key in the scene file", default, required or optional, check)
// This table is the one place that says which key of the scene file sets which member of
// SceneData and what the member holds when nothing sets it. SceneData declares its members from
// it, each with its default, and the defaults are the values the shipped assets/scenes/game.json
// writes: a scene built in code (SceneData{}, as the headless tests build them) plays like the
// shipped game (a test in tests/app/scene_files_test.cpp holds the two equal). The scene file loader
// (app/scene_files.cpp) reads each key into its member, refusing a file that leaves out a
// required key, and checks the value with `check` (the loader's names for the value's kind and
// range: a whole number within bounds, a number within bounds or above a bound, a vector of
// coordinates or angles, true or false); an optional key the file leaves out keeps the default.
// docs/levels.md lists every key with its range and meaning. Not in the table: the level lists
// and their reader, which are no tuning values, and SceneData::dev, which only the code sets
// (the --dev switch).
#define KB_SCENE_TUNING(X)                                                                                                   \
    /* level flow */                                                                                                         \
    X(int, bossLevelFrequency, "bossLevelFrequency", 3, required, Whole(0, 1000, "0 (never) to 1000"))                       \
    X(float, blockModelHitDuration, "blockModelHitDuration", 0.08f, required, Above(0, 10))                                  \
    X(float, controlForNewBlockFrequency, "controlForNewBlockFrequency", 0.1f, required, Span(0, 10))                        \
    X(float, obstacleDestroyDelay, "obstacleDestroyDelay", 0.5f, required, Span(0, 60))                                      \
    /* the cover starts opaque and fades away at level start */                                                              \
    X(float, coverAlpha, "coverAlpha", 1.0f, optional, Span(0, 1))                                                           \
    /* block controller and camera orbit */                                                                                  \
    X(float, firstTouchSensitivity, "firstTouchSensitivity", 20, optional, Span(0, 10000))                                   \
    /* above 0: the threshold is this share of the shorter screen side */                                                    \
    X(float, firstTouchShortSideShare, "firstTouchShortSideShare", 0.045f, optional, Span(0, 1))                             \
    X(float, moveSensitivity, "moveSensitivity", 1, optional, Above(0, 10000))                                               \
    /* drag lengths in lengths of the held axis's screen image */                                                            \
    X(bool, dragAlongAxisImage, "dragAlongAxisImage", true, optional, TrueOrFalse)                                           \
    X(float, cameraRotateSensitivity, "cameraRotateSensitivity", 0.25f, required, Span(-100, 100))                           \
    X(float, cameraAfterTurnStrength, "cameraAfterTurnStrength", 24, optional, Span(0, 10000))                               \
    /* the pivot stands at pivotPosition from the cluster's centre (false: from the origin) */                               \
    X(bool, pivotAtClusterCentre, "pivotAtClusterCentre", true, optional, TrueOrFalse)                                       \
    X(engine::Vector3, pivotPosition, "pivotPosition", (engine::Vector3{0, 0, 0}), optional, Coordinates)                    \
    X(engine::Vector3, pivotRotation, "pivotRotation", (engine::Vector3{30, 45, 0}), optional, Angles)                       \
    X(float, cameraDistance, "cameraDistance", 16, optional, Above(0, 1000))                                                 \
    X(float, fieldOfView, "fieldOfView", 40, optional, Span(1, 179))                                                         \
    /* sounds */                                                                                                             \
    X(float, playReleaseTime, "playReleaseTime", 0.06f, required, Span(0, 10))                                               \
    X(float, musicVolume, "musicVolume", 0.25f, optional, Span(0, 1))                                                        \
    /* the hint bought with coins once the free ones are used up */                                                          \
    X(int, hintPrice, "hintPrice", 25, optional, Whole(0, 1000000, "0 to 1000000"))                                          \
    /* UI */                                                                                                                 \
    X(engine::Vector2, referenceResolution, "referenceResolution", (engine::Vector2{1536, 3000}), optional, Span(1, 100000)) \
    /* the canvas scaler's blend: 0 matches the width, 1 the height */                                                       \
    X(float, canvasMatchWidthOrHeight, "canvasMatchWidthOrHeight", 1, optional, Span(0, 1))                                  \
    X(int, moneyImageCount, "moneyImageCount", 5, optional, Whole(0, 100, "0 to 100"))

struct SceneData {
    std::vector<LevelData> levels;
    std::vector<LevelData> bossLevels;
    // When set, the level lists hold only each level's `file` (its name in the scene file) and
    // this reads level `index` of one of them (`boss`: bossLevels) when it is first needed,
    // throwing what the level file's reader throws (app/scene_files.h: LoadSceneListing).
    std::function<LevelData(bool boss, std::size_t index)> readLevel;
#define KB_SCENE_MEMBER(type, member, key, value, need, check) type member = value;
    KB_SCENE_TUNING(KB_SCENE_MEMBER)
#undef KB_SCENE_MEMBER
    // Developer tools shown (the --dev switch; not read from the scene file).
    bool dev = false;
};

// engine::StringHash of `text` as a signed 32-bit identifier.
std::int32_t StableId(const std::string& text);

class GameAssets {
public:
    explicit GameAssets(SceneData& setup);
    std::vector<game::Level*> levels;
    std::vector<game::Level*> bossLevels;
    // One clip per row of the sound table (presentation/sound_effects.h), in SoundType order,
    // named after its effect; made by MakeAudio (the game scene calls it after its first frame).
    std::vector<std::unique_ptr<engine::AudioClip>> sounds;
    // The value inspector's settings, read once per run when the developer tools are shown.
    std::shared_ptr<const devtools::GUIDebugSettings> inspectorSettings;
    // The background music's clip (app/sounds.h), made by MakeAudio.
    std::unique_ptr<engine::AudioClip> music;
    // The music while it is being made a voice at a time (MakeAudioStep).
    std::unique_ptr<MusicLoopMaker> musicMaker;
    // Makes the sound clips and the music when they are not made yet.
    void MakeAudio();
    // Makes one piece of them: all the sound clips (they are short), or the next voice of the
    // music (its clip is made with its last voice); true once the clips and the music are made.
    // A frame that calls it stays short.
    bool MakeAudioStep();
    bool effectsMade() const;
    // What the next scene plays instead of the stored progress; kept across scene loads.
    game::SidePlay sidePlay;
    // Today by the device's calendar (tests set another day).
    std::function<game::Day()> today = game::LocalToday;
    // The level file `level` (one of the templates above) was made from, or "".
    std::string FileOf(const game::Level* level) const;
    // The daily puzzle's template for `day`, made on first request (app/daily_level.h); null,
    // with the reason logged, when no level could be made for it.
    game::Level* DailyTemplate(const game::Day& day);
    // Fills `level` (one of the templates above) with its blocks and stones from its parsed
    // data (reading its file first when the scene's levels are read on demand), and empties the
    // template filled before: only the level being played is made of scene objects. A template
    // this class did not make is left as it is. Throws what reading the level file throws.
    void BuildTemplate(game::Level& level);
    // Reads the next level file not read yet (SceneData::readLevel), so that every level is
    // checked soon after the start; false when every level has been read. Throws what reading
    // the level file throws.
    bool ReadNextLevel();

private:
    struct Entry {
        LevelData* data;  // in the SceneData
        bool boss;
        std::size_t index;
        bool read;
    };
    struct DailyEntry {
        LevelData data;
        game::Level* level = nullptr;
    };
    // Reads the file of `level`'s entry when it is not read yet and gives the template its numbers.
    void Read(game::Level* level, Entry& entry);
    std::function<LevelData(bool, std::size_t)> readLevel_;
    std::map<int, DailyEntry> daily_;              // by day (YYYYMMDD)
    std::map<const game::Level*, Entry> entries_;  // the parsed data of each template
    std::size_t nextUnread_ = 0;                   // where ReadNextLevel looks on (the levels, then the boss levels)
    game::Level* built_ = nullptr;
};

// Makes the level template of `setup` in the current engine's template store, whole.
game::Level* MakeLevelTemplate(const LevelData& setup);
// Makes the template of `setup` without its scene objects: the level's numbers only.
game::Level* MakeLevelShell(const LevelData& setup);
// Gives the template `level` the numbers of `setup` (budget, pay, fewest, block count).
void SetLevelNumbers(game::Level& level, const LevelData& setup);
// Builds `setup`'s blocks and stones under the empty template `level`, and takes them away.
void FillLevelTemplate(game::Level& level, const LevelData& setup);
void EmptyLevelTemplate(game::Level& level);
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
