// Scene and level files: the shipped files, every refusal (one line naming file, field and
// problem), the overlap rule, level file names and paths, and the writer's round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "puzzle/solver.h"
#include "app/scene_files.h"
#include "engine/core/resources.h"
#include "play/block.h"
#include "presentation/ui_manager.h"
#include "tests/support/headless_game.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using engine::Vector3;

namespace {

// Stands in for the path in messages while the level text comes from memory. It differs from the
// third argument of LevelFromJson, which becomes LevelData::file, so a mix-up of the two shows in
// RefusalOf.
const std::string kFile = "test/level.json";

// KB_SOURCE_DIR must be defined by the build. The tests read the scene from the source tree, so an
// edit to game.json changes their outcome.
std::string ShippedScene() { return (fs::path(KB_SOURCE_DIR) / "assets" / "scenes" / "game.json").string(); }

// The position is the middle of the cube: a block at x = 0 spans -0.5 to 0.5, so a neighbour at x
// = 1 touches it without overlapping.
json UnitBlock(Vector3 p, const char* color = "#FF0000") {
    // json::array spells out the one-item list, because a brace list around a single json value
    // can be taken as that value instead of an array holding it.
    return json{{"position", {p.x, p.y, p.z}},
                {"rotation", {0, 0, 0}},
                {"pieces", json::array({json{{"offset", {0, 0, 0}}, {"size", {1, 1, 1}}}})},
                {"color", color}};
}

// A small valid level: two unit blocks side by side on an obstacle plate.
json BaseLevel() {
    // The plate is centred at y = -1, so its top face lies at -0.5, exactly where the cubes end,
    // and its x range of -0.5 to 1.5 matches the pair. Optional fields are left out. The refusal
    // cases address blocks[1] and obstacles[0], so both must stay here.
    return json{{"totalMoveCount", 4},
                {"blocks", json::array({UnitBlock({0, 0, 0}), UnitBlock({1, 0, 0}, "#00ff00")})},
                {"obstacles", json::array({json{{"position", {0.5, -1, 0}}, {"size", {2, 1, 1}}}})}};
}

// The refusal of `text`, checking that its message is "<file>: <field>: <problem>" on one line.
app::DataError RefusalOf(const std::string& text) {
    // An exception of another type is not caught here and fails the calling test through
    // GoogleTest.
    try {
        app::LevelFromJson(text, kFile, "level.json");
    } catch (const app::DataError& e) {
        const std::string m = e.what();
        // Parser messages or quoted values could carry line breaks into the text, and a refusal
        // has to stay readable as a single log line.
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        EXPECT_EQ(e.file(), kFile);
        // A fault of the whole text, such as a parse error, has an empty field. The middle part is
        // then dropped together with its colon, leaving "test/level.json: <problem>".
        EXPECT_EQ(m, e.field().empty() ? kFile + ": " + e.problem() : kFile + ": " + e.field() + ": " + e.problem());
        return e;
    }
    // Reached when nothing was thrown. The excerpt is cut at 200 characters because one case
    // passes a text above the file size limit.
    ADD_FAILURE() << "accepted: " << text.substr(0, 200);
    // ADD_FAILURE does not end the function, so a value is still needed. The empty strings let the
    // caller carry on with its own comparisons.
    return app::DataError("", "", "");
}

// A folder with scenes/ and levels/ that is removed at the end of the test.
class TempTree : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    TempTree() {
        // The test name is part of the folder name, so tests of this fixture running at the same
        // time in separate processes do not delete each other's trees.
        root = fs::temp_directory_path() / ("kb_scene_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name; a missing folder is no
        // error. Without this, create_symlink would throw on a link that already exists.
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "levels");
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links made by
    // the link test cause no deletions through their targets.
    ~TempTree() override { fs::remove_all(root); }

