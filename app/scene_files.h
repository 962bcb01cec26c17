// app/scene_files.h — the scene file and the level files: reading, checking and writing them.
//
// A scene file (assets/scenes/game.json) holds the scene's tuning values (the table
// KB_SCENE_TUNING in app/game_scene.h names each key with its member of SceneData, its default
// and its check) and two lists of level file names, `levels` and `bossLevels`. Each name is
// looked up in the folder `<scene file's folder>/../levels/`, and each level file holds one
// level template: its move budget, income, blocks (position, rotation, box pieces, colour,
// variant, arrow markers) and obstacles. docs/levels.md describes both formats field by field.
// A level may also come packed (its fields by place in one array, as the browser build ships
// them, app/web/pack_assets.py); it is read with the same checks.
//
// Everything is checked while it is read: JSON syntax, duplicate keys, unknown fields, missing
// fields, types, ranges, empty lists, file and list sizes, level file names, and boxes of one
// block that overlap another block's boxes or an obstacle by more than float rounding. A file
// that fails a check is refused with one DataError whose message is a single line
// "<file>: <field>: <problem>", where <field> is a JSON path such as `blocks[3].pieces[0].size`.
// A load either returns the whole scene or level or throws; it never returns part of one, and it
// writes nothing anywhere (a refused file leaves the data dir as it was).
//
// A level's `file` is the name under which the scene lists it (for a level read on its own,
// the file's name without folders); StableId of it is the template's object identifier, so
// identifiers do not depend on where the game is installed.
//
// Owns no state; depends on app/game_scene.h (the scene and level data), nlohmann-json, and the engine's box
// geometry (engine/physics/box_sweep.h) for the overlap test.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/game_scene.h"

namespace app {

// A refused scene or level file. what() is "<file>: <field>: <problem>" on one line
// ("<file>: <problem>" when the problem concerns the whole file).
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string field, std::string problem);
    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_, field_, problem_;
};

// Limits of the formats (docs/levels.md lists them with every field's range).
inline constexpr std::size_t kMaxDataFileBytes = 4 * 1024 * 1024;  // one scene or level file
inline constexpr int kMaxJsonDepth = 16;                           // nesting of arrays and objects
inline constexpr int kMaxLevelsPerList = 1000;                     // `levels`, `bossLevels`
inline constexpr int kMaxBlocks = 1000;                            // blocks of one level
inline constexpr int kMaxPiecesPerBlock = 64;
inline constexpr int kMaxPieces = 4096;  // pieces of one level, all blocks
inline constexpr int kMaxObstacles = 1000;
inline constexpr int kMaxMoveCount = 100000;     // `totalMoveCount`
inline constexpr int kMaxLevelIncome = 1000000;  // `levelIncome`
inline constexpr int kMaxHintCharacters = 40;    // `hint`: one line of a phone screen
inline constexpr float kMaxCoordinate = 1000;    // |position|, |offset| components
inline constexpr float kMinBoxSize = 0.01f;      // piece and obstacle size components
inline constexpr float kMaxBoxSize = 100;

// Reads the scene file at `path` and every level file it names; throws DataError.
SceneData LoadSceneFile(const std::string& path);
// Reads the scene file at `path` and lists its levels by name only (each LevelData holds just
// its `file`); SceneData::readLevel reads one of them, with the same checks, when it is needed.
// For a quick start: the level files are read later, one at a time. Throws DataError.
SceneData LoadSceneListing(const std::string& path);
// Reads the tuning values of the scene file at `path` without its level files (whose names are
// still checked); the level lists come back empty. Throws DataError.
SceneData LoadSceneTuning(const std::string& path);
// Reads one level file; `name` (default: the file's name without folders) becomes setup.file.
LevelData LoadLevelFile(const std::string& path, const std::string& name = "");

// Parses the text of a level file; `path` is the file named in messages, `name` becomes
// setup.file. Throws DataError.
LevelData LevelFromJson(const std::string& text, const std::string& path, const std::string& name);

// Supplies a level file that a scene lists: given the listed name and the scene field that
// lists it (`levels[2]`), sets `path` (the file named in messages) and returns its text, or
// throws DataError naming the scene file and that field when it cannot be read.
using LevelFileSource = std::function<std::string(const std::string& name, const std::string& field, std::string& path)>;
// Parses the text of a scene file named `path` and reads its level files through `source`.
// Throws DataError.
SceneData SceneFromJson(const std::string& text, const std::string& path, const LevelFileSource& source);
// The file a scene at `scenePath` means by the level name `name`: <folder>/../levels/<name>.
std::string LevelFilePath(const std::string& scenePath, const std::string& name);

// The level as level file text (ends with a newline). The level is checked as a file would be
// (DataError naming setup.file on failure), so whatever this returns loads again; a colour is
// stored as "#RRGGBB", each channel rounded to the nearest 1/255, and must have alpha 1.
std::string LevelToJson(const LevelData& setup);

// The level file text `text` with each block's colour value replaced by that block's colour in
// `setup` (as "#RRGGBB", as LevelToJson writes it) and every other byte kept: for changing a
// level's colours without rewriting a file laid out by hand. `text` must read as `setup` but for
// the colours; otherwise DataError naming `path` (or what is wrong with `text` as a level file).
std::string LevelTextWithColours(const std::string& text, const std::string& path, const LevelData& setup);

}  // namespace app
