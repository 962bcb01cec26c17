// fuzz/loader_fuzz.cpp — libFuzzer target for the scene and level file loader.
//
// The input is one or more texts separated by lines "---": the first is a scene file, the
// rest are the level files it may name as "l0.json", "l1.json", ... (any other name does not
// exist). Every text is also read as a level file on its own.
//
// Any input must either load or be refused with app::DataError, whose message is one line
// that starts with the file it names. A level that loads must write (LevelToJson), read back
// to the same setup, and write to the same text again. A scene that loads holds every listed
// level, each with its own identifier.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/scene_files.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.c_str());
    std::abort();
}

void CheckMessage(const app::DataError& e, const std::string& file) {
    const std::string m = e.what();
    if (m.empty()) Finding("an error without a message");
    if (m.find('\n') != std::string::npos || m.find('\r') != std::string::npos) Finding("a message of several lines", m);
    if (m.rfind(file + ": ", 0) != 0) Finding("a message that does not start with its file", m);
    if (e.problem().empty()) Finding("an error without a problem", m);
}

bool Same(engine::Vector3 a, engine::Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool Same(const app::LevelData& a, const app::LevelData& b) {
    if (a.file != b.file || a.totalMoveCount != b.totalMoveCount || a.levelIncome != b.levelIncome) return false;
    if (a.blocks.size() != b.blocks.size() || a.obstacles.size() != b.obstacles.size()) return false;
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        const app::BlockData& x = a.blocks[i];
        const app::BlockData& y = b.blocks[i];
        if (!Same(x.position, y.position) || !Same(x.rotation, y.rotation) || !(x.color == y.color) || x.variant != y.variant ||
            x.arrows != y.arrows || x.pieces.size() != y.pieces.size())
            return false;
        for (std::size_t p = 0; p < x.pieces.size(); ++p)
            if (!Same(x.pieces[p].offset, y.pieces[p].offset) || !Same(x.pieces[p].size, y.pieces[p].size)) return false;
    }
    for (std::size_t i = 0; i < a.obstacles.size(); ++i) {
        const app::ObstacleData& x = a.obstacles[i];
        const app::ObstacleData& y = b.obstacles[i];
        if (!Same(x.position, y.position) || !Same(x.size, y.size) || !Same(x.rotation, y.rotation)) return false;
    }
    return true;
}

void FuzzLevel(const std::string& text) {
    const std::string file = "fuzz/level.json";
    app::LevelData level;
    try {
        level = app::LevelFromJson(text, file, "level.json");
    } catch (const app::DataError& e) {
        CheckMessage(e, file);
        return;
    }
    if (level.blocks.empty()) Finding("a level without blocks was accepted");
    std::string once;
    try {
        once = app::LevelToJson(level);
    } catch (const app::DataError& e) {
        Finding("a level that loads cannot be written:", e.what());
    }
    app::LevelData back;
    try {
        back = app::LevelFromJson(once, file, "level.json");
    } catch (const app::DataError& e) {
        Finding("a written level does not load again:", e.what());
    }
    if (!Same(level, back)) Finding("a written level reads back different");
    if (app::LevelToJson(back) != once) Finding("a written level writes again differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t sep = all.find("\n---\n", start);
        parts.emplace_back(all.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
        if (sep == std::string_view::npos) break;
        start = sep + 5;
    }
    for (const std::string& p : parts) FuzzLevel(p);

    const std::string sceneFile = "fuzz/scenes/game.json";
    std::set<std::string> asked;
    app::LevelFileSource source = [&](const std::string& name, const std::string& field, std::string& path) {
        path = "fuzz/levels/" + name;
        asked.insert(name);
        for (std::size_t k = 1; k < parts.size(); ++k)
            if (name == "l" + std::to_string(k - 1) + ".json") return parts[k];
        throw app::DataError(sceneFile, field, "the level file " + path + " does not exist");
    };
    app::SceneData scene;
    try {
        scene = app::SceneFromJson(parts[0], sceneFile, source);
    } catch (const app::DataError& e) {
        if (e.file() != sceneFile && e.file().rfind("fuzz/levels/", 0) != 0) Finding("an error names no file it read", e.what());
        CheckMessage(e, e.file());
        return 0;
    }
    if (scene.levels.empty() || scene.bossLevels.empty()) Finding("a scene without levels was accepted");
    std::set<std::int32_t> ids;
    for (const auto* list : {&scene.levels, &scene.bossLevels})
        for (const app::LevelData& l : *list) {
            if (!ids.insert(app::StableId(l.file)).second) Finding("two templates share an identifier", l.file);
            if (!asked.count(l.file)) Finding("a level that was never read", l.file);
        }
    return 0;
}