    // Replaces a file that is already there, which lets SceneRefusal be called repeatedly in one
    // test. Missing parent folders are made first, since ofstream does not create them and would
    // fail silently.
    std::string Write(const fs::path& rel, const std::string& text) {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so it
        // is flushed and closed at the end of this statement, before the caller can load the file.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // A scene that loads as it stands once the listed level files exist; the fields missing here
    // are therefore optional. Tests change a copy of it to produce one fault at a time.
    static json Scene(std::vector<std::string> levels, std::vector<std::string> boss) {
        return json{{"levels", levels},
                    {"bossLevels", boss},
                    {"bossLevelFrequency", 2},
                    {"blockModelHitDuration", 0.08},
                    {"controlForNewBlockFrequency", 0.06},
                    {"obstacleDestroyDelay", 0.5},
                    {"cameraRotateSensitivity", 0.25},
                    {"playReleaseTime", 0.1}};
    }
    // The caller must write the listed level files first, or the refusal will be about a missing
    // file. The error's file is left for the caller to check, as it may be the scene or one of its
    // levels.
    app::DataError SceneRefusal(const json& scene) {
        const std::string path = Write("scenes/game.json", scene.dump());
        try {
            app::LoadSceneFile(path);
        } catch (const app::DataError& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
            return e;
        }
        ADD_FAILURE() << "accepted: " << scene.dump();
        // As in RefusalOf, an empty error lets the test go on after the recorded failure.
        return app::DataError("", "", "");
    }

    // Set in the constructor and deleted in the destructor. Expected messages are built from it
    // with the same path operations, so they match the loader's text exactly.
    fs::path root;
};

}  // namespace

// ---- the shipped files -----------------------------------------------------------------------

TEST(SceneFiles, ShippedSceneLoadsWithItsTuningValues) {
    const app::SceneData s = app::LoadSceneFile(ShippedScene());
    // These sizes are fatal checks because the lines below index into the lists, up to
    // levels[199]. Adding or removing shipped levels means changing the counts here.
    ASSERT_EQ(s.levels.size(), 200u);
    ASSERT_EQ(s.bossLevels.size(), 66u);
    EXPECT_EQ(s.levels[0].file, "level01.json");
    EXPECT_EQ(s.levels[2].file, "level03.json");
    EXPECT_EQ(s.bossLevels[0].file, "boss01.json");
    EXPECT_EQ(s.bossLevelFrequency, 3);
    EXPECT_FLOAT_EQ(s.blockModelHitDuration, 0.08f);
    EXPECT_FLOAT_EQ(s.controlForNewBlockFrequency, 0.1f);
    EXPECT_FLOAT_EQ(s.obstacleDestroyDelay, 0.5f);
    EXPECT_FLOAT_EQ(s.cameraRotateSensitivity, 0.25f);
    EXPECT_FLOAT_EQ(s.playReleaseTime, 0.06f);
    EXPECT_EQ(s.referenceResolution.x, 1536);
    // The hand-made levels show the format's features: a rotated long block, a multi-piece
    // block, an obstacle, arrows switched off, a fixed boss income.
    const app::LevelData& third = s.levels[2];
    EXPECT_EQ(third.blocks[1].rotation.y, 90);
    EXPECT_EQ(third.blocks[2].pieces.size(), 3u);
    EXPECT_FALSE(third.blocks[4].arrows);
    EXPECT_EQ(third.obstacles.size(), 1u);
    EXPECT_EQ(s.bossLevels[0].levelIncome, 25);
    EXPECT_EQ(s.levels[0].fewest, 3);
    EXPECT_EQ(s.levels[199].file, "level200.json");
}

// A scene built in code holds the shipped scene's tuning values, so tests that build their
// scenes in code play like the shipped game. Each value is written in the shipped file itself
// (not a default the loader filled in), and each must come out equal, to the last bit.
TEST(SceneFiles, DefaultSceneDataHoldsEveryTuningValueOfTheShippedScene) {
    // The raw JSON is parsed next to the loaded scene because SceneData alone cannot tell a value
    // read from the file from one the loader supplied.
    std::ifstream text(ShippedScene());
    const json file = json::parse(text);
    const app::SceneData shipped = app::LoadSceneFile(ShippedScene());
    // Value initialisation gives the scene as test code gets it, with the default member values
    // and no levels.
    const app::SceneData defaults{};
// KB_SCENE_TUNING applies this macro to each of its entries, so a value added to that list is
// covered without touching this test. The parameter list must match the shape of the entries, even
// though only member and key are used here.
#define KB_EXPECT_SHIPPED_DEFAULT(type, member, key, value, need, check)              \
    EXPECT_TRUE(file.contains(key)) << key << " is not written in the shipped scene"; \
    EXPECT_EQ(defaults.member, shipped.member) << key;
    KB_SCENE_TUNING(KB_EXPECT_SHIPPED_DEFAULT)
#undef KB_EXPECT_SHIPPED_DEFAULT
}

TEST(SceneFiles, EveryShippedLevelCanBeClearedWithinItsBudget) {
    const app::SceneData s = app::LoadSceneFile(ShippedScene());
    for (const auto* list : {&s.levels, &s.bossLevels})
        for (const app::LevelData& l : *list) {
            // A level with a budget of -1 loads as well, so a shipped level has to be shown to
            // have a positive one before it is given to the solver. A failure here ends the whole
            // test, and later levels are not looked at.
            ASSERT_GT(l.totalMoveCount, 0) << l.file;
            const puzzle::Verdict v = puzzle::SolveLevel(l, l.totalMoveCount).verdict;
            // Either verdict passes. The file name in the message tells which of the many levels
            // failed.
            EXPECT_TRUE(v == puzzle::Verdict::Fewest || v == puzzle::Verdict::Cleared) << l.file;
        }
}

TEST(SceneFiles, ShippedSceneStartsTheFirstLevel) {
    // Uses the real scene and its real level files, so a change to the first listed level can
    // alter the block count expected below.
    kbtest::HeadlessGame g(app::LoadSceneFile(ShippedScene()));
    g.Frames(2);
    EXPECT_EQ(g.ui()->levelTexts[0]->text(), "Level 1");
    EXPECT_EQ(g.BlocksLeft().size(), 3u);
}

// ---- refusals ----------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    // Edits a fresh copy of BaseLevel in place. It should introduce a single fault, since the
    // loader reports one refusal and a second fault could hide the intended one.
    std::function<void(json&)> damage;
    // Compared as a whole, including the indices; it is empty when the fault lies in the top-level
    // value itself.
    const char* field;
    const char* problem;  // a part of the problem text
};

TEST(LevelFile, RefusesEachKindOfBadValueNamingFieldAndProblem) {
    // Some numbers sit just past a limit of the types. 18446744073709551615 would turn into the
    // accepted -1 if it were narrowed to int before the range check, so the message must show it
    // in full. 2147483648 is one more than a 32-bit int holds, and 1e39 is finite as a double but
    // beyond the largest float, about 3.4e38.
    const std::vector<Refusal> cases = {
        {"missing budget", [](json& j) { j.erase("totalMoveCount"); }, "totalMoveCount", "required field is missing"},
        {"missing blocks", [](json& j) { j.erase("blocks"); }, "blocks", "required field is missing"},
        {"missing colour", [](json& j) { j["blocks"][1].erase("color"); }, "blocks[1].color", "required field is missing"},
        {"missing rotation", [](json& j) { j["blocks"][0].erase("rotation"); }, "blocks[0].rotation", "missing"},
        {"missing piece size", [](json& j) { j["blocks"][0]["pieces"][0].erase("size"); }, "blocks[0].pieces[0].size", "missing"},
        {"missing obstacle size", [](json& j) { j["obstacles"][0].erase("size"); }, "obstacles[0].size", "missing"},
        {"budget as text", [](json& j) { j["totalMoveCount"] = "4"; }, "totalMoveCount", "expected a whole number, found the text \"4\""},
        {"budget as fraction", [](json& j) { j["totalMoveCount"] = 4.5; }, "totalMoveCount", "expected a whole number"},
        {"budget zero", [](json& j) { j["totalMoveCount"] = 0; }, "totalMoveCount", "0 is out of range"},
        {"budget below -1", [](json& j) { j["totalMoveCount"] = -2; }, "totalMoveCount", "out of range"},
        {"budget huge", [](json& j) { j["totalMoveCount"] = 18446744073709551615ull; }, "totalMoveCount",
         "18446744073709551615 is out of range"},
        {"income below -1", [](json& j) { j["levelIncome"] = -5; }, "levelIncome", "out of range"},
        {"income null", [](json& j) { j["levelIncome"] = nullptr; }, "levelIncome", "found null"},
        {"fewest zero", [](json& j) { j["fewest"] = 0; }, "fewest", "out of range"},
        {"fewest a text", [](json& j) { j["fewest"] = "3"; }, "fewest", "expected a whole number"},
        {"hint a number", [](json& j) { j["hint"] = 3; }, "hint", "expected a text, found the whole number 3"},
        {"hint empty", [](json& j) { j["hint"] = ""; }, "hint", "the hint is empty"},
        {"hint of two lines", [](json& j) { j["hint"] = "Slide it\nout"; }, "hint", "holds a control character"},
        {"hint with a tab", [](json& j) { j["hint"] = "Slide\tit"; }, "hint", "holds a control character"},
        {"hint too long", [](json& j) { j["hint"] = std::string(41, 'a'); }, "hint", "the hint has 41 characters, more than 40"},
        {"unknown level field", [](json& j) { j["budget"] = 3; }, "budget", "unknown field"},
        {"unknown block field", [](json& j) { j["blocks"][0]["colour"] = "#FFFFFF"; }, "blocks[0].colour",
         "unknown field (a block has position, rotation"},
        {"unknown piece field", [](json& j) { j["blocks"][0]["pieces"][0]["scale"] = 1; }, "blocks[0].pieces[0].scale", "unknown field"},
        {"empty blocks", [](json& j) { j["blocks"] = json::array(); }, "blocks", "the list is empty"},
        {"empty pieces", [](json& j) { j["blocks"][0]["pieces"] = json::array(); }, "blocks[0].pieces", "the list is empty"},
        {"blocks not a list", [](json& j) { j["blocks"] = json::object(); }, "blocks", "expected an array, found an object"},
        {"block not an object", [](json& j) { j["blocks"][1] = 7; }, "blocks[1]", "expected an object (a block), found the whole number 7"},
        {"obstacles not a list", [](json& j) { j["obstacles"] = json::object(); }, "obstacles", "expected an array"},
        {"vector of two",
         [](json& j) {
             // A brace list of plain numbers becomes a JSON array, here one item short of a
             // vector.
             j["blocks"][0]["position"] = {1, 2};
         },
         "blocks[0].position", "expected an array of 3 numbers [x, y, z], found an array of 2 items"},
        {"vector element text", [](json& j) { j["blocks"][0]["position"][2] = "0"; }, "blocks[0].position[2]", "expected a number"},
        {"coordinate too far", [](json& j) { j["blocks"][1]["position"][0] = 1000.5; }, "blocks[1].position[0]",
         "1000.5 is out of range (expected -1000 to 1000)"},
        {"beyond float range", [](json& j) { j["blocks"][1]["position"][1] = 1e39; }, "blocks[1].position[1]", "out of range"},
        {"angle too large", [](json& j) { j["blocks"][0]["rotation"][1] = 361; }, "blocks[0].rotation[1]", "out of range"},
        {"size zero", [](json& j) { j["blocks"][0]["pieces"][0]["size"][1] = 0; }, "blocks[0].pieces[0].size[1]",
         "0 is out of range (expected 0.01 to 100)"},
        {"size negative", [](json& j) { j["obstacles"][0]["size"][0] = -2; }, "obstacles[0].size[0]", "out of range"},
        {"size huge", [](json& j) { j["blocks"][0]["pieces"][0]["size"][2] = 101; }, "blocks[0].pieces[0].size[2]", "out of range"},
        {"colour name", [](json& j) { j["blocks"][0]["color"] = "red"; }, "blocks[0].color", "expected a colour text \"#RRGGBB\""},
        {"colour short", [](json& j) { j["blocks"][0]["color"] = "#12345"; }, "blocks[0].color", "#RRGGBB"},
        {"colour not hex", [](json& j) { j["blocks"][0]["color"] = "#12345G"; }, "blocks[0].color", "#RRGGBB"},
        {"colour as array",
         [](json& j) {
             j["blocks"][0]["color"] = {1, 0, 0};
         },
         "blocks[0].color", "found an array of 3 items"},
        {"variant negative", [](json& j) { j["blocks"][0]["variant"] = -1; }, "blocks[0].variant", "out of range"},
        {"variant too big", [](json& j) { j["blocks"][0]["variant"] = 2147483648ll; }, "blocks[0].variant", "out of range"},
        {"arrows as number", [](json& j) { j["blocks"][0]["arrows"] = 1; }, "blocks[0].arrows", "expected true or false"},
        {"top level array", [](json& j) { j = json::array({1}); }, "", "expected an object (a level), found an array of 1 item"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the damage of one case does not reach the next.
        json j = BaseLevel();
        c.damage(j);
        // Going through dump makes the loader parse real text, as it would from a file.
        const app::DataError e = RefusalOf(j.dump());
        EXPECT_EQ(e.field(), c.field);
        // Only a part of the problem is compared, so the rest of the wording can change without
        // touching the table.
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
}

TEST(LevelFile, RefusesBadTextAndAbsurdSizes) {
    // These cases hold raw text because a json value cannot express broken syntax or a repeated
    // key.
    struct TextCase {
        const char* name;
        std::string text;
        const char* field;
        const char* problem;
    };
    // The outermost bracket is level 1 and has an empty path. Level 17 is the first one too deep,
    // and sixteen [0] steps lead to it, which is the field the case expects.
    std::string deep = std::string(40, '[') + std::string(40, ']');
    json manyBlocks = BaseLevel();
    manyBlocks["blocks"] = json::array();
    // The <= gives one block more than the limit, 1001 for a limit of 1000. The cubes stand 2
    // apart in rows of 40, so they leave gaps and stay within the coordinate range: block 1000
    // lands at x = 0, z = 50. The count is then the only fault.
    for (int i = 0; i <= app::kMaxBlocks; ++i) manyBlocks["blocks"].push_back(UnitBlock({float(i % 40) * 2, 0, float(i / 40) * 2}));
    json manyPieces = BaseLevel();
    // The base block already has one piece and the loop adds 65, so 66 are listed against the
    // limit of 64. The first added piece coincides with the existing one, which is allowed inside
    // a block.
    for (int i = 0; i <= app::kMaxPiecesPerBlock; ++i)
        manyPieces["blocks"][0]["pieces"].push_back(json{{"offset", {0, 0, -i}}, {"size", {1, 1, 1}}});
    const std::vector<TextCase> cases = {
        {"empty file", "", "", "not valid JSON: parse error at line 1, column 1"},
        {"cut short", R"({"totalMoveCount": 4, "blocks": [)", "", "not valid JSON"},
        {"trailing comma", R"({"totalMoveCount": 4,})", "", "not valid JSON"},
        {"comment", "// level\n{}", "", "not valid JSON"},
        {"multi-line message", "{\n\n\n  \"a\" 1}", "", "line 4"},
        {"number overflow", R"({"totalMoveCount": 1e400})", "", "not valid JSON"},
        {"duplicate key", R"({"totalMoveCount": 4, "blocks": [{"color": "#000000", "color": "#FFFFFF"}]})", "blocks[0].color",
         "the key appears twice"},
        {"deep nesting", deep, "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]", "nested more than 16 deep"},
        {"too many blocks", manyBlocks.dump(), "blocks", "1001 items, more than the limit of 1000"},
        {"too many pieces", manyPieces.dump(), "blocks[0].pieces", "more than the limit of 64"},
        {"too large", std::string(app::kMaxDataFileBytes + 1, ' '), "", "more than the limit"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const app::DataError e = RefusalOf(c.text);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
}

TEST(LevelFile, OptionalFieldsTakeTheirDefaults) {
    json j = BaseLevel();
    j.erase("obstacles");
    // The third argument names the level, while kFile would appear only in a refusal.
    const app::LevelData s = app::LevelFromJson(j.dump(), kFile, "name.json");
    EXPECT_EQ(s.file, "name.json");
    // -1 marks an income or a fewest count that the file does not give; the refusal cases show
    // that an income of -5 and a fewest of 0 are rejected.
    EXPECT_EQ(s.levelIncome, -1);
    EXPECT_EQ(s.fewest, -1);
    EXPECT_EQ(s.hint, "");
    EXPECT_TRUE(s.obstacles.empty());
    EXPECT_EQ(s.blocks[0].variant, 0);
    EXPECT_TRUE(s.blocks[0].arrows);
    EXPECT_EQ(s.blocks[1].color, (engine::Color{0, 1, 0, 1}));  // "#00ff00": either case

    json k = BaseLevel();
    k["obstacles"] = json::array();  // an empty obstacle list is fine
    // -1 is accepted although 0 and -2 are refused, so the valid budgets are not one unbroken
    // range.
    k["totalMoveCount"] = -1;
    // The obstacle spans y from 2.5 to 3.5, clear of the cubes that end at 0.5, and has no
    // rotation so that the default can be seen.
    k["obstacles"].push_back(json{{"position", {0, 3, 0}}, {"size", {1, 1, 1}}});
    EXPECT_EQ(app::LevelFromJson(k.dump(), kFile, "x.json").obstacles[0].rotation, Vector3::zero());
}

// ---- overlaps ----------------------------------------------------------------------------------

TEST(LevelFile, BoxesOfDifferentBlocksAndObstaclesMayTouchButNotOverlap) {
    // Builds a block from pairs of offset and size. Angles are in degrees and turn the whole
    // block: a 3 x 1 x 1 piece turned 90 about y lies along z from -1.5 to 1.5, so cubes at x = 1
    // and z = 2 just touch it. A piece at offset (1, 0, 0) lands at (0, 0, -1) under the same
    // turn, which leaves (1, 0, 0) free.
    auto block = [](Vector3 p, Vector3 rot, std::vector<std::pair<Vector3, Vector3>> pieces) {
        json b = UnitBlock(p);
        b["rotation"] = {rot.x, rot.y, rot.z};
        // Drops the unit piece that UnitBlock put in, so the block has exactly the listed pieces.
        b["pieces"] = json::array();
        for (auto& [o, s] : pieces) b["pieces"].push_back(json{{"offset", {o.x, o.y, o.z}}, {"size", {s.x, s.y, s.z}}});
        return b;
    };
    const Vector3 unit{1, 1, 1};
    // The box that comes later is reported as the field and the earlier one as the partner, with
    // obstacles counted after the blocks. For cubes 1 and 2 at the same place the field is
    // blocks[2].pieces[0] and the partner blocks[1].pieces[0].
    struct Case {
        const char* name;
        std::vector<json> blocks;
        // For the turned obstacle at x = 1.1, half the diagonal of its unit square is about 0.707,
        // so its corner reaches x = 0.393 and enters the cube that ends at 0.5. Unturned it would
        // stop at 0.6 and the level would load.
        std::vector<json> obstacles;
        const char* field;    // "" when the level loads
        const char* partner;  // the other box named in the message
    };
    // The tolerance is held from both sides. As floats, 1.3 minus 0.3 is about 0.99999994, so
    // those cubes overlap by 0.00000006 and must still count as touching, while cubes 0.999 apart
    // overlap by about 0.001 and must be refused. The cube turned 45 degrees about y reaches x =
    // 0.707, past its neighbour's face at 0.5.
    const std::vector<Case> cases = {
        {"faces touching", {UnitBlock({0, 0, 0}), UnitBlock({1, 0, 0})}, {}, "", ""},
        {"float rounding at tenths", {UnitBlock({0.1f, 0.3f, 0}), UnitBlock({1.1f, 0.3f, 0}), UnitBlock({0.1f, 1.3f, 0})}, {}, "", ""},
        {"overlap by a thousandth", {UnitBlock({0, 0, 0}), UnitBlock({0.999f, 0, 0})}, {}, "blocks[1].pieces[0]", "blocks[0].pieces[0]"},
        {"one inside another",
         {UnitBlock({5, 5, 5}), UnitBlock({0, 0, 0}), UnitBlock({0, 0, 0})},
         {},
         "blocks[2].pieces[0]",
         "blocks[1].pieces[0]"},
        {"rotated long block touching",
         {block({0, 0, 0}, {0, 90, 0}, {{{0, 0, 0}, {3, 1, 1}}}), UnitBlock({1, 0, 0}), UnitBlock({0, 0, 2})},
         {},
         "",
         ""},
        {"corner of a turned cube pokes into its neighbour",
         {block({0, 0, 0}, {0, 45, 0}, {{{0, 0, 0}, unit}}), UnitBlock({1, 0, 0})},
         {},
         "blocks[1].pieces[0]",
         "blocks[0].pieces[0]"},
        {"offsets turn with the block",
         {block({0, 0, 0}, {0, 90, 0}, {{{0, 0, 0}, unit}, {{1, 0, 0}, unit}}), UnitBlock({0, 0, -1}), UnitBlock({1, 0, 0})},
         {},
         "blocks[1].pieces[0]",
         "blocks[0].pieces[1]"},
        {"pieces of one block may overlap", {block({0, 0, 0}, {0, 0, 0}, {{{0, 0, 0}, {2, 1, 1}}, {{0.5f, 0, 0}, unit}})}, {}, "", ""},
        {"block resting on an obstacle", {UnitBlock({0, 0, 0})}, {json{{"position", {0, -1, 0}}, {"size", {3, 1, 3}}}}, "", ""},
        {"block sunk into an obstacle",
         {UnitBlock({0, 0, 0}), UnitBlock({4, 0, 0})},
         {json{{"position", {4, -0.9, 0}}, {"size", {1, 1, 1}}}},
         "obstacles[0]",
         "blocks[1].pieces[0]"},
        {"turned obstacle",
         {UnitBlock({0, 0, 0})},
         {json{{"position", {1.1, 0, 0}}, {"size", {1, 1, 1}}, {"rotation", {0, 0, 45}}}},
         "obstacles[0]",
         "blocks[0].pieces[0]"},
        {"obstacles may overlap each other",
         {UnitBlock({0, 0, 0})},
         {json{{"position", {0, -1, 0}}, {"size", {3, 1, 3}}}, json{{"position", {0.5, -1, 0}}, {"size", {1, 1, 1}}}},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty vector becomes an empty JSON array, so the cases without obstacles also show
        // that an empty obstacle list loads.
        json j{{"totalMoveCount", 5}, {"blocks", c.blocks}, {"obstacles", c.obstacles}};
        if (std::string(c.field).empty()) {
            EXPECT_NO_THROW(app::LevelFromJson(j.dump(), kFile, "x.json"));
            continue;
        }
        const app::DataError e = RefusalOf(j.dump());
        EXPECT_EQ(e.field(), c.field);
        // The text after "by " is left open, so the test does not fix how the depth of the overlap
        // is written.
        EXPECT_NE(e.problem().find(std::string("overlaps ") + c.partner + " by "), std::string::npos) << e.what();
    }
}

// ---- files, names and scenes ------------------------------------------------------------------

TEST_F(TempTree, LevelsAreFoundBesideTheScenesFolderUnderTheirListedNames) {
    Write("levels/a.json", BaseLevel().dump());
    Write("levels/boss/b.json", BaseLevel().dump());
    json scene = Scene({"a.json"}, {"boss/b.json"});
    // An optional field added to the base scene, to show that a value in the file replaces the
    // default.
    scene["fieldOfView"] = 55;
    const app::SceneData s = app::LoadSceneFile(Write("scenes/game.json", scene.dump()));
    ASSERT_EQ(s.levels.size(), 1u);
    EXPECT_EQ(s.levels[0].file, "a.json");
    EXPECT_EQ(s.bossLevels[0].file, "boss/b.json");
    EXPECT_EQ(s.bossLevelFrequency, 2);
    EXPECT_EQ(s.fieldOfView, 55);
    // Values the file leaves out keep the scene's defaults.
    EXPECT_EQ(s.cameraDistance, app::SceneData{}.cameraDistance);
    EXPECT_EQ(s.moneyImageCount, app::SceneData{}.moneyImageCount);
    // A level read on its own is named by its file name.
    EXPECT_EQ(app::LoadLevelFile((root / "levels" / "boss" / "b.json").string()).file, "b.json");
    // No such files exist here, so the path is worked out from the two names alone. The scenes
    // folder is swapped for its sibling levels, and a scene path without a folder gives a path
    // that starts with "..".
    EXPECT_EQ(app::LevelFilePath("x/scenes/game.json", "boss/b.json"), "x/levels/boss/b.json");
    EXPECT_EQ(app::LevelFilePath("game.json", "a.json"), "../levels/a.json");
}

TEST_F(TempTree, MissingFilesAreNamedWithTheFieldThatListsThem) {
    const std::string missingScene = (root / "scenes" / "none.json").string();
    try {
        app::LoadSceneFile(missingScene);
        ADD_FAILURE();
    } catch (const app::DataError& e) {
        // No field lists the scene file itself, so the message has just the file and the problem.
        EXPECT_EQ(std::string(e.what()), missingScene + ": the scene file does not exist");
    }
    Write("levels/a.json", BaseLevel().dump());
    // a2.json is missing as well, but the ordinary levels are checked before the boss levels, so
    // levels[1] is the one reported.
    const app::DataError e = SceneRefusal(Scene({"a.json", "gone.json"}, {"a2.json"}));
    EXPECT_EQ(e.file(), (root / "scenes" / "game.json").string());
    EXPECT_EQ(e.field(), "levels[1]");
    EXPECT_EQ(e.problem(), "the level file " + (root / "levels" / "gone.json").string() + " does not exist");

    // A folder may carry a name ending in ".json". It exists, so it gets a different refusal from
    // a missing file.
    fs::create_directories(root / "levels" / "dir.json");
    EXPECT_NE(SceneRefusal(Scene({"a.json"}, {"dir.json"})).problem().find("is not a regular file"), std::string::npos);

    try {
        app::LoadLevelFile((root / "levels" / "nope.json").string());
        ADD_FAILURE();
    } catch (const app::DataError& e2) {
        // Opened directly, the level is itself the file of the error, so the problem does not
        // repeat its path as the message for a listed level does.
        EXPECT_EQ(e2.problem(), "the level file does not exist");
    }
}

TEST_F(TempTree, LinksMayNotLeadOutOfTheirFolder) {
    Write("levels/a.json", BaseLevel().dump());
    Write("outside/secret.json", BaseLevel().dump());
    Write("resources/Inside.json", "inside");
    Write("outside/Secret.json", "secret");
    fs::create_symlink(root / "levels" / "a.json", root / "levels" / "alias.json");  // stays inside: fine
    // The target holds a valid level, so a refusal can come only from where the link leads, not
    // from the content.
    fs::create_symlink(root / "outside" / "secret.json", root / "levels" / "out.json");
    fs::create_directories(root / "levels" / "boss");
    // Here the link is a folder in the middle of the path, and secret.json below it is an ordinary
    // file. Checking just the last part of the name for a link would miss it.
    fs::create_symlink(root / "outside", root / "levels" / "boss" / "far");
    EXPECT_NO_THROW(app::LoadSceneFile(Write("scenes/game.json", Scene({"a.json"}, {"alias.json"}).dump())));
    for (const char* name : {"out.json", "boss/far/secret.json"}) {
        const app::DataError e = SceneRefusal(Scene({"a.json"}, {name}));
        EXPECT_EQ(e.field(), "bossLevels[0]");
        // The message gives both the path as listed and the place it resolves to, so the level
        // author can find the link. Both names end at the same target.
        EXPECT_NE(e.problem().find((root / "levels" / name).string() + " is a link to " + (root / "outside" / "secret.json").string() +
                                   ", outside"),
                  std::string::npos)
            << e.problem();
    }

    // LoadText takes no engine argument, yet it must read below the assetsPath set here and report
    // to this engine's log, so the engine has to exist before the calls.
    engine::Engine eng;
    eng.application().assetsPath = root.string();
    fs::create_symlink(root / "resources" / "Inside.json", root / "resources" / "Alias.json");
    fs::create_symlink(root / "outside" / "Secret.json", root / "resources" / "Secret.json");
    // Resources are asked for by name without folder or extension: "Alias" finds
    // resources/Alias.json. The content is returned as plain text and need not be JSON.
    EXPECT_EQ(engine::Resources::LoadText("Alias").value_or(""), "inside");
    // Unlike the level loader, LoadText does not throw for such a link; it returns an empty
    // optional and writes an error to the log.
    EXPECT_FALSE(engine::Resources::LoadText("Secret").has_value());
    EXPECT_TRUE(eng.log().Contains(engine::LogLevel::Error, (root / "resources" / "Secret.json").string() + " is a link to"));
}

TEST_F(TempTree, ABadLevelFileIsNamedItselfAndNothingIsReturned) {
    json bad = BaseLevel();
    // A size of two numbers where three are needed, in an otherwise valid level.
    bad["blocks"][1]["pieces"][0]["size"] = {1, 1};
    Write("levels/a.json", BaseLevel().dump());
    Write("levels/b.json", bad.dump());
    const app::DataError e = SceneRefusal(Scene({"a.json"}, {"b.json"}));
    // Once a listed file has been found, faults in its content name that file, and the field path
    // starts at its own top level. A missing file is reported differently, with the scene file and
    // the list entry.
    EXPECT_EQ(e.file(), (root / "levels" / "b.json").string());
    EXPECT_EQ(e.field(), "blocks[1].pieces[0].size");
}

TEST_F(TempTree, RefusesBadSceneValuesAndLevelNames) {
    // Both levels of the base scene exist, so each refusal below comes from the damage and not
    // from a missing file.
    Write("levels/a.json", BaseLevel().dump());
    Write("levels/b.json", BaseLevel().dump());
    struct Case {
        const char* name;
        std::function<void(json&)> damage;
        const char* field;
        const char* problem;
    };
    // Names are compared across both lists, so one level cannot be ordinary and boss at once. For
    // a repeated name the later entry is the field and the earlier one appears in the problem.
    const std::vector<Case> cases = {
        {"no levels", [](json& j) { j["levels"] = json::array(); }, "levels", "the list is empty"},
        {"no boss levels", [](json& j) { j.erase("bossLevels"); }, "bossLevels", "required field is missing"},
        {"name not a text", [](json& j) { j["levels"][0] = 3; }, "levels[0]", "expected a level file name"},
        {"empty name", [](json& j) { j["levels"][0] = ""; }, "levels[0]", "the level file name is empty"},
        {"climbs out", [](json& j) { j["levels"][0] = "../levels/a.json"; }, "levels[0]", "\"..\" folder part"},
        {"absolute", [](json& j) { j["levels"][0] = "/etc/a.json"; }, "levels[0]", "is absolute"},
        {"double slash", [](json& j) { j["levels"][0] = "x//a.json"; }, "levels[0]", "empty"},
        {"backslash", [](json& j) { j["levels"][0] = "x\\a.json"; }, "levels[0]", "backslash"},
        {"not json", [](json& j) { j["levels"][0] = "a.txt"; }, "levels[0]", "does not end in \".json\""},
        {"listed twice",
         [](json& j) {
             j["levels"] = {"a.json", "b.json", "a.json"};
         },
         "levels[2]", "already listed at levels[0]"},
        {"ordinary and boss", [](json& j) { j["bossLevels"] = {"a.json"}; }, "bossLevels[0]", "already listed at levels[0]"},
        // Two names whose 32-bit identifiers collide would make two templates one.
        {"same identifier",
         [](json& j) {
             // Neither of these files exists in the temporary folder. Getting the identifier
             // refusal instead of a missing-file one shows that the names are compared before the
             // first level is opened.
             j["levels"] = {"l49.json"};
             j["bossLevels"] = {"l320752.json"};
         },
         "bossLevels[0]", "has the same identifier as the one at levels[0]"},
        {"missing tuning value", [](json& j) { j.erase("cameraRotateSensitivity"); }, "cameraRotateSensitivity", "missing"},
        {"frequency negative", [](json& j) { j["bossLevelFrequency"] = -1; }, "bossLevelFrequency", "out of range"},
        {"frequency fraction", [](json& j) { j["bossLevelFrequency"] = 2.5; }, "bossLevelFrequency", "whole number"},
        {"hit duration zero", [](json& j) { j["blockModelHitDuration"] = 0; }, "blockModelHitDuration", "expected more than 0"},
        {"move sensitivity zero", [](json& j) { j["moveSensitivity"] = 0; }, "moveSensitivity", "out of range"},
        {"cover alpha", [](json& j) { j["coverAlpha"] = 1.5; }, "coverAlpha", "out of range (expected 0 to 1)"},
        {"field of view", [](json& j) { j["fieldOfView"] = 180; }, "fieldOfView", "out of range"},
        {"pivot as object", [](json& j) { j["pivotRotation"] = json::object(); }, "pivotRotation", "expected an array of 3 numbers"},
        {"resolution",
         [](json& j) {
             // Only the first number is out of range, which is why the expected field carries an
             // index.
             j["referenceResolution"] = {0, 2048};
         },
         "referenceResolution[0]", "out of range"},
        {"money images", [](json& j) { j["moneyImageCount"] = 1000; }, "moneyImageCount", "out of range"},
        {"unknown", [](json& j) { j["levelFrequency"] = 3; }, "levelFrequency", "unknown field (the scene has levels, bossLevels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json scene = Scene({"a.json"}, {"b.json"});
        c.damage(scene);
        const app::DataError e = SceneRefusal(scene);
        // Faults in level names belong to the scene file too, as that is where the name has to be
        // corrected.
        EXPECT_EQ(e.file(), (root / "scenes" / "game.json").string());
        EXPECT_EQ(e.field(), c.field);
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
}

TEST(SceneFiles, TemplateIdentifiersDoNotDependOnWhereTheSceneIs) {
    std::vector<std::string> asked;
    // Supplies the level texts from memory, so the scene paths used below need not exist. The
    // source returns the text and sets path through the reference; it records the names to show
    // what was asked for and in which order.
    app::LevelFileSource source = [&](const std::string& name, const std::string&, std::string& path) {
        asked.push_back(name);
        path = "mem/" + name;
        return BaseLevel().dump();
    };
    // Zero is accepted for the boss frequency, the new block interval, the destroy delay and the
    // release time. The hit duration has to be more than 0, so it is 1 here.
    json scene{
        {"levels", {"one.json", "two.json"}}, {"bossLevels", {"b.json"}},  {"bossLevelFrequency", 0},      {"blockModelHitDuration", 1},
        {"controlForNewBlockFrequency", 0},   {"obstacleDestroyDelay", 0}, {"cameraRotateSensitivity", 1}, {"playReleaseTime", 0}};
    const app::SceneData a = app::SceneFromJson(scene.dump(), "/opt/game/scenes/game.json", source);
    const app::SceneData b = app::SceneFromJson(scene.dump(), "elsewhere/game.json", source);
    // Each load asks for its levels once, ordinary ones before boss ones, under the names as
    // listed and without any part of the scene path.
    EXPECT_EQ(asked, (std::vector<std::string>{"one.json", "two.json", "b.json", "one.json", "two.json", "b.json"}));
    EXPECT_EQ(a.levels[1].file, b.levels[1].file);
    // The identifier follows from the listed name, so moving the game folder does not change it,
    // while renaming a level file does.
    EXPECT_EQ(app::StableId(a.levels[1].file), app::StableId("two.json"));
}

// ---- writing -------------------------------------------------------------------------------------

TEST(LevelWriter, WrittenLevelsLoadBackUnchanged) {
    const app::SceneData s = app::LoadSceneFile(ShippedScene());
    for (const auto* list : {&s.levels, &s.bossLevels})
        for (const app::LevelData& l : *list) {
            SCOPED_TRACE(l.file);
            const std::string text = app::LevelToJson(l);
            const app::LevelData back = app::LevelFromJson(text, l.file, l.file);
            // Comparing the texts also covers what is not compared field by field below, such as
            // the offsets and sizes of the pieces.
            EXPECT_EQ(app::LevelToJson(back), text);
            // Fatal, because the loop indexes both lists with the same counter.
            ASSERT_EQ(back.blocks.size(), l.blocks.size());
            for (std::size_t i = 0; i < l.blocks.size(); ++i) {
                // Exact comparison: the writer must give enough digits for each float to come back
                // as the same value.
                EXPECT_EQ(back.blocks[i].position, l.blocks[i].position);
                EXPECT_EQ(back.blocks[i].rotation, l.blocks[i].rotation);
                EXPECT_EQ(back.blocks[i].color, l.blocks[i].color);
                EXPECT_EQ(back.blocks[i].variant, l.blocks[i].variant);
                EXPECT_EQ(back.blocks[i].arrows, l.blocks[i].arrows);
                EXPECT_EQ(back.blocks[i].pieces.size(), l.blocks[i].pieces.size());
            }
            EXPECT_EQ(back.obstacles.size(), l.obstacles.size());
            EXPECT_EQ(back.levelIncome, l.levelIncome);
            EXPECT_EQ(back.fewest, l.fewest);
            EXPECT_EQ(back.hint, l.hint);
            EXPECT_EQ(back.totalMoveCount, l.totalMoveCount);
        }
}

// The hint is written only when the level has one, after `fewest`: a level without it writes the
// text it always did, and forty characters of any script are one hint.
TEST(LevelWriter, WritesTheHintOnlyWhenTheLevelHasOne) {
    app::LevelData l = app::LevelFromJson(BaseLevel().dump(), kFile, "x.json");
    const std::string plain = app::LevelToJson(l);
    EXPECT_EQ(plain.find("hint"), std::string::npos);
    l.hint = "\"Quoted\" \u00FCber-slide: " + std::string(17, 'x');  // 40 characters, one of them two bytes
    const std::string hinted = app::LevelToJson(l);
    // Quotes are escaped, while the accented letter is written as it is and not as an escape
    // sequence.
    EXPECT_NE(hinted.find("  \"hint\": \"\\\"Quoted\\\" \u00FCber-slide: "), std::string::npos) << hinted;
    EXPECT_EQ(app::LevelFromJson(hinted, kFile, "x.json").hint, l.hint);
    l.hint.clear();
    // Clearing the hint has to restore the earlier text byte for byte, so no empty "hint" entry
    // may remain.
    EXPECT_EQ(app::LevelToJson(l), plain);
}

TEST(LevelWriter, KeepsFloatsExactlyAndRoundsColoursToBytes) {
    app::LevelData l;
    l.file = "gen.json";
    l.totalMoveCount = 9;
    app::BlockData b;
    b.position = {0.1f, -2.7182817f, 1e-3f};
    b.rotation = {-0.0f, 33.3f, 0};  // minus zero writes as zero, the same text every time
    // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex; a third gives 85, which is 55; the
    // last channel is 0. Hence "#805500" below.
    b.color = {0.5f, 1.0f / 3.0f, 0, 1};
    b.pieces = {};  // one unit cube
    // The variant and the arrows differ from their defaults of 0 and true, so reading them back
    // shows that both were written.
    b.variant = 4;
    b.arrows = false;
    l.blocks.push_back(b);
    const std::string text = app::LevelToJson(l);
    EXPECT_NE(text.find("\"color\": \"#805500\""), std::string::npos) << text;
    // The closing digits of 33.3 are left open, since the nearest float is not exactly 33.3 and
    // may need more digits to be restored.
    EXPECT_NE(text.find("\"rotation\": [0, 33.3"), std::string::npos) << text;
    const app::LevelData back = app::LevelFromJson(text, "gen.json", "gen.json");
    EXPECT_EQ(app::LevelToJson(back), text);
    EXPECT_EQ(back.blocks[0].position, b.position);
    // Holds although -0 was written as 0, because the two compare equal as floats.
    EXPECT_EQ(back.blocks[0].rotation, b.rotation);
    // The empty list in memory is written out as one explicit cube, since a file with an empty
    // "pieces" list would be refused.
    ASSERT_EQ(back.blocks[0].pieces.size(), 1u);
    EXPECT_EQ(back.blocks[0].pieces[0].size, (Vector3{1, 1, 1}));
    // A colour settles on the nearest byte at the first writing: 0.5 comes back as 128/255, about
    // 0.502. A second writing gives the same text, as checked above.
    EXPECT_EQ(back.blocks[0].color, (engine::Color{128 / 255.0f, 85 / 255.0f, 0, 1}));
    EXPECT_FALSE(back.blocks[0].arrows);
    EXPECT_EQ(back.blocks[0].variant, 4);
}

TEST(LevelWriter, RefusesWhatWouldNotLoadAgain) {
    struct Case {
        const char* name;
        // Changes the level in memory, which allows values that JSON cannot express, such as NaN
        // and infinity.
        std::function<void(app::LevelData&)> damage;
        const char* field;
        const char* problem;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A colour is written as "#RRGGBB", which has no room for alpha, so one that is not opaque is
    // refused instead of losing its alpha. The overlap case copies the single block onto itself.
    const std::vector<Case> cases = {
        {"not finite", [&](app::LevelData& l) { l.blocks[0].position.x = nan; }, "blocks[0].position[0]", "not finite"},
        {"infinite size",
         [](app::LevelData& l) {
             // The members are given by position and the second one is the size, as the expected
             // field shows; reordering them in the struct would move the infinity to another
             // field.
             l.obstacles.push_back({{}, {std::numeric_limits<float>::infinity(), 1, 1}, {}});
         },
         "obstacles[0].size[0]", "not finite"},
        {"colour channel", [](app::LevelData& l) { l.blocks[0].color.g = 1.5f; }, "blocks[0].color", "green channel is 1.5"},
        {"colour alpha", [](app::LevelData& l) { l.blocks[0].color.a = 0.4f; }, "blocks[0].color", "opaque"},
        {"no blocks", [](app::LevelData& l) { l.blocks.clear(); }, "blocks", "empty"},
        {"no budget", [](app::LevelData& l) { l.totalMoveCount = 0; }, "totalMoveCount", "out of range"},
        {"overlap", [](app::LevelData& l) { l.blocks.push_back(l.blocks[0]); }, "blocks[1].pieces[0]", "overlaps blocks[0].pieces[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One unit cube at the origin, valid until the case damages it.
        app::LevelData l = kbtest::UnitBlocksLevel("gen.json", {{0, 0, 0}}, 3);
        c.damage(l);
        try {
            app::LevelToJson(l);
            ADD_FAILURE() << "written";
        } catch (const app::DataError& e) {
            // The writer is given no path, so its errors carry the level's own file name.
            EXPECT_EQ(e.file(), "gen.json");
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
        }
    }
}
